// What the checks make the window say: the question before a save of a
// folder that readers would reject, and the notice after the open of a
// badly packed book.
#include "save_close_fixture.h"

#include "app/core/book_checks.h"
#include "support/zipbuilder.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace FormTest;
using TestSupport::WriteFile;

namespace {

struct TBrokenEdit {
    const char* what;
    const char* file;
    const char* content;
    const char* problemFile;  // the file of the one problem listed
    const char* problemCode;  // its code
};

void PrintTo(const TBrokenEdit& edit, std::ostream* out)
{
    *out << edit.what;
}

class TSaveQuestionTest : public TSaveCloseTest, public ::testing::WithParamInterface<TBrokenEdit> {
protected:
    // A form on the small book, with the broken edit made and seen.
    void OpenAndBreak()
    {
        TSaveCloseTest::OpenAndEdit(true);
        WriteFile(Work + GetParam().file, GetParam().content);
        Send(TFormEvent::Tick);
    }

    // The one box shown: the checks' question, listing the edit's problem.
    void ExpectTheQuestion()
    {
        ASSERT_EQ(view().Boxes.size(), 1u);
        const TShownBox& box = view().Boxes[0];
        EXPECT_EQ(box.icon, TBoxIcon::Warning);
        EXPECT_EQ(box.title, "Confirm");
        EXPECT_EQ(box.buttons, TBoxButtons::YesNo);
        EXPECT_EQ(box.defaultAnswer, TBoxAnswer::No);
        // One line for the problem; where a parser places a fault is its own affair.
        const std::string head =
            std::string("The book has problems that EPUB readers may reject:\n") + GetParam().problemFile;
        const std::string tail = std::string(" (") + GetParam().problemCode + ")\nSave anyway?";
        EXPECT_EQ(box.text.substr(0, head.size()), head) << box.text;
        ASSERT_GE(box.text.size(), tail.size());
        EXPECT_EQ(box.text.substr(box.text.size() - tail.size()), tail) << box.text;
        EXPECT_EQ(std::count(box.text.begin(), box.text.end(), '\n'), 2) << box.text;
    }
};

// No keeps the window, the edits and the old book; Save stays on.
TEST_P(TSaveQuestionTest, NoKeepsEverything)
{
    OpenAndBreak();
    const TTree edited = FilesIn(Work);
    view().AnswerBox(TBoxAnswer::No);
    Send(TFormEvent::SaveClicked);
    ExpectTheQuestion();
    EXPECT_EQ(ReadFile(Book), Original);
    EXPECT_EQ(TestSupport::TreeNames(Books()), std::vector<std::string>{"book.epub"}) << "no new book left beside it";
    EXPECT_EQ(FilesIn(Work), edited);
    EXPECT_FALSE(view().Closed);
    EXPECT_TRUE(Form->IsModified());
    EXPECT_TRUE(SaveEnabled());
    EXPECT_EQ(view().BusyChanges, (std::vector<bool>{true, false, true, false}));
}

// Yes saves what the folder holds, as a save without problems does.
TEST_P(TSaveQuestionTest, YesSavesAsIs)
{
    OpenAndBreak();
    view().AnswerBox(TBoxAnswer::Yes);
    Send(TFormEvent::SaveClicked);
    ExpectTheQuestion();
    TTree saved = SavedSmallBook();
    saved[GetParam().file] = GetParam().content;
    EXPECT_EQ(Unpacked(Book), saved);
    ExpectClosedAndWiped();
}

INSTANTIATE_TEST_SUITE_P(
    Edits, TSaveQuestionTest,
    ::testing::Values(
        TBrokenEdit{"TagLeftOpen", "OEBPS/chapter1.xhtml", "<html>\n<p>one</html>", "OEBPS/chapter1.xhtml, line 2",
                    "RSC-016"},
        TBrokenEdit{"RootfileRenamed", "META-INF/container.xml",
                    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                    "<rootfile full-path=\"OEBPS/book.opf\" media-type=\"application/oebps-package+xml\"/>"
                    "</rootfiles></container>",
                    "META-INF/container.xml: the rootfile \"OEBPS/book.opf\" is not in the book", "OPF-002"}),
    [](const ::testing::TestParamInfo<TBrokenEdit>& info) { return std::string(info.param.what); });

// Only the files added or changed since the open have their XML read, and
// warnings alone never ask: a page broken from the start and an added file
// that only warns let the save go ahead unasked.
TEST_F(TSaveCloseTest, OnlyNewErrorsInChangedFilesAsk)
{
    TBookFiles files = SmallBook;
    files.emplace_back("OEBPS/old.xhtml", "<html><p>broken before the open</html>");
    TFormTest::OpenAndEdit(files, Chapter, Edited, true);
    WriteFile(Work + "OEBPS/my notes.css", "p {}");  // a space, and not in the manifest: warnings
    Send(TFormEvent::SaveClicked);
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_TRUE(view().Closed);
}

// The question lists ten errors at most, errors only.
TEST(SaveProblemsQuestion, ListsTenErrorsThenCountsTheRest)
{
    TProblems problems;
    for (int index = 1; index <= 12; ++index)
        problems.push_back({TProblemLevel::Error, "p" + std::to_string(index) + ".xhtml", index, 1, "bad (RSC-016)"});
    problems.insert(problems.begin() + 3, {TProblemLevel::Warning, "a b.css", 0, 0, "a space (PKG-010)"});
    std::string expected = "The book has problems that EPUB readers may reject:\n";
    for (int index = 1; index <= 10; ++index)
        expected +=
            "p" + std::to_string(index) + ".xhtml, line " + std::to_string(index) + ", column 1: bad (RSC-016)\n";
    EXPECT_EQ(SaveProblemsQuestion(problems), expected + "and 2 more\nSave anyway?");
}

struct TBadPacking {
    const char* what;
    std::function<void(TestSupport::TZipBuilder&)> build;  // the book's entries
    const char* problem;                                   // what the box lists
};

void PrintTo(const TBadPacking& packing, std::ostream* out)
{
    *out << packing.what;
}

void AddSmallBook(TestSupport::TZipBuilder& zip)
{
    for (const auto& [name, content] : SmallBook)
        zip.Deflated(name, content);
}

class TBadPackingTest : public TSaveCloseTest, public ::testing::WithParamInterface<TBadPacking> {};

// A badly packed book opens, the "Information" box says what is wrong, and
// the book counts as changed: one save packs it right.
TEST_P(TBadPackingTest, OpensWithANoticeAndOneSaveMendsIt)
{
    TestSupport::TZipBuilder zip;
    GetParam().build(zip);
    Book = Books() + "book.epub";
    WriteFile(Book, zip.Build());
    view().AnswerBox(TBoxAnswer::Ok);
    OpenForm({Book});
    ASSERT_EQ(view().Boxes.size(), 1u);
    const TShownBox& box = view().Boxes[0];
    EXPECT_EQ(box.icon, TBoxIcon::Information);
    EXPECT_EQ(box.title, "Information");
    EXPECT_EQ(box.buttons, TBoxButtons::Ok);
    EXPECT_EQ(box.text, std::string("The book \"book.epub\" is packed in a way that EPUB readers may reject:\n") +
                            GetParam().problem + "\nSaving it repacks it correctly.");
    EXPECT_TRUE(Form->IsModified());
    EXPECT_TRUE(SaveEnabled());
    EXPECT_EQ(CancelCaption(), "Cancel Changes");

    Send(TFormEvent::SaveClicked);
    EXPECT_EQ(view().Boxes.size(), 1u);
    EXPECT_TRUE(view().Closed);
    ExpectMimeTypeFirst(Book);
    TTree files(SmallBook.begin(), SmallBook.end());
    files["mimetype"] = "application/epub+zip";
    EXPECT_EQ(Unpacked(Book), files);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TBadPackingTest,
    ::testing::Values(
        TBadPacking{"Compressed",
                    [](TestSupport::TZipBuilder& zip) {
                        zip.Deflated("mimetype", "application/epub+zip");
                        AddSmallBook(zip);
                    },
                    "mimetype: the entry is compressed; readers need it stored (PKG-007)"},
        TBadPacking{"NotFirst",
                    [](TestSupport::TZipBuilder& zip) {
                        AddSmallBook(zip);
                        zip.Stored("mimetype", "application/epub+zip");
                    },
                    "mimetype: the entry is not the first of the book (PKG-006)"},
        TBadPacking{"ExtraField",
                    [](TestSupport::TZipBuilder& zip) {
                        zip.Stored("mimetype", "application/epub+zip").localExtra = std::string("\x55\x54\0\0", 4);
                        AddSmallBook(zip);
                    },
                    "mimetype: the entry has an extra field of 4 bytes, which readers do not allow on it (PKG-005)"}),
    [](const ::testing::TestParamInfo<TBadPacking>& info) { return std::string(info.param.what); });

// Faults that readers take in their stride (a folder's own entry, a data
// descriptor) open without a word.
TEST_F(TSaveCloseTest, APackingThatOnlyWarnsOpensWithoutAWord)
{
    TestSupport::TZipBuilder zip;
    zip.Stored("mimetype", "application/epub+zip");
    zip.Stored("OEBPS/", "");
    for (const auto& [name, content] : SmallBook)
        zip.Deflated(name, content).dataDescriptor = true;
    Book = Books() + "book.epub";
    WriteFile(Book, zip.Build());
    OpenForm({Book});
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_FALSE(Form->IsModified());
}

}  // namespace
