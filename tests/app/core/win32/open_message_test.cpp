// Why an open failed, as the window and qepub say it, for the causes Windows
// reports (its error codes).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/core/open_epub.h"

namespace {

// Another program's handle refuses the open with a sharing or lock
// violation: only these make the book "in use"; every other cause is named
// in the system's words.
TEST(CannotOpenMessage, BlamesAnotherProgramOnlyWhenOneHoldsTheBook)
{
    const std::string inUse = "Cannot open file \"b.epub\". It might be in use by another application.";
    const auto because = [](DWORD code) {
        return "Cannot open file \"b.epub\": " + Platform::ErrorText(Platform::TError{static_cast<int>(code)}) + ".";
    };
    struct TCase {
        DWORD code;
        std::string message;
    };
    const TCase cases[] = {
        {ERROR_SHARING_VIOLATION, inUse},
        {ERROR_LOCK_VIOLATION, inUse},
        {ERROR_FILE_NOT_FOUND, because(ERROR_FILE_NOT_FOUND)},
        {ERROR_PATH_NOT_FOUND, because(ERROR_PATH_NOT_FOUND)},
        {ERROR_ACCESS_DENIED, because(ERROR_ACCESS_DENIED)},
        {ERROR_WRITE_PROTECT, because(ERROR_WRITE_PROTECT)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CannotOpenMessage("b.epub", Platform::TError{static_cast<int>(c.code)}), c.message) << c.code;
}

}  // namespace
