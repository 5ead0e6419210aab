// Where a save writes and which file lies there: the final place of a path,
// the identity of a file, and the temporary files that killed saves left.
#include "platform/platform.h"
#include "support/clock.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// The folder's path as the system spells it, ending with "/".
std::string Canonical(const std::string& folder)
{
    char* resolved = realpath(folder.c_str(), nullptr);
    EXPECT_NE(resolved, nullptr) << folder;
    const std::string path = resolved ? std::string(resolved) + "/" : std::string();
    std::free(resolved);
    return path;
}

TEST(FinalPlace, FollowsEveryLinkOnTheWayToOneSpelling)
{
    TTempDir dir;
    const std::string root = Canonical(dir.Path());
    ASSERT_TRUE(MakeFolder(dir / "books"));
    ASSERT_TRUE(MakeFolder(dir / "books/sub"));
    WriteFile(dir / "books/book.epub", "a book");
    WriteFile(dir / "books/sub/real.epub", "a book");
    ASSERT_EQ(symlink("sub/link.epub", (dir / "books/linked.epub").c_str()), 0);
    ASSERT_EQ(symlink("real.epub", (dir / "books/sub/link.epub").c_str()), 0);
    ASSERT_EQ(symlink("books", (dir / "shelf").c_str()), 0);
    struct Case {
        const char* what;
        std::string path;
        std::string place;  // empty: none
    };
    const std::vector<Case> cases = {
        {"a file", dir / "books/book.epub", root + "books/book.epub"},
        {"a chain of relative links", dir / "books/linked.epub", root + "books/sub/real.epub"},
        {"a folder that is a link", dir / "shelf/book.epub", root + "books/book.epub"},
        {"dots in the folder", dir / "books/sub/.././book.epub", root + "books/book.epub"},
        {"a name still free", dir / "shelf/new.epub", root + "books/new.epub"},
        {"a folder that is not there", dir / "missing/book.epub", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinalPlace(c.path), c.place) << c.what;
}

TEST(FileIdentity, AnyChangeOfTheFileOrItsTimesShows)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> change;  // nullptr: left alone
        bool same;
    };
    const std::vector<Case> cases = {
        {"left alone", nullptr, true},
        {"read", [](const std::string& path) { TestSupport::ReadFile(path); }, true},
        {"rewritten in place, same size, its old times put back",
         [](const std::string& path) {
             struct stat old;
             ASSERT_EQ(stat(path.c_str(), &old), 0);
             WriteFile(path, "54321");
             const timespec times[2] = {old.st_atim, old.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         false},
        {"a new modification time",
         [](const std::string& path) {
             const timespec times[2] = {{UTIME_OMIT, UTIME_OMIT}, {1234567890, 1}};
             ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         false},
        {"another file renamed over it",
         [](const std::string& path) {
             WriteFile(path + ".new", "12345");
             ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        const std::string path = dir / "book.epub";
        WriteFile(path, "12345");
        const TFile file = OpenBook(path);
        ASSERT_TRUE(file.IsOpen());
        const TFileIdentity opened = IdentityOfOpenFile(file);
        ASSERT_TRUE(opened.found && opened.isRegular) << c.what;
        EXPECT_EQ(opened.size, 5) << c.what;
        TestSupport::WaitForTheChangeClockToPass(opened.ctimeSeconds, opened.ctimeNanoseconds);
        if (c.change)
            c.change(path);
        EXPECT_EQ(SameFileUnchanged(IdentityOfEntry(path), opened), c.same) << c.what;
    }
}

TEST(FileIdentity, AnEntryIsLookedAtWithoutFollowingALink)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", "a book");
    ASSERT_EQ(symlink("book.epub", (dir / "link.epub").c_str()), 0);
    const TFileIdentity link = IdentityOfEntry(dir / "link.epub");
    EXPECT_TRUE(link.found);
    EXPECT_FALSE(link.isRegular);
    EXPECT_FALSE(SameFileUnchanged(link, IdentityOfEntry(dir / "book.epub")));
    const TFileIdentity missing = IdentityOfEntry(dir / "missing.epub");
    EXPECT_FALSE(missing.found);
    EXPECT_FALSE(SameFileUnchanged(missing, missing));
}

// Only names that CreateTempBeside gives the book, on regular files of the
// user's own, count as temporary files of its saves.
TEST(TempFilesBeside, OnlyTheBooksOwnTemporaryFilesOfTheUser)
{
    TTempDir dir;
    const std::string book = dir / "book.epub";
    std::string made;
    ASSERT_TRUE(CreateTempBeside(book, made).IsOpen());
    WriteFile(book + ".quorl_epub-Ab3dE9", "left by a killed save");
    for (const char* other : {"book.epub.quorl_epub-ABCDE", "book.epub.quorl_epub-ABCDEFG",
                              "book.epub.quorl_epub-ABC.EF", "other.epub.quorl_epub-ABCDEF",
                              "xbook.epub.quorl_epub-ABCDEF", "book.epub"})
        WriteFile(dir / other, "not one");
    ASSERT_EQ(symlink(book.c_str(), (book + ".quorl_epub-LINK00").c_str()), 0);
    ASSERT_TRUE(MakeFolder(book + ".quorl_epub-FOLDER"));
    if (geteuid() == 0) {
        WriteFile(book + ".quorl_epub-NOBODY", "another user's");
        ASSERT_EQ(chown((book + ".quorl_epub-NOBODY").c_str(), 65534, 65534), 0);
    }

    std::vector<std::string> found = TempFilesBeside(book);
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = {book + ".quorl_epub-Ab3dE9", made};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(TempFilesBeside(dir / "missing/book.epub").empty());
}

}  // namespace
