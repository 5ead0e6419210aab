// Where a save writes and which file lies there: the final place of a path,
// the identity of a file, and the temporary files that killed saves left.
#include "platform/platform.h"
#include "support/clock.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Platform;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// One place has one spelling: the folder part made canonical once, whatever
// dots lead there; a free name and a missing folder as their contracts say.
TEST(FinalPlace, OneSpellingForOnePlace)
{
    TTempDir dir;
    ASSERT_TRUE(MakeFolder(dir / "books"));
    ASSERT_TRUE(MakeFolder(dir / "books/sub"));
    WriteFile(dir / "books/book.epub", "a book");
    const std::string place = FinalPlace(dir / "books/book.epub");
    ASSERT_FALSE(place.empty());
    const std::string suffix = "/books/book.epub";
    ASSERT_GT(place.size(), suffix.size());
    EXPECT_EQ(place.substr(place.size() - suffix.size()), suffix);
    const std::string root = place.substr(0, place.size() - suffix.size() + 1);
    EXPECT_EQ(StatPath(root).isFolder, true) << root;
    struct Case {
        const char* what;
        std::string path;
        std::string place;  // empty: none
    };
    const std::vector<Case> cases = {
        {"dots in the folder", dir / "books/sub/.././book.epub", place},
        {"a name still free", dir / "books/sub/../new.epub", root + "books/new.epub"},
        {"a folder that is not there", dir / "missing/book.epub", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinalPlace(c.path), c.place) << c.what;
}

// Sets the file's modification time to a whole second of 2009, which every
// file system keeps exactly.
void SetKnownTime(const std::string& path, int second)
{
    TFile file = OpenBook(path);
    ASSERT_TRUE(file.IsOpen()) << path;
    TLocalTime time;
    time.year = 2009, time.month = 2, time.day = 13, time.hour = 23, time.minute = 31, time.second = second;
    ASSERT_TRUE(SetModificationTime(file, time)) << path;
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
        {"rewritten in place, same size, its old time put back",
         [](const std::string& path) {
             WriteFile(path, "54321");
             SetKnownTime(path, 30);
         },
         false},
        {"a new modification time", [](const std::string& path) { SetKnownTime(path, 31); }, false},
        {"another file renamed over it",
         [](const std::string& path) {
             WriteFile(path + ".new", "12345");
             ASSERT_TRUE(RenameReplacing(path + ".new", path));
             SetKnownTime(path, 30);
         },
         false},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        const std::string path = dir / "book.epub";
        WriteFile(path, "12345");
        SetKnownTime(path, 30);
        TFileIdentity opened;
        {
            const TFile file = OpenBook(path);
            ASSERT_TRUE(file.IsOpen());
            opened = IdentityOfOpenFile(file);
        }
        ASSERT_TRUE(opened.found && opened.isRegular) << c.what;
        EXPECT_EQ(opened.size, 5) << c.what;
        TestSupport::WaitForTheChangeClockToPass(opened.ctimeSeconds, opened.ctimeNanoseconds);
        if (c.change)
            c.change(path);
        EXPECT_EQ(SameFileUnchanged(IdentityOfEntry(path), opened), c.same) << c.what;
    }
}

TEST(FileIdentity, NothingThereIsNeverTheSame)
{
    TTempDir dir;
    const TFileIdentity missing = IdentityOfEntry(dir / "missing.epub");
    EXPECT_FALSE(missing.found);
    EXPECT_FALSE(SameFileUnchanged(missing, missing));
    EXPECT_TRUE(IdentityOfEntry(dir.Path()).found);
    EXPECT_FALSE(IdentityOfEntry(dir.Path()).isRegular);
}

// Only names that CreateTempBeside gives the book, on regular files, count
// as temporary files of its saves.
TEST(TempFilesBeside, OnlyTheBooksOwnTemporaryFiles)
{
    TTempDir dir;
    const std::string book = dir / "book.epub";
    std::string made;
    ASSERT_TRUE(CreateTempBeside(book, made).IsOpen());
    ASSERT_EQ(made.substr(0, book.size() + 12), book + ".quorl_epub-");
    WriteFile(book + ".quorl_epub-Ab3dE9", "left by a killed save");
    for (const char* other :
         {"book.epub.quorl_epub-ABCDE", "book.epub.quorl_epub-ABCDEFG", "book.epub.quorl_epub-ABC.EF",
          "other.epub.quorl_epub-ABCDEF", "xbook.epub.quorl_epub-ABCDEF", "book.epub"})
        WriteFile(dir / other, "not one");
    ASSERT_TRUE(MakeFolder(book + ".quorl_epub-FOLDER"));

    std::vector<std::string> found = TempFilesBeside(book);
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = {book + ".quorl_epub-Ab3dE9", made};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(TempFilesBeside(dir / "missing/book.epub").empty());
}

}  // namespace
