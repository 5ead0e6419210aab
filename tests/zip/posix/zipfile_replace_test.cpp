// The archive takes the place of the old file only when it is complete: the
// file modes and links of Linux.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/platform.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipcheck.h"
#include "zip/zipfile.h"

using namespace TestSupport;

namespace {

// Packs one small deflated entry into `book`; the result of Finish.
bool PackOneEntry(const TTempDir& dir, const std::string& book)
{
    // The source stays in the test folder, which is why the tests that list the folder expect
    // source.txt beside the book.
    WriteFile(dir / "source.txt", "some text");
    TZipFile zip;
    if (!zip.CreateArchive(book))
        return false;
    EXPECT_TRUE(zip.AddFile(dir / "source.txt", "text.txt"));
    return zip.Finish();
}

std::uint32_t ModeOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // Keeps the set-id and sticky bits too, so that a stray one makes the comparison fail.
    return st.st_mode & 07777;
}

bool IsLink(const std::string& path)
{
    // lstat looks at the link itself, so a dangling link counts as one; a path that does not exist
    // gives false.
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

TEST(ZipFileReplace, NewBookGetsTheModeOfANewFile)
{
    TTempDir dir;
    // A new file gets 0666 less the umask: 0666 without 027 is 0640. The umask belongs to the
    // whole process, so it is put back before an assertion can leave the test.
    const mode_t old = umask(027);
    const bool packed = PackOneEntry(dir, dir / "book.epub");
    umask(old);
    ASSERT_TRUE(packed);
    EXPECT_EQ(ModeOf(dir / "book.epub"), 0640u);
    ExpectReadersAccept(dir / "book.epub");
    EXPECT_EQ(TreeNames(dir.Path()), (std::vector<std::string>{"book.epub", "source.txt"}));
}

TEST(ZipFileReplace, OldBookIsReplacedAndKeepsItsPermissionBits)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", "the old book");
    // 0604 is neither the 0600 of the temporary file nor the 0644 of a common umask, so it has to
    // come from the old book.
    ASSERT_EQ(chmod((dir / "book.epub").c_str(), 0604), 0);
    ASSERT_TRUE(PackOneEntry(dir, dir / "book.epub"));
    EXPECT_EQ(ModeOf(dir / "book.epub"), 0604u);
    ExpectReadersAccept(dir / "book.epub");
    EXPECT_EQ(TreeNames(dir.Path()), (std::vector<std::string>{"book.epub", "source.txt"}));
}

TEST(ZipFileReplace, ALinkedBookIsReplacedWhereItLiesAndTheLinkStays)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link name, its target
        std::string finalTarget;                                 // relative to the test folder
    };
    // In the third case book.epub leads to sub/link.epub, whose target "real.epub" is read from
    // sub, so the book is sub/real.epub and not real.epub in the test folder.
    const Case cases[] = {
        {"relative link", {{"book.epub", "real.epub"}}, "real.epub"},
        {"link into another folder", {{"book.epub", "sub/real.epub"}}, "sub/real.epub"},
        {"relative to the link's own folder",
         {{"book.epub", "sub/link.epub"}, {"sub/link.epub", "real.epub"}},
         "sub/real.epub"},
        {"dangling link", {{"book.epub", "new.epub"}}, "new.epub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir dir;
        ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
        // The dangling case starts with no old book, so it has no mode to keep and its mode is not
        // checked below either.
        if (c.finalTarget != "new.epub") {
            WriteFile(dir / c.finalTarget, "the old book");
            ASSERT_EQ(chmod((dir / c.finalTarget).c_str(), 0640), 0);
        }
        for (const auto& [link, target] : c.links)
            ASSERT_EQ(symlink(target.c_str(), (dir / link).c_str()), 0);
        ASSERT_TRUE(PackOneEntry(dir, dir / "book.epub"));
        for (const auto& link : c.links)
            EXPECT_TRUE(IsLink(dir / link.first)) << link.first;
        // The book must be written as a plain file at the end of the chain, with each link on the
        // way still a link.
        EXPECT_FALSE(IsLink(dir / c.finalTarget));
        ExpectReadersAccept(dir / c.finalTarget);
        if (c.finalTarget != "new.epub") {
            EXPECT_EQ(ModeOf(dir / c.finalTarget), 0640u);
        }
    }
}

TEST(ZipFileReplace, TheArchiveIsWrittenBesideTheTargetUntilFinish)
{
    TTempDir dir;
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink("sub/real.epub", (dir / "book.epub").c_str()), 0);
    WriteFile(dir / "source.txt", "text");
    TZipFile zip;
    ASSERT_TRUE(zip.CreateArchive(dir / "book.epub"));
    const std::string temp = zip.TemporaryName();
    // The temporary file lies in sub, beside the file the link leads to, and not beside the link.
    // Its name is the target's name, a fixed part and six more characters.
    const std::string prefix = dir / "sub/real.epub.quorl_epub-";
    ASSERT_EQ(temp.compare(0, prefix.size(), prefix), 0) << temp;
    EXPECT_EQ(temp.size(), prefix.size() + 6);
    struct stat st;
    ASSERT_EQ(lstat(temp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Until Finish only the owner can read the partly written archive.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The link still dangles at this point: nothing shows under the final name before Finish.
    EXPECT_FALSE(Platform::StatEntry(dir / "sub/real.epub").found);
    ASSERT_TRUE(zip.AddFile(dir / "source.txt", "a.txt"));
    ASSERT_TRUE(zip.Finish());
    // After Finish the temporary name is given up, and the listing of sub shows that no file was
    // left under it.
    EXPECT_EQ(zip.TemporaryName(), "");
    EXPECT_EQ(TreeNames(dir / "sub"), (std::vector<std::string>{"real.epub"}));
}

TEST(ZipFileReplace, AFolderThatRefusesTheTemporaryFileFailsTheArchive)
{
    TTempDir dir;
    WriteFile(dir / "file", "not a folder");
    // The two links point at each other, so resolving loop1 never reaches a file and the system
    // gives up with an error.
    ASSERT_EQ(symlink("loop2", (dir / "loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", (dir / "loop2").c_str()), 0);
    const std::map<std::string, std::string> expected = {
        {dir / "missing/book.epub", "No such file or directory"},
        {dir / "file/book.epub", "Not a directory"},
        {dir / "loop1", "Too many levels of symbolic links"},
    };
    for (const auto& [book, reason] : expected) {
        TZipFile zip;
        EXPECT_FALSE(zip.CreateArchive(book)) << book;
        // The reason can be read right after CreateArchive fails, without a call to Finish.
        EXPECT_EQ(zip.FailureReason(), reason) << book;
    }
    // Listed by the platform: a walk that looks through the links would loop.
    std::vector<Platform::TFolderEntry> entries;
    ASSERT_TRUE(Platform::ReadFolder(dir.Path(), entries));
    std::vector<std::string> names;
    for (const Platform::TFolderEntry& entry : entries)
        names.push_back(entry.name);
    // Folder entries come in no fixed order. The list must hold just what the test made, so a
    // failed CreateArchive leaves no temporary file behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file", "loop1", "loop2"}));
}
