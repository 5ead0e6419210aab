// Folder listing and creation: links, FIFOs and modes, which Linux has.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// Fills a folder with one entry of each kind and compares the whole listing, then checks the mode
// of a folder made for the owner only. Links are listed as themselves: one that leads to a folder
// is not reported as a folder, so a walk that relies on isFolder does not leave the tree through
// it.
TEST(Folders, ListsEverythingButDotsAndTellsRealFolders)
{
    TTempDir dir;
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / ".hidden", "h");
    ASSERT_TRUE(MakeFolder(dir / "sub"));
    ASSERT_EQ(symlink((dir / "sub").c_str(), (dir / "linkToFolder").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ReadFolder(dir.Path(), entries));
    // The system returns entries in no fixed order, so they are sorted by bytes before comparing;
    // "." comes before the letters.
    std::sort(entries.begin(), entries.end(),
              [](const TFolderEntry& x, const TFolderEntry& y) { return x.name < y.name; });
    std::vector<std::pair<std::string, bool>> seen;
    for (const TFolderEntry& e : entries)
        seen.emplace_back(e.name, e.isFolder);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{".hidden", false},
                                                               {"a.txt", false},
                                                               {"dangling", false},
                                                               {"fifo", false},
                                                               {"linkToFolder", false},
                                                               {"sub", true}}));

    EXPECT_FALSE(ReadFolder(dir / "missing", entries));
}

TEST(Folders, AFolderOfTheOwnerOnlyIsTheUsersAlone)
{
    TTempDir dir;
    EXPECT_TRUE(MakeFolder(dir / "new", TFolderAccess::OwnerOnly));
    struct stat st;
    ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A name already taken is a failure and not a silent success, and errno tells the caller which
    // one.
    EXPECT_FALSE(MakeFolder(dir / "new"));
    EXPECT_EQ(errno, EEXIST);
}

}  // namespace
