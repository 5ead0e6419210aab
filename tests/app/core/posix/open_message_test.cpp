// Why an open failed, as the window and qepub say it, for the causes Linux
// reports (its error numbers).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "app/core/open_epub.h"

namespace {

// Only another program holding the book makes it "in use"; every other cause
// is named in the system's words.
TEST(CannotOpenMessage, BlamesAnotherProgramOnlyWhenOneHoldsTheBook)
{
    const std::string inUse = "Cannot open file \"b.epub\". It might be in use by another application.";
    struct TCase {
        int errorNumber;
        std::string message;
    };
    const TCase cases[] = {
        {EWOULDBLOCK, inUse},
        {ETXTBSY, inUse},
        {EBUSY, inUse},
        {ENOENT, "Cannot open file \"b.epub\": No such file or directory."},
        {EISDIR, "Cannot open file \"b.epub\": Is a directory."},
        {EACCES, "Cannot open file \"b.epub\": Permission denied."},
        {EROFS, "Cannot open file \"b.epub\": Read-only file system."},
        {ELOOP, "Cannot open file \"b.epub\": Too many levels of symbolic links."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CannotOpenMessage("b.epub", Platform::TError{c.errorNumber}), c.message) << c.errorNumber;
}

}  // namespace
