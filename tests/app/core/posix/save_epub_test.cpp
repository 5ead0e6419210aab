// Saving into the book that was opened when a link is swapped in for the
// book or its folder: only Linux lets the tests make links.
#include "../save_epub_fixture.h"

#include <cstdio>

#include <unistd.h>

namespace {

// The opened book lives on as book.epub.moved, while its old path now leads to victim.epub, whose
// text must survive the save.
void SwapALinkIn(const std::string& shelf)
{
    ASSERT_EQ(rename((shelf + "books/book.epub").c_str(), (shelf + "books/book.epub.moved").c_str()), 0);
    ASSERT_EQ(symlink((shelf + "victim.epub").c_str(), (shelf + "books/book.epub").c_str()), 0);
}

void SwapTheFolderForALink(const std::string& shelf)
{
    ASSERT_EQ(rename((shelf + "books").c_str(), (shelf + "moved").c_str()), 0);
    ASSERT_TRUE(Platform::MakeFolder(shelf + "other"));
    TestSupport::WriteFile(shelf + "other/book.epub", kVictim);
    // The relative target resolves beside the link, so books/book.epub still names a file, but it
    // is the one in other/.
    ASSERT_EQ(symlink("other", (shelf + "books").c_str()), 0);
}

// In these trees a trailing "@" marks a link and "/" a folder. Neither case expects the question.
const TCase kLinkCases[] = {
    {"a_link_swapped_in",
     SwapALinkIn,
     true,
     TSaveResult::Failed,
     false,
     {{"books/", ""}, {"books/book.epub@", ""}, {"books/book.epub.moved", kOldBook}, {"victim.epub", kVictim}},
     ""},
    {"the_folder_swapped_for_a_link",
     SwapTheFolderForALink,
     true,
     TSaveResult::Failed,
     false,
     {{"books@", ""},
      {"moved/", ""},
      {"moved/book.epub", kOldBook},
      {"other/", ""},
      {"other/book.epub", kVictim},
      {"victim.epub", kVictim}},
     std::string("moved/book.epub") + kTempSuffix},
};

// Bool() runs each case with the change before the save and while it packs, so two cases make four
// tests.
INSTANTIATE_TEST_SUITE_P(LinuxChanges, SaveEpubCases,
                         ::testing::Combine(::testing::ValuesIn(kLinkCases), ::testing::Bool()), CaseName);

}  // namespace
