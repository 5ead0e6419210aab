// Saving into the book that was opened: the file its path led to then, and
// nothing else; a book changed meanwhile only with the user's word; our own
// saves never count as changes; a work folder that changes during the save.
#include "save_epub_fixture.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "support/faults.h"

namespace {

const TCase kCases[] = {
    {"unchanged",
     nullptr,
     false,
     TSaveResult::Saved,
     false,
     {{"books/", ""}, {"books/book.epub", kNewBook}, {"victim.epub", kVictim}},
     ""},
    {"rewritten_and_kept",
     RewriteTheBook,
     false,
     TSaveResult::Declined,
     true,
     {{"books/", ""}, {"books/book.epub", "rewritten by another program"}, {"victim.epub", kVictim}},
     ""},
    {"rewritten_and_replaced",
     RewriteTheBook,
     true,
     TSaveResult::Saved,
     true,
     {{"books/", ""}, {"books/book.epub", kNewBook}, {"victim.epub", kVictim}},
     ""},
    {"moved_away",
     MoveTheBookAway,
     true,
     TSaveResult::Failed,
     false,
     {{"books/", ""}, {"moved.epub", kOldBook}, {"victim.epub", kVictim}},
     ""},
};

TEST_P(SaveEpubCases, ReplacesTheOpenedFileOnly)
{
    // Named apart, not bound as a pair: a lambda below captures the case.
    const auto& c = std::get<0>(GetParam());
    const bool whilePacking = std::get<1>(GetParam());
    TSaveResult result;
    if (!c.change) {
        result = Save(c.answer);
    } else if (!whilePacking) {
        c.change(shelf.Path());
        result = Save(c.answer);
    } else {
        bool changed = false;
        const TestSupport::TFaultScope scope(-1, 0, [&](Platform::TFaultPoint) {
            if (!changed) {
                changed = true;
                c.change(shelf.Path());
            }
        });
        result = Save(c.answer);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(asked, c.asks ? 1 : 0);
    TTree expected = c.shelf;
    if (whilePacking && !c.leftWhilePacking.empty())
        expected[c.leftWhilePacking] = kNewBook;
    EXPECT_EQ(Shelf(), expected);
    EXPECT_EQ(replaced, c.result == TSaveResult::Saved);
    if (c.result == TSaveResult::Failed) {
        EXPECT_EQ(reason, BookMovedReason);
    }
    if (c.result == TSaveResult::Saved)
        ExpectTheWorkFolderSaved();
}

INSTANTIATE_TEST_SUITE_P(Changes, SaveEpubCases, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         CaseName);

// Each save of ours takes the new book's values: the next one asks nothing.
// A book the user kept is asked about again.
TEST_F(SaveEpubTest, OurOwnSavesNeverAsk)
{
    ASSERT_EQ(Save(), TSaveResult::Saved);
    TestSupport::WriteFile(work / "OEBPS/ch1.xhtml", "<p>edited twice</p>");
    ASSERT_EQ(Save(), TSaveResult::Saved);
    EXPECT_EQ(asked, 0);
    ExpectTheWorkFolderSaved();

    RewriteTheBook(shelf.Path());
    EXPECT_EQ(Save(false), TSaveResult::Declined);
    EXPECT_EQ(Save(true), TSaveResult::Saved);
    EXPECT_EQ(asked, 2);
    ExpectTheWorkFolderSaved();
}

// A file of the work folder that changes, appears or goes once the packing
// has begun is told of; the book holds what was packed.
TEST_F(SaveEpubTest, AFolderThatChangesWhileItIsSavedIsToldOf)
{
    TestSupport::WriteFile(work / "OEBPS/ch2.xhtml", "<p>two</p>");
    const TTree packed = [&] {
        TTree tree = TestSupport::ReadTree(work.Path());
        tree["mimetype"] = "application/epub+zip";
        return tree;
    }();
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Change> changes = {
        {"a file rewritten", [&] { TestSupport::WriteFile(work / "OEBPS/ch1.xhtml", "<p>autosaved</p>"); }},
        {"a file added", [&] { TestSupport::WriteFile(work / "OEBPS/ch3.xhtml", "<p>three</p>"); }},
        {"a file removed", [&] { TestSupport::RemoveTree(work / "OEBPS/ch2.xhtml"); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const TTree before = TestSupport::ReadTree(work.Path());
        TSaveResult result;
        {
            // The first flush is the new book's: every entry is written then.
            bool made = false;
            const TestSupport::TFaultScope scope(-1, 0, [&](Platform::TFaultPoint point) {
                if (point == Platform::TFaultPoint::Flush && !made)
                    change.make();
                made = made || point == Platform::TFaultPoint::Flush;
            });
            result = Save();
        }
        EXPECT_EQ(result, TSaveResult::SavedFolderChanged);
        EXPECT_EQ(EntriesOf(book), packed);
        EXPECT_NE(TestSupport::ReadTree(work.Path()), before);
        // Put back for the next change, and saved as it was packed.
        TestSupport::RemoveTree(work / "OEBPS/ch3.xhtml");
        TestSupport::WriteFile(work / "OEBPS/ch1.xhtml", "<p>edited</p>");
        TestSupport::WriteFile(work / "OEBPS/ch2.xhtml", "<p>two</p>");
        ASSERT_EQ(Save(), TSaveResult::Saved);
    }
    EXPECT_EQ(asked, 0);
}

TEST(SaveMessages, TheQuestionAndTheNoteAfterAChangedFolder)
{
    // Paths as the system writes them ("\\" on Windows).
    const std::string book = Platform::QuotedPath("/books/a.epub");
    EXPECT_EQ(BookChangedQuestion("/books/a.epub"),
              "The book " + book + " was changed by another program after it was opened. Replace it with your edits?");
    EXPECT_EQ(FolderChangedMessage("/books/a.epub"),
              "The book " + book +
                  " was saved, but files changed while it was being saved. Save again to include them.");
    EXPECT_EQ(FailedSaveMessage("/books/a.epub", BookMovedReason, false, "/docs/a.epub/"),
              "Cannot save " + book +
                  ": the book's file was moved or replaced by a link since it was opened. The book file is unchanged; "
                  "your edits are still in " +
                  Platform::QuotedPath("/docs/a.epub/") + ".");
}

}  // namespace
