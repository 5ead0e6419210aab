/*
 * Checks the folder and naming helpers against real entries in temporary directories, and the
 * wildcard matching against a table of names. Each folder test builds its own tree first, so the
 * answers depend on nothing that was there before. The expected lengths and numbered names follow
 * from earlier steps of the same test, so those steps cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "zip/files.h"

using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

TEST(FolderHelpers, FolderExistsAnswersForPlainAbsolutePathsOnly)
{
    TTempDir dir;
    ASSERT_TRUE(Platform::MakeFolder(dir / "sub"));
    WriteFile(dir / "file", "x");
    // The system's root ("/"; "C:/" or "//server/share/" on Windows), and the
    // folder named from the root of the current drive ("/Users/..."): on
    // Windows not an absolute path, since it hangs on the current drive.
    const std::string root = dir.Path().substr(0, Platform::RootLength(dir.Path()));
    // Where the root is "/", this gives back the same path and the folder is found. With a drive
    // or share root that part is lost, and the expected answer turns to false.
    const std::string fromCurrentDrive = "/" + dir.Path().substr(root.size());
    struct Case {
        std::string path;
        bool expected;
    };
    // The rows with "." or ".." lead to folders that do exist and still expect false: a path must
    // be written plainly, though one trailing slash is allowed.
    const Case cases[] = {
        {dir.Path(), true},
        {dir / "sub", true},
        {dir / "sub/", true},
        {root, true},
        {fromCurrentDrive, root == "/"},
        {"C:", false},
        {"C:relative", false},
        {dir / "file", false},
        {dir / "missing", false},
        {"", false},
        {"relative/path", false},
        {dir / "sub/..", false},
        {dir / "sub/../sub", false},
        {dir / "./sub", false},
        {dir / "/sub", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderExists(c.path), c.expected) << c.path;
}

TEST(FolderHelpers, ForceFoldersCreatesEveryLevel)
{
    TTempDir dir;
    ForceFolders(dir / "a/b/c/");
    EXPECT_TRUE(FolderExists(dir / "a/b/c"));
    // A result equal to the length of the whole path means success, whether the folders were made
    // now or were there already.
    EXPECT_EQ(ForceFolders(dir / "a/b/c/"), (dir / "a/b/c/").size());  // again: nothing to do
    EXPECT_TRUE(FolderExists(dir / "a/b/c"));

    // Below a folder known to be there only; a file in the way stops the walk.
    const std::string base = dir / "a/";
    EXPECT_EQ(MakeFoldersBelow(base + "d/e/", base.size()), (base + "d/e/").size());
    EXPECT_TRUE(FolderExists(base + "d/e"));
    const std::string gone = dir / "gone/";
    // A result shorter than the path means failure, and it ends with the slash of the level that
    // stopped the walk. Here that is the missing "gone/", which is not made on the way; further
    // down it is "a/file/", where a file stands in place of a folder.
    EXPECT_EQ(MakeFoldersBelow(gone + "f/", gone.size()), gone.size());
    EXPECT_FALSE(Platform::StatEntry(gone).found);
    WriteFile(dir / "a/file", "");
    EXPECT_EQ(ForceFolders(dir / "a/file/g/h/"), (dir / "a/file/").size());
    EXPECT_EQ(MakeFoldersBelow(dir / "a/file/g/", base.size()), (dir / "a/file/").size());
}

TEST(FolderHelpers, UniqueNamesSkipWhatExistsAndReserveTheirName)
{
    TTempDir home, temp;
    TestSupport::UseHome(home.Path());
    const TestSupport::TTempFolderOverride useTemp(temp.Path());
    const std::string docs = home / "Documents/";

    ASSERT_TRUE(Platform::MakeFolder(docs));
    ASSERT_TRUE(Platform::MakeFolder(docs + "Book.epub"));
    WriteFile(docs + "Book.epub(1)", "");
    // A folder holds "Book.epub" and a plain file holds "Book.epub(1)"; either kind blocks a name,
    // so 2 is the first free number. The call makes the folder, which is why the next one gets 3.
    const Platform::THeldFolder work = UniqueWorkFolder("Book.epub");
    EXPECT_EQ(work.Path(), docs + "Book.epub(2)/");
    EXPECT_TRUE(FolderExists(docs + "Book.epub(2)"));
    EXPECT_EQ(UniqueWorkFolder("Book.epub").Path(), docs + "Book.epub(3)/");

    WriteFile(temp / "~quorl_epub0.tmp", "");
    ASSERT_TRUE(Platform::MakeFolder(temp / "~quorl_epub1.tmp"));
    const std::string name = UniqueTempFileName(".tmp");
    EXPECT_EQ(name, temp / "~quorl_epub2.tmp");
    EXPECT_TRUE(Platform::StatEntry(name).isRegular);
    // The number is sought for the whole name with its ending, so the three ".tmp" entries leave 0
    // free for ".epub".
    EXPECT_EQ(UniqueTempFileName(".epub"), temp / "~quorl_epub0.epub");
}

// One matcher for ListFiles's masks (ASCII letters in any case) and for the
// packing's leftover patterns (exact).
TEST(Wildcards, MatchTheWholeNameInTheGivenCase)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool exact;    // with TLetterCase::Exact
        bool ignored;  // with TLetterCase::AsciiIgnored
    };
    // A star may stand for no characters at all, so "*" matches the empty name, while an empty
    // pattern does not match "x". The second bytes of É and é, 0x89 and 0xA9, differ by 0x20 just
    // as ASCII cases do, so folding must test for a letter before it touches that bit.
    const Case cases[] = {
        {"chapter1.xhtml", "*.xhtml", true, true},
        {"chapter1.XHTML", "*.xhtml", false, true},
        {"a.xhtml.bak", "*.xhtml", false, false},
        {"a.css", "?.css", true, true},
        {"ab.css", "?.css", false, false},
        {".ch1.xhtml.swp", ".*.swp", true, true},
        {"#draft#", "#*#", true, true},
        {"Thumbs.db", "thumbs.db", false, true},
        {"\xC3\x89.css", "\xC3\xA9.css", false, false},  // É and é: only ASCII letters fold
        {"", "*", true, true},
        {"x", "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesWildcards(c.name, c.pattern, TLetterCase::Exact), c.exact) << c.name << " " << c.pattern;
        EXPECT_EQ(MatchesWildcards(c.name, c.pattern, TLetterCase::AsciiIgnored), c.ignored)
            << c.name << " " << c.pattern;
    }
    // Taken as an ordinary pattern, "*.*" would demand a dot, so the mask needs this meaning of
    // its own.
    EXPECT_TRUE(MatchesMask("README", "*.*")) << "every name, dotless ones too";
    EXPECT_TRUE(MatchesMask("~QUORL_EPUB3.EPUB", "*.epub"));
}
