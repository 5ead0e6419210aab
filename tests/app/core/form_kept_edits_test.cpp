// The open of a book whose last window ended without saving its edits: the
// question, and what Yes, No and Cancel do.
#include "save_close_fixture.h"

#include <ctime>

#include "app/core/kept_edits.h"
#include "app/core/open_epub.h"
#include "support/filetime.h"
#include "support/tempdir.h"
#include "zip/files.h"

using namespace FormTest;
using TestSupport::WriteFile;

namespace {

struct TAnswerCase {
    const char* what;
    TBoxAnswer answer;
};

class TKeptEditsTest : public TSaveCloseTest, public ::testing::WithParamInterface<TAnswerCase> {
protected:
    // What a window killed after an edit leaves: the book unpacked into its
    // work folder, the chapter edited, the record whose lock went with it.
    std::string LeaveEditedFolder()
    {
        if (Book.empty()) {
            Book = MakeBook("book.epub", SmallBook);
            Original = ReadFile(Book);
        }
        std::string folder = UniqueWorkFolder("book.epub").Path();
        const Platform::TFile book = Platform::OpenBook(Book);
        EXPECT_EQ(UnpackBook(book, folder).Result, TUnpackResult::Unpacked);
        WriteFile(folder + Chapter, Edited);
        TOpenedFile opened;
        EXPECT_TRUE(opened.Take(Book, book));
        TWindowRecord record;
        record.Book = opened.FinalPath();
        record.BookIdentity = opened.FileIdentity();
        record.WorkFolder = folder;
        const Platform::TFileIdentity id = Platform::IdentityOfEntry(folder.substr(0, folder.size() - 1));
        record.FolderDevice = id.device;
        record.FolderFile = id.file;
        record.OpenTime = static_cast<std::int64_t>(std::time(nullptr)) - 60;
        TWindowRecordFile window;
        EXPECT_TRUE(window.Write(record));
        return folder;
    }
};

TEST_P(TKeptEditsTest, TheOpenAsksAndDoesWhatTheAnswerSays)
{
    const std::string kept = LeaveEditedFolder();
    view().AnswerBox(GetParam().answer);
    TMainForm& form = OpenForm({Book});
    ASSERT_EQ(view().Boxes.size(), 1u);
    const TShownBox& question = view().Boxes[0];
    EXPECT_EQ(question.title, "Confirm");
    EXPECT_EQ(question.icon, TBoxIcon::Question);
    EXPECT_EQ(question.buttons, TBoxButtons::YesNoCancel);
    EXPECT_EQ(question.defaultAnswer, TBoxAnswer::Yes);
    const std::string head = "Edits to " + Platform::QuotedPath(Book) + " made on ";
    EXPECT_EQ(question.text.compare(0, head.size(), head), 0) << question.text;
    EXPECT_NE(question.text.find(" were not saved: the program ended before they could be saved. Yes: continue "
                                 "with those edits. No: discard them (they are wiped). Cancel: leave them as they "
                                 "are and open nothing."),
              std::string::npos);

    switch (GetParam().answer) {
    case TBoxAnswer::Yes:
        EXPECT_EQ(form.GetWorkFolder(), kept);
        EXPECT_TRUE(form.IsModified());
        EXPECT_TRUE(SaveEnabled());
        Send(TFormEvent::SaveClicked);
        ASSERT_TRUE(view().Closed);
        ExpectSaved();
        EXPECT_FALSE(Platform::StatEntry(kept).found);
        EXPECT_TRUE(FindKeptFolders().empty());
        break;
    case TBoxAnswer::No:
        EXPECT_FALSE(view().Closed);
        EXPECT_FALSE(form.IsModified());
        EXPECT_EQ(ReadFile(form.GetWorkFolder() + Chapter), "<html>one</html>");
        EXPECT_EQ(ReadFile(Book), Original);
        break;
    default:
        EXPECT_TRUE(view().Closed);
        EXPECT_EQ(form.ExitStatus(), 0);
        EXPECT_EQ(ReadFile(kept + Chapter), Edited);
        EXPECT_EQ(ReadFile(Book), Original);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, TKeptEditsTest,
                         ::testing::Values(TAnswerCase{"Yes", TBoxAnswer::Yes}, TAnswerCase{"No", TBoxAnswer::No},
                                           TAnswerCase{"Cancel", TBoxAnswer::Cancel}),
                         [](const ::testing::TestParamInfo<TAnswerCase>& info) {
                             return std::string(info.param.what);
                         });

// A second window on a book whose first window lives, with edits, asks
// nothing and unpacks a copy of its own.
TEST_F(TSaveCloseTest, ASecondWindowOnABookWhoseFirstLivesAsksNothing)
{
    OpenAndEdit(true);
    const std::string first = Work;
    // The first window stays: its form and view are kept aside.
    const std::unique_ptr<TRecordingView> firstView = std::move(View);
    const std::unique_ptr<TMainForm> firstForm = std::move(Form);
    View = std::make_unique<TRecordingView>();
    TMainForm& second = OpenForm({Book});
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_NE(second.GetWorkFolder(), first);
    EXPECT_EQ(ReadFile(first + Chapter), Edited);
}

// Two windows left edits: No to the first question wipes its folder even
// when the second is answered with Cancel, which keeps the other.
TEST_F(TKeptEditsTest, AFolderAnsweredNoIsWipedWhenTheNextIsCancelled)
{
    const std::string folders[] = {LeaveEditedFolder(), LeaveEditedFolder()};
    view().AnswerBox(TBoxAnswer::No);
    view().AnswerBox(TBoxAnswer::Cancel);
    OpenForm({Book});
    EXPECT_EQ(view().Boxes.size(), 2u);
    EXPECT_TRUE(view().Closed);
    const bool firstKept = Platform::StatEntry(folders[0]).found;
    EXPECT_NE(firstKept, Platform::StatEntry(folders[1]).found);
    EXPECT_EQ(ReadFile(folders[firstKept ? 0 : 1] + Chapter), Edited);
    EXPECT_EQ(FindKeptFolders().size(), 1u);
    EXPECT_EQ(ReadFile(Book), Original);
}

// A folder that its window left as the book holds it goes without a word.
TEST_F(TKeptEditsTest, AnUneditedFolderIsWipedWithoutAQuestion)
{
    const std::string kept = LeaveEditedFolder();
    WriteFile(kept + Chapter, "<html>one</html>");
    TestSupport::SetModificationTime(kept + Chapter, 1000, 0);
    TMainForm& form = OpenForm({Book});
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_FALSE(form.IsModified());
    EXPECT_EQ(ReadFile(form.GetWorkFolder() + Chapter), "<html>one</html>");
    EXPECT_TRUE(FindKeptFolders().empty());
}

}  // namespace
