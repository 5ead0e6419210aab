// The window's message for a failed save: what failed, what became of the
// book, where the edits are.
#include "app/core/save_epub.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(FailedSaveMessage, SaysWhetherTheOldBookOrTheNewOneIsInPlace)
{
    // Paths as the system writes them ("\\" on Windows).
    const std::string book = Platform::QuotedPath("/books/a.epub");
    const std::string work = Platform::QuotedPath("/docs/a.epub/");
    EXPECT_EQ(FailedSaveMessage("/books/a.epub", "No space left on device", false, "/docs/a.epub/"),
              "Cannot save " + book +
                  ": No space left on device. The book file is unchanged; your edits are still in " + work + ".");
    EXPECT_EQ(FailedSaveMessage("/books/a.epub", "Input/output error", true, "/docs/a.epub/"),
              "Cannot save " + book +
                  ": Input/output error. The new book is in place but may not survive a crash; "
                  "your edits are still in " +
                  work + ".");
}

}  // namespace
