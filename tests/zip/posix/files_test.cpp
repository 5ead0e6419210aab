/*
 * Runs the folder helpers on real files: listing a tree by mask, with or without stamps, making a
 * numbered work folder, wiping, and reserving a temp name. Each test builds its tree in fresh
 * temporary folders with plain POSIX calls, runs a helper, then compares the returned lists or
 * what is left on disk. Links, dangling ones among them, appear in most tests, because following
 * one where it should be left alone is the main way these helpers could go astray. The helpers
 * that choose their own place are steered through environment variables set before the call.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/platform.h"
#include "support/tempdir.h"
#include "zip/files.h"

using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

TEST(FolderHelpers, ListFilesPutsSubfoldersFirstAndFiltersFilesOnly)
{
    TTempDir dir;
    mkdir((dir / "s").c_str(), 0700);
    mkdir((dir / "empty").c_str(), 0700);
    mkdir((dir / "nomatch.x").c_str(), 0700);
    WriteFile(dir / "s/x.css", "");
    WriteFile(dir / "nomatch.x/copy.EPUB", "");
    WriteFile(dir / "a.opf", "");
    WriteFile(dir / "LICENSE", "");
    WriteFile(dir / ".hidden", "");
    symlink("/etc", (dir / "link").c_str());

    TStringList all;
    ListFiles(dir.Path(), "*.*", all);
    // Five written files and the link to /etc, which counts as one entry and is not walked.
    // Folders add no entry of their own, so "empty" leaves no trace, and "*.*" also takes LICENSE,
    // which has no dot.
    ASSERT_EQ(all.size(), 6u);
    // Each folder's subfolders come before its own files.
    const auto at = [&](const std::string& p) { return std::find(all.begin(), all.end(), dir / p) - all.begin(); };
    EXPECT_LT(at("s/x.css"), at("a.opf"));
    EXPECT_LT(at("nomatch.x/copy.EPUB"), at("LICENSE"));
    // For a name that is not listed, at() gives the list's size, 6, so less than 6 means present.
    // The order among these three is left open.
    for (const char* name : {".hidden", "LICENSE", "link"})
        EXPECT_LT(at(name), 6) << name;

    TStringList epubs;
    // The mask ignores case, and it does not apply to folders: nomatch.x fails it and is still
    // searched.
    ListFiles(dir.Path(), "*.epub", epubs);
    EXPECT_EQ(epubs, TStringList{dir / "nomatch.x/copy.EPUB"});

    TStringList none;
    ListFiles(dir / "missing", "*.*", none);
    EXPECT_TRUE(none.empty());
}

TEST(FolderHelpers, ListFilesStampedListsAsListFilesWithWhatStatTells)
{
    TTempDir dir;
    mkdir((dir / "s").c_str(), 0700);
    mkdir((dir / "s/t").c_str(), 0700);
    WriteFile(dir / "s/t/deep.xhtml", "deeper");
    WriteFile(dir / "s/x.css", "css");
    WriteFile(dir / "a.opf", "");
    symlink("/etc", (dir / "folder-link").c_str());
    symlink("a.opf", (dir / "file-link").c_str());
    // The stamp of a link describes its target, so this one has found unset, while folder-link has
    // isFolder set although it is listed like a file.
    symlink("missing", (dir / "dangling").c_str());

    for (const char* mask : {"*.*", "*.css"}) {
        TStringList plain, stamped;
        std::vector<Platform::TFileStamp> stamps;
        ListFiles(dir.Path(), mask, plain);
        EXPECT_TRUE(ListFilesStamped(dir.Path(), mask, stamped, stamps));
        EXPECT_EQ(stamped, plain) << mask;
        // Must stop the test here, since the loop uses one index for both lists.
        ASSERT_EQ(stamps.size(), stamped.size()) << mask;
        for (std::size_t i = 0; i < stamped.size(); ++i) {
            // Through links, like stat() of the full path.
            const Platform::TFileStamp expected = Platform::StatPath(stamped[i]);
            EXPECT_EQ(stamps[i].found, expected.found) << stamped[i];
            EXPECT_EQ(stamps[i].isFolder, expected.isFolder) << stamped[i];
            EXPECT_EQ(stamps[i].size, expected.size) << stamped[i];
            EXPECT_EQ(stamps[i].mtimeSeconds, expected.mtimeSeconds) << stamped[i];
            EXPECT_EQ(stamps[i].mtimeNanoseconds, expected.mtimeNanoseconds) << stamped[i];
        }
    }
    TStringList none;
    std::vector<Platform::TFileStamp> noStamps;
    EXPECT_FALSE(ListFilesStamped(dir / "missing", "*.*", none, noStamps));
    EXPECT_TRUE(none.empty() && noStamps.empty());
}

// Only a name that is taken moves the work folder on to the next number;
// any other failure raises with the system's reason, naming the folder.
TEST(FolderHelpers, AWorkFolderThatCannotBeMadeRaisesWithTheReason)
{
    TTempDir home;
    setenv("HOME", home.Path().c_str(), 1);
    // Unset so that the caller's own configuration cannot move the folder expected under HOME.
    unsetenv("XDG_CONFIG_HOME");
    const std::string docs = home / "Documents/";
    ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
    const std::string longName(255, 'b');  // the most a name may hold
    // With the 255-byte name taken, the next try adds "(1)" and makes 258 bytes, which the system
    // refuses with another error than "taken", so the numbering ends there.
    ASSERT_EQ(mkdir((docs + longName).c_str(), 0700), 0);
    // A plain file used as a parent folder: mkdir below it fails at once, so the expected message
    // has no "(1)".
    WriteFile(docs + "a file", "");
    ASSERT_EQ(symlink("nowhere", (docs + "Linked.epub").c_str()), 0);

    struct TCase {
        std::string name;
        std::string result;  // the folder made, or the error raised
    };
    const TCase cases[] = {
        {"Linked.epub", docs + "Linked.epub(1)/"},  // a dangling link takes the name too
        {longName, "Cannot create folder \"" + docs + longName + "(1)\": File name too long"},
        {"a file/Book.epub", "Cannot create folder \"" + docs + "a file/Book.epub\": Not a directory"},
    };
    for (const TCase& c : cases) {
        std::string result;
        try {
            result = UniqueWorkFolder(c.name).Path();
        } catch (const Platform::EPlatformError& error) {
            result = error.what();
        }
        EXPECT_EQ(result, c.result);
    }
}

TEST(FolderHelpers, WipingLeavesLinkTargetsAlone)
{
    TTempDir dir, outside;
    WriteFile(outside / "target.txt", "keep me");
    mkdir((outside / "folder").c_str(), 0700);
    WriteFile(outside / "folder/inner.txt", "keep me too");

    mkdir((dir / "w").c_str(), 0700);
    mkdir((dir / "w/deep").c_str(), 0700);
    mkdir((dir / "w/deep/er").c_str(), 0700);
    WriteFile(dir / "w/deep/er/a.xhtml", std::string(100000, 'a'));
    WriteFile(dir / "w/b.css", "b");
    symlink((outside / "target.txt").c_str(), (dir / "w/deep/to-file").c_str());
    // A wipe that went through this link would delete inner.txt; one that overwrote through
    // to-file would change target.txt. Hence the contents are compared below, not just the
    // presence of the files.
    symlink((outside / "folder").c_str(), (dir / "w/to-folder").c_str());

    WipeFolder(dir / "w/");
    EXPECT_FALSE(Platform::StatEntry(dir / "w").found);
    EXPECT_EQ(ReadFile(outside / "target.txt"), "keep me");
    EXPECT_EQ(ReadFile(outside / "folder/inner.txt"), "keep me too");

    // Here the link is itself the argument, not something met during a walk.
    symlink((outside / "target.txt").c_str(), (dir / "single-link").c_str());
    WipeFile(dir / "single-link", Platform::TReadOnlyFiles::Stay);
    EXPECT_FALSE(Platform::StatEntry(dir / "single-link").found);
    EXPECT_EQ(ReadFile(outside / "target.txt"), "keep me");

    TestSupport::WriteFile(dir / "t", "text");
    EXPECT_EQ(ReadFile(dir / "t"), "text");
    WipeFile(dir / "t", Platform::TReadOnlyFiles::Stay);
    EXPECT_FALSE(Platform::StatEntry(dir / "t").found);
}

// The file that reserves a temp name is the user's alone.
TEST(FolderHelpers, AReservedTempNameIsAFileOfTheUserAlone)
{
    TTempDir temp;
    setenv("TMPDIR", temp.Path().c_str(), 1);
    const std::string name = UniqueTempFileName(".tmp");
    struct stat st {};
    // The name must already exist as a file when the call returns; lstat would show a link as a
    // link.
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
