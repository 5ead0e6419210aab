// Events that arrive while a handler's box or dialog is up, as a face's modal
// loop delivers them: ticks, the end of the session, a close from outside.
#include "form_fixture.h"

#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"

using namespace FormTest;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

const TBookFiles PictureAndChapter = {
    {"Images/cover.jpg", "JPEG"},
    {"Text/chapter1.xhtml", "<html>one</html>"},
};
const char Chapter[] = "Text/chapter1.xhtml";
const char Edited[] = "<html>one, edited</html>";

}  // namespace

// A tick behind "Confirm" refills the list and puts the buttons in step
// with its selection; Cancel then keeps the window as the tick left it.
TEST_F(TFormTest, ATickWhileConfirmIsUpUpdatesTheButtonsBehindIt)
{
    TMainForm& form = OpenAndEdit(PictureAndChapter, Chapter, Edited, true);
    view().UserSelects(1);
    ASSERT_TRUE(EditEnabled());
    view().UserSelects(0);  // the picture
    ASSERT_FALSE(EditEnabled());
    view().AnswerBox(TBoxAnswer::Cancel, [&] {
        WriteFile(Work + "Images/a.css", "p {}");  // sorts first, and is editable
        Send(TFormEvent::Tick);
        EXPECT_EQ(view().ItemTexts(), (std::vector<std::string>{"Images/a.css", "Images/cover.jpg", Chapter}));
        EXPECT_EQ(view().Selected, 0);
        EXPECT_TRUE(EditEnabled());
        EXPECT_TRUE(SaveEnabled());
    });
    UserCloses();
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].title, "Confirm");
    EXPECT_FALSE(view().Closed);
    EXPECT_FALSE(form.IsClosed());
    EXPECT_EQ(form.GetFileList()->size(), 3u);
    EXPECT_TRUE(EditEnabled());
    EXPECT_EQ(CancelCaption(), "Cancel Changes");
}

// The end of the session behind "Confirm" answers it as Esc would: nothing
// is saved, the window closes once, and the unsaved edits stay in the work
// folder, whose path goes to stderr once.
TEST_F(TFormTest, TheEndOfTheSessionWhileConfirmIsUpClosesAndKeepsTheEdits)
{
    TMainForm& form = OpenAndEdit(PictureAndChapter, Chapter, Edited, true);
    const auto workTree = TestSupport::ReadTree(Work);
    view().AnswerBox(TBoxAnswer::Yes, [&] {
        Send(TFormEvent::SessionEnding);
        EXPECT_FALSE(form.IsClosed()) << "closed under the question's feet";
    });
    ::testing::internal::CaptureStderr();
    UserCloses();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(view().AllAnswered());
    EXPECT_EQ(view().Boxes.size(), 1u);
    EXPECT_TRUE(view().Closed);
    EXPECT_TRUE(form.IsClosed());
    EXPECT_TRUE(view().Hidden);
    EXPECT_EQ(ReadFile(Book), Original);
    EXPECT_EQ(TestSupport::ReadTree(Work), workTree);
    EXPECT_EQ(printed, "The changes to " + Platform::QuotedPath(Book) + " were not saved; they are kept in " +
                           Platform::QuotedPath(Work) + ".\n");
}

// The end of the session while a refused book's error box is up, the open
// still holding the book: the window closes only after the box, and the work
// folder the open had named (the book is refused before anything is written
// into it) is wiped.
TEST_F(TFormTest, TheEndOfTheSessionWhileTheOpensErrorBoxIsUpClosesAfterTheOpen)
{
    TestSupport::TZipBuilder builder;
    builder.Deflated("OEBPS/chapter1.xhtml", "<html/>");
    const std::string book = Books() + "plain.epub";
    WriteFile(book, builder.Build());
    view().AnswerBox(TBoxAnswer::Ok, [&] {
        Send(TFormEvent::SessionEnding);
        EXPECT_FALSE(view().Closed);
        EXPECT_FALSE(view().Hidden);
        EXPECT_EQ(TestSupport::TreeNames(Docs()), std::vector<std::string>{"plain.epub/"});
    });
    ::testing::internal::CaptureStderr();
    TMainForm& form = OpenForm({book});
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].text, "\"plain.epub\" does not have a proper MIME type.");
    EXPECT_TRUE(view().Closed);
    EXPECT_TRUE(form.IsClosed());
    EXPECT_EQ(view().CloseRequests, 1);
    EXPECT_EQ(TestSupport::TreeNames(Docs()), std::vector<std::string>{});
    EXPECT_EQ(printed, "");
    EXPECT_EQ(form.ExitStatus(), 1);
}

// A close asked for from outside while the preview's box is up waits until
// the preview has returned, then closes as any close does.
TEST_F(TFormTest, ACloseFromOutsideWhileAHandlersBoxIsUpWaitsForTheHandler)
{
    TMainForm& form = OpenForm({MakeBook("book.epub", SmallStyledBook)});
    const std::string work = form.GetWorkFolder();
    view().AnswerBox(TBoxAnswer::Ok, [&] {
        UserCloses();
        EXPECT_FALSE(view().Closed);
        EXPECT_FALSE(form.IsClosed());
        EXPECT_TRUE(Platform::StatEntry(work).found);
    });
    Send(TFormEvent::PreviewClicked);
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].title, "Information");
    EXPECT_TRUE(view().Closed);
    EXPECT_TRUE(form.IsClosed());
    EXPECT_FALSE(Platform::StatEntry(work).found);
}

// A tick while "Open EPUB" is up finds no book yet and does nothing.
TEST_F(TFormTest, ATickWhileOpenEpubIsUpDoesNothing)
{
    const std::string book = MakeBook("book.epub", SmallStyledBook);
    view().ChooseFile(book, [&] {
        Send(TFormEvent::Tick);
        EXPECT_TRUE(view().Items.empty());
        EXPECT_FALSE(SaveEnabled());
        EXPECT_EQ(CancelCaption(), "Close");
        EXPECT_EQ(TestSupport::TreeNames(Docs()), std::vector<std::string>{});
    });
    TMainForm& form = OpenForm({});
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_FALSE(form.IsModified());
    EXPECT_EQ(view().ItemTexts().size(), SmallStyledBook.size());
    EXPECT_EQ(view().Caption, "Quorl EPUB - book.epub");
}
