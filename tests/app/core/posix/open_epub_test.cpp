// OpenEpub and what only Linux has: file modes, and a user without root's
// override in a child process.
#include "../open_epub_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// A book that could never be saved is refused before anything is unpacked:
// one the user may read but not write, like a missing one; and a writable one
// in a folder that takes no new file, as every save makes its new book there
// first. Run by a user without root's override (a child that drops to
// "nobody" when the tests run as root).
TEST_F(Open, RefusesABookThatCouldNeverBeSaved)
{
    std::string whyNot;
    const std::string reachable = TestSupport::PlaceOthersCanReach(whyNot);
    if (reachable.empty())
        GTEST_SKIP() << whyNot;
    // The child must reach the books to be refused by them, not by the way there.
    const TestSupport::TTempDir shelf(reachable);
    const std::string readOnly = shelf / "read-only.epub";
    TestSupport::WriteFile(readOnly, Book("application/epub+zip"));
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const std::string lockedIn = shelf / "locked-in.epub";
    TestSupport::WriteFile(lockedIn, Book("application/epub+zip"));
    // The child's user may write the book, not its folder.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(chown(lockedIn.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(shelf.Path().c_str(), asRoot ? 0755 : 0555), 0);
    const std::string place = Platform::FinalPlace(lockedIn);
    const std::string folder = place.substr(0, place.rfind('/') + 1);
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {readOnly, "Cannot open file \"" + readOnly + "\": Permission denied."},
        {lockedIn, "Cannot open file \"" + lockedIn + "\": its folder \"" + folder +
                       "\" does not accept new files (Permission denied), so the book could not be saved there."},
    };
    for (const Case& c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (asRoot && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(2);
            TOpenState fresh;
            TFakeWindow refusing(fresh);
            OpenEpub(fresh, refusing, {c.path});
            const Calls expected = {"error: " + c.message, "close, book \"\""};
            // Refused for writing, not for a book it cannot reach.
            const bool readable = access(c.path.c_str(), R_OK) == 0;
            _exit(readable && refusing.calls == expected && fresh.WorkFolder.empty() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.path << ": " << status;
    }
    EXPECT_EQ(Documents(), (std::map<std::string, std::string>{}));
    EXPECT_EQ(TestSupport::TreeNames(shelf.Path()), (std::vector<std::string>{"locked-in.epub", "read-only.epub"}));
    ASSERT_EQ(chmod(shelf.Path().c_str(), 0700), 0);
}

}  // namespace
