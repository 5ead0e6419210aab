// Saving into the book that was opened: the file its path led to then, and
// nothing else; a book changed meanwhile only with the user's word; our own
// saves never count as changes; a work folder that changes during the save.
#include "app/core/save_epub.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/faults.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "zip/files.h"
#include "zip/unzip.h"

namespace {

using TTree = std::map<std::string, std::string>;

constexpr char kOldBook[] = "the old book";
constexpr char kVictim[] = "someone else's file";
constexpr char kNewBook[] = "<the new book>";
constexpr char kTempSuffix[] = ".quorl_epub-XXXXXX";

// The files of a book, unpacked.
TTree EntriesOf(const std::string& book)
{
    TestSupport::TTempDir out;
    const Platform::TFile file = Platform::OpenForReading(book);
    EXPECT_TRUE(UnzipToFolder(file, out / "book/")) << book;
    return TestSupport::ReadTree(out / "book/");
}

class SaveEpubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TMPDIR", temp.Path().c_str(), 1);
        ASSERT_TRUE(Platform::MakeFolder(shelf / "books"));
        TestSupport::WriteFile(book, kOldBook);
        TestSupport::WriteFile(shelf / "victim.epub", kVictim);
        ForceFolders(work / "OEBPS/");
        TestSupport::WriteFile(work / "OEBPS/ch1.xhtml", "<p>edited</p>");
        const Platform::TFile file = Platform::OpenBook(book);
        ASSERT_TRUE(opened.Take(book, file));
    }

    // Saves; the question is answered with `answer` and counted in `asked`.
    TSaveResult Save(bool answer = false)
    {
        reason.clear();
        return SaveEpub(work.Path(), opened, [this, answer] { return ++asked, answer; }, reason, replaced);
    }

    // The shelf, each archive our save wrote shown as kNewBook, and each
    // temporary file of a save by the name it stands in for + kTempSuffix.
    TTree Shelf() const
    {
        TTree tree;
        for (const auto& [name, content] : TestSupport::ReadTree(shelf.Path())) {
            const std::size_t temp = name.find(".quorl_epub-");
            const std::string shown = temp == std::string::npos ? name : name.substr(0, temp) + kTempSuffix;
            tree[shown] = content.compare(0, 4, "PK\x03\x04") == 0 ? kNewBook : content;
        }
        return tree;
    }

    // The book holds the work folder's files as they are now.
    void ExpectTheWorkFolderSaved() const
    {
        TTree expected = TestSupport::ReadTree(work.Path());
        expected["mimetype"] = "application/epub+zip";
        EXPECT_EQ(EntriesOf(book), expected);
    }

    TestSupport::TTempDir temp, work, shelf;
    const std::string book = shelf / "books/book.epub";
    TOpenedFile opened;
    std::string reason;
    bool replaced = false;
    int asked = 0;
};

struct TCase {
    const char* what;
    // What happens to the book's path: `shelf` is the folder of books/.
    std::function<void(const std::string& shelf)> change;
    bool answer;  // to the question, if it comes
    TSaveResult result;
    bool asks;
    TTree shelf;  // afterwards
    // A temporary file that a change while packing leaves, where the save
    // can no longer reach it by its name: the next save of that book there
    // removes it.
    std::string leftWhilePacking;
};

void PrintTo(const TCase& c, std::ostream* out)
{
    *out << c.what;
}

void RewriteTheBook(const std::string& shelf)
{
    TestSupport::WriteFile(shelf + "books/book.epub", "rewritten by another program");
}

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
    ASSERT_EQ(symlink("other", (shelf + "books").c_str()), 0);
}

void MoveTheBookAway(const std::string& shelf)
{
    ASSERT_EQ(rename((shelf + "books/book.epub").c_str(), (shelf + "moved.epub").c_str()), 0);
}

const TCase kCases[] = {
    {"unchanged", nullptr, false, TSaveResult::Saved, false,
     {{"books/", ""}, {"books/book.epub", kNewBook}, {"victim.epub", kVictim}},
     ""},
    {"rewritten_and_kept", RewriteTheBook, false, TSaveResult::Declined, true,
     {{"books/", ""}, {"books/book.epub", "rewritten by another program"}, {"victim.epub", kVictim}},
     ""},
    {"rewritten_and_replaced", RewriteTheBook, true, TSaveResult::Saved, true,
     {{"books/", ""}, {"books/book.epub", kNewBook}, {"victim.epub", kVictim}},
     ""},
    {"a_link_swapped_in", SwapALinkIn, true, TSaveResult::Failed, false,
     {{"books/", ""}, {"books/book.epub@", ""}, {"books/book.epub.moved", kOldBook}, {"victim.epub", kVictim}},
     ""},
    {"the_folder_swapped_for_a_link", SwapTheFolderForALink, true, TSaveResult::Failed, false,
     {{"books@", ""},
      {"moved/", ""},
      {"moved/book.epub", kOldBook},
      {"other/", ""},
      {"other/book.epub", kVictim},
      {"victim.epub", kVictim}},
     std::string("moved/book.epub") + kTempSuffix},
    {"moved_away", MoveTheBookAway, true, TSaveResult::Failed, false,
     {{"books/", ""}, {"moved.epub", kOldBook}, {"victim.epub", kVictim}},
     ""},
};

// The path is looked at before the packing and again just before the
// rename: a change before the save and one while it packs end alike.
class SaveEpubCases : public SaveEpubTest, public ::testing::WithParamInterface<std::tuple<TCase, bool>> { };

TEST_P(SaveEpubCases, ReplacesTheOpenedFileOnly)
{
    const auto& [c, whilePacking] = GetParam();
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
                         [](const ::testing::TestParamInfo<std::tuple<TCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) ? "_while_packing" : "_before");
                         });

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
        {"a file removed", [&] { ASSERT_EQ(unlink((work / "OEBPS/ch2.xhtml").c_str()), 0); }},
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
    EXPECT_EQ(BookChangedQuestion("/books/a.epub"),
              "The book \"/books/a.epub\" was changed by another program after it was opened. Replace it with your "
              "edits?");
    EXPECT_EQ(FolderChangedMessage("/books/a.epub"),
              "The book \"/books/a.epub\" was saved, but files changed while it was being saved. Save again to "
              "include them.");
    EXPECT_EQ(FailedSaveMessage("/books/a.epub", BookMovedReason, false, "/docs/a.epub/"),
              "Cannot save \"/books/a.epub\": the book's file was moved or replaced by a link since it was opened. "
              "The book file is unchanged; your edits are still in \"/docs/a.epub/\".");
}

}  // namespace
