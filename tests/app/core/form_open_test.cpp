// Opening the book in the form: command line, "Open EPUB", every refusal,
// an error raised while unpacking, and the exit status each leaves.
#include "form_fixture.h"

#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"

using namespace FormTest;
using TestSupport::TreeNames;

TEST_F(TFormTest, OneArgumentOpensTheBookWithoutADialog)
{
    const std::string book = MakeBook("book.epub", SmallBook);
    TMainForm& form = OpenForm({book});
    EXPECT_TRUE(view().Dialogs.empty());
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_EQ(view().Caption, "Quorl EPUB - book.epub");
    EXPECT_EQ(form.GetEpubFileName(), book);
    EXPECT_EQ(form.GetWorkFolder(), Docs() + "book.epub/");
    EXPECT_EQ(view().ItemTexts(),
              (std::vector<std::string>{"META-INF/container.xml", "OEBPS/chapter1.xhtml", "OEBPS/content.opf"}));
    EXPECT_FALSE(Platform::StatEntry(form.GetWorkFolder() + "mimetype").found);
    EXPECT_FALSE(form.IsModified());
    EXPECT_FALSE(view().Hidden);
    EXPECT_EQ(form.GetFileTimes().size(), 3u);
    UserCloses();
    EXPECT_TRUE(view().Closed);
    EXPECT_EQ(form.ExitStatus(), 0);
}

// No argument, or two and more, ask with "Open EPUB".
TEST_F(TFormTest, OtherArgumentCountsAskWithTheOpenDialog)
{
    const std::string book = MakeBook("chosen.epub", SmallBook);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"one.epub", "two.epub"}}) {
        SCOPED_TRACE(arguments.size());
        NewWindow();
        view().ChooseFile(book);
        TMainForm& form = OpenForm(arguments);
        ASSERT_EQ(view().Dialogs.size(), 1u);
        const TFileDialogRequest& dialog = view().Dialogs[0];
        EXPECT_EQ(dialog.title, "Open EPUB");
        EXPECT_EQ(dialog.filterName, "EPUB files");
        EXPECT_EQ(dialog.pattern, "*.epub");
        EXPECT_TRUE(dialog.mustExist);
        EXPECT_EQ(view().Caption, "Quorl EPUB - chosen.epub");
        EXPECT_EQ(form.GetEpubFileName(), book);
        EXPECT_EQ(view().Items.size(), SmallBook.size());
        UserCloses();  // wipes the work folder, so the next open gets the same name
        EXPECT_EQ(form.ExitStatus(), 0);
    }
}

TEST_F(TFormTest, CancellingTheOpenDialogClosesTheWindowAndMakesNothing)
{
    view().CancelDialog();
    TMainForm& form = OpenForm({});
    EXPECT_TRUE(view().Closed);
    EXPECT_TRUE(view().Hidden);
    EXPECT_TRUE(view().TimerStopped);
    EXPECT_TRUE(form.GetEpubFileName().empty());
    EXPECT_TRUE(form.GetWorkFolder().empty());
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_EQ(TreeNames(Docs()), std::vector<std::string>{});
    EXPECT_EQ(form.ExitStatus(), 0);
}

// A book chosen in "Open EPUB" and then refused is a book named but not
// opened: the window closes and the exit status is 1.
TEST_F(TFormTest, ABookChosenInTheDialogAndRefusedEndsWithStatusOne)
{
    TestSupport::TZipBuilder builder;
    builder.Deflated("OEBPS/chapter1.xhtml", "<html/>");
    const std::string book = Books() + "plain.epub";
    TestSupport::WriteFile(book, builder.Build());
    view().ChooseFile(book);
    view().AnswerBox(TBoxAnswer::Ok);
    TMainForm& form = OpenForm({});
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].text, "\"plain.epub\" does not have a proper MIME type.");
    EXPECT_TRUE(view().Closed);
    EXPECT_EQ(TreeNames(Docs()), std::vector<std::string>{});
    EXPECT_EQ(form.ExitStatus(), 1);
}

// An error raised while unpacking shows in the general error box; the window
// stays open with its caption and an empty list, ticks do nothing, and the
// exit status is 1.
TEST_F(TFormTest, AnErrorRaisedWhileUnpackingLeavesTheWindowOpenAndEmpty)
{
    const std::string book = MakeBook("book.epub", {{"a", "a file"}, {"a/b", "below a file"}});
    view().AnswerBox(TBoxAnswer::Ok);
    TMainForm& form = OpenForm({book});
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].title, "Error");
    EXPECT_EQ(view().Boxes[0].icon, TBoxIcon::Error);
    EXPECT_EQ(view().Boxes[0].buttons, TBoxButtons::Ok);
    const std::string work = form.GetWorkFolder();
    EXPECT_EQ(view().Boxes[0].text, "Cannot create file " + Platform::PathForOutside(work + "a/b") + ".");
    EXPECT_FALSE(view().Closed);
    EXPECT_EQ(view().Caption, "Quorl EPUB");
    EXPECT_TRUE(view().Items.empty());
    EXPECT_EQ(form.GetFileList(), nullptr);
    Send(TFormEvent::Tick);
    EXPECT_FALSE(SaveEnabled());
    UserCloses();
    EXPECT_TRUE(view().Closed);
    EXPECT_FALSE(Platform::StatEntry(work).found);
    EXPECT_EQ(form.ExitStatus(), 1);
}

// Before a book is open (the form made, its window not shown yet), ticks
// change nothing.
TEST_F(TFormTest, TicksBeforeABookIsOpenChangeNothing)
{
    Form = std::make_unique<TMainForm>(view(), std::vector<std::string>{});
    view().Attach(*Form);
    EXPECT_EQ(view().Caption, "Quorl EPUB");
    Send(TFormEvent::Tick);
    Send(TFormEvent::Tick);
    EXPECT_FALSE(SaveEnabled());
    EXPECT_EQ(CancelCaption(), "Close");
    EXPECT_FALSE(Form->IsModified());
    EXPECT_EQ(Form->GetFileList(), nullptr);
    EXPECT_TRUE(view().Boxes.empty());
}
