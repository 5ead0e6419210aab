// Where a save writes and which file lies there, on Linux: links on the way,
// another user's temporary files.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Platform;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// The folder's path as the system spells it, ending with "/".
std::string Canonical(const std::string& folder)
{
    // With a null buffer realpath allocates the result, which the caller must free. On failure it
    // returns null: the expectation fails, the path becomes empty, and free accepts the null.
    char* resolved = realpath(folder.c_str(), nullptr);
    EXPECT_NE(resolved, nullptr) << folder;
    const std::string path = resolved ? std::string(resolved) + "/" : std::string();
    std::free(resolved);
    return path;
}

TEST(FinalPlace, FollowsEveryLinkOnTheWayToOneSpelling)
{
    TTempDir dir;
    // The temporary folder may itself lie behind a link. Expected places built from dir.Path()
    // would then differ from the resolved ones.
    const std::string root = Canonical(dir.Path());
    ASSERT_TRUE(MakeFolder(dir / "books"));
    ASSERT_TRUE(MakeFolder(dir / "books/sub"));
    WriteFile(dir / "books/book.epub", "a book");
    WriteFile(dir / "books/sub/real.epub", "a book");
    // A relative target counts from the folder of the link, not from the current one:
    // books/linked.epub leads to books/sub/link.epub, and that one to books/sub/real.epub.
    ASSERT_EQ(symlink("sub/link.epub", (dir / "books/linked.epub").c_str()), 0);
    ASSERT_EQ(symlink("real.epub", (dir / "books/sub/link.epub").c_str()), 0);
    ASSERT_EQ(symlink("books", (dir / "shelf").c_str()), 0);
    struct Case {
        const char* what;
        std::string path;
        std::string place;  // empty: none
    };
    // The file's name may still be free, but its folder must exist: new.epub gets a place, a book
    // in the folder missing gets an empty string.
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

TEST(FileIdentity, AnEntryIsLookedAtWithoutFollowingALink)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", "a book");
    ASSERT_EQ(symlink("book.epub", (dir / "link.epub").c_str()), 0);
    const TFileIdentity link = IdentityOfEntry(dir / "link.epub");
    EXPECT_TRUE(link.found);
    EXPECT_FALSE(link.isRegular);
    // book.epub is the very file the link points to, so the two would compare as the same if the
    // link had been followed.
    EXPECT_FALSE(SameFileUnchanged(link, IdentityOfEntry(dir / "book.epub")));
    const TFileIdentity missing = IdentityOfEntry(dir / "missing.epub");
    EXPECT_FALSE(missing.found);
    // Both sides are equal in every field, yet nothing found must not pass for an unchanged file.
    EXPECT_FALSE(SameFileUnchanged(missing, missing));
}

// A link or another user's file never counts as a temporary file of a save,
// whatever its name.
TEST(TempFilesBeside, NeitherLinksNorAnotherUsersFiles)
{
    TTempDir dir;
    const std::string book = dir / "book.epub";
    WriteFile(book, "the book");
    // LINK00, like NOBODY below, has the six characters of a real temporary name, so only the kind
    // of entry or its owner can rule it out.
    ASSERT_EQ(symlink(book.c_str(), (book + ".quorl_epub-LINK00").c_str()), 0);
    // Only a privileged process can give a file to another user; for others the link alone is
    // tested.
    if (geteuid() == 0) {
        WriteFile(book + ".quorl_epub-NOBODY", "another user's");
        ASSERT_EQ(chown((book + ".quorl_epub-NOBODY").c_str(), 65534, 65534), 0);
    }
    EXPECT_TRUE(TempFilesBeside(book).empty());
}

}  // namespace
