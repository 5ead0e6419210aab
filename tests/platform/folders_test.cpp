// Folder listing and creation, on every system.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace Platform;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

TEST(Folders, ListsEverythingButDotsWithStampsFromTheSamePass)
{
    TTempDir dir;
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / ".hidden", "hidden");
    // The name holds a two-byte UTF-8 character and must come back byte for byte.
    WriteFile(dir / "caf\xC3\xA9.css", "");
    ASSERT_TRUE(MakeFolder(dir / "sub"));

    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ReadFolderStamped(dir.Path(), entries));
    // The order of a listing is not fixed, so it is sorted by bytes before comparing. The dot
    // sorts before letters, which puts ".hidden" first; the check of entries[0] below relies on
    // that.
    std::sort(entries.begin(), entries.end(),
              [](const TFolderEntry& x, const TFolderEntry& y) { return x.name < y.name; });
    // Name, folder, stamp found, regular, size.
    std::vector<std::tuple<std::string, bool, bool, bool, std::int64_t>> seen;
    for (const TFolderEntry& e : entries)
        seen.emplace_back(e.name, e.isFolder, e.stamp.found, e.stamp.isRegular, e.stamp.size);
    // The folder's own stamp is not filled: found is false and the size 0, so isFolder is what
    // tells it apart. For files the size is that of the content, 6 bytes for "hidden".
    EXPECT_EQ(seen,
              (std::vector<std::tuple<std::string, bool, bool, bool, std::int64_t>>{{".hidden", false, true, true, 6},
                                                                                    {"a.txt", false, true, true, 1},
                                                                                    {"caf\xC3\xA9.css", false, true,
                                                                                     true, 0},
                                                                                    {"sub", true, false, false, 0}}));
    const TFileStamp direct = StatPath(dir / ".hidden");
    EXPECT_EQ(entries[0].stamp.mtimeSeconds, direct.mtimeSeconds);
    EXPECT_EQ(entries[0].stamp.mtimeNanoseconds, direct.mtimeNanoseconds);

    std::vector<TFolderEntry> plain;
    // An empty folder is a success with no entries, not a failure; a missing path and a plain file
    // are failures.
    ASSERT_TRUE(ReadFolder(dir / "sub", plain));
    EXPECT_TRUE(plain.empty());
    EXPECT_FALSE(ReadFolder(dir / "missing", plain));
    EXPECT_FALSE(ReadFolder(dir / "a.txt", plain));
}

TEST(Folders, MakeFolderMakesOnlyANewFolder)
{
    TTempDir dir;
    EXPECT_TRUE(MakeFolder(dir / "new", TFolderAccess::OwnerOnly));
    EXPECT_TRUE(StatPath(dir / "new").isFolder);
    EXPECT_FALSE(MakeFolder(dir / "new"));
    EXPECT_TRUE(IsNameTaken(LastError()));
    WriteFile(dir / "file", "");
    // A file of that name also counts as taken, though it is no folder.
    EXPECT_FALSE(MakeFolder(dir / "file"));
    EXPECT_TRUE(IsNameTaken(LastError()));
    // Parents are not made along the way: "a" does not exist, so "a/b" fails, and for a reason
    // other than a taken name.
    EXPECT_FALSE(MakeFolder(dir / "a/b"));
    EXPECT_FALSE(IsNameTaken(LastError()));
}

}  // namespace
