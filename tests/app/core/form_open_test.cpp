// Opening the book in the form: command line, "Open EPUB", every refusal,
// an error raised while unpacking, and the exit status each leaves.
#include "form_fixture.h"

#include "support/access.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"

#include <filesystem>
#include <functional>
#include <optional>

#include <sys/stat.h>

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
    EXPECT_EQ(view().ItemTexts(), (std::vector<std::string>{"META-INF/container.xml", "OEBPS/chapter1.xhtml"}));
    EXPECT_FALSE(Platform::StatEntry(form.GetWorkFolder() + "mimetype").found);
    EXPECT_FALSE(form.IsModified());
    EXPECT_FALSE(view().Hidden);
    EXPECT_EQ(form.GetFileTimes().size(), 2u);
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
        EXPECT_EQ(view().Items.size(), 2u);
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

// The dialog's check refuses a file the open could not write, naming it;
// the next choice is taken.
TEST_F(TFormTest, TheOpenDialogRefusesAFileItCannotOpenForWriting)
{
    const std::string fifo = Books() + "pipe.epub";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string book = MakeBook("book.epub", SmallBook);
    view().ChooseFile(fifo);
    view().ChooseFile(book);
    TMainForm& form = OpenForm({});
    EXPECT_EQ(view().Refusals, std::vector<std::string>{fifo + "\nThis file is read-only or cannot be opened for "
                                                               "writing.\nTry again with another file."});
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_EQ(form.GetEpubFileName(), book);
    EXPECT_EQ(view().Caption, "Quorl EPUB - book.epub");
}

// Each refused book: its message in the "Error" box, then the window
// closes, no work folder is left, and the exit status is 1. Only a book
// that another program holds is said to be in use; every other open that
// fails says why in the system's words.
TEST_F(TFormTest, ARefusedBookShowsItsMessageAndClosesTheWindow)
{
    // How the book is reached while the form opens it.
    enum class TReach { AsIs, HeldByAnotherProgram, AsNobody };
    struct TCase {
        const char* what;
        std::function<std::string()> make;
        std::function<std::string(const std::string&)> message;
        TReach reach = TReach::AsIs;
    };
    const auto becauseOf = [](const char* reason) {
        return [reason](const std::string& path) { return "Cannot open file \"" + path + "\": " + reason + "."; };
    };
    // Nobody may pass through the test's folders, and may read the book but not write it.
    ASSERT_EQ(chmod(root_.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Books().c_str(), 0755), 0);
    const TCase cases[] = {
        {"missing file", [this] { return Books() + "missing.epub"; }, becauseOf("No such file or directory")},
        {"folder",
         [this] {
             std::filesystem::create_directory(Books() + "folder.epub");
             return Books() + "folder.epub";
         },
         becauseOf("Is a directory")},
        {"read-only file",
         [this] {
             const std::string book = MakeBook("read-only.epub", SmallBook);
             EXPECT_EQ(chmod(book.c_str(), 0444), 0);
             return book;
         },
         becauseOf("Permission denied"), TReach::AsNobody},
        {"held by another program", [this] { return MakeBook("held.epub", SmallBook); },
         [](const std::string& path) {
             return "Cannot open file \"" + path + "\". It might be in use by another application.";
         },
         TReach::HeldByAnotherProgram},
        {"empty file",
         [this] {
             TestSupport::WriteFile(Books() + "empty.epub", "");
             return Books() + "empty.epub";
         },
         [](const std::string& path) { return "Cannot retrieve files from \"" + path + "\"."; }},
        {"no mimetype",
         [this] {
             TestSupport::TZipBuilder builder;
             builder.Deflated("OEBPS/chapter1.xhtml", "<html/>");
             TestSupport::WriteFile(Books() + "plain.epub", builder.Build());
             return Books() + "plain.epub";
         },
         [](const std::string&) { return std::string("\"plain.epub\" does not have a proper MIME type."); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        NewWindow();
        const std::string path = c.make();
        view().AnswerBox(TBoxAnswer::Ok);
        std::optional<TestSupport::TLeaseHolder> lease;
        if (c.reach == TReach::HeldByAnotherProgram)
            lease.emplace(path);
        std::optional<TestSupport::TAccessAsNobody> nobody;
        if (c.reach == TReach::AsNobody)
            nobody.emplace();
        TMainForm& form = OpenForm({path});
        nobody.reset();
        lease.reset();
        ASSERT_EQ(view().Boxes.size(), 1u);
        EXPECT_EQ(view().Boxes[0].title, "Error");
        EXPECT_EQ(view().Boxes[0].icon, TBoxIcon::Error);
        EXPECT_EQ(view().Boxes[0].buttons, TBoxButtons::Ok);
        EXPECT_EQ(view().Boxes[0].text, c.message(path));
        EXPECT_TRUE(view().Closed);
        EXPECT_TRUE(form.GetEpubFileName().empty());
        EXPECT_EQ(form.GetFileList(), nullptr);
        EXPECT_EQ(TreeNames(Docs()), std::vector<std::string>{});
        EXPECT_EQ(form.ExitStatus(), 1);
    }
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
    EXPECT_EQ(view().Boxes[0].title, "quorl_epub");
    EXPECT_EQ(view().Boxes[0].icon, TBoxIcon::Error);
    EXPECT_EQ(view().Boxes[0].buttons, TBoxButtons::Ok);
    const std::string work = form.GetWorkFolder();
    EXPECT_EQ(view().Boxes[0].text, "Cannot create file " + work + "a/b.");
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
    form_ = std::make_unique<TMainForm>(view(), std::vector<std::string>{});
    view().Attach(*form_);
    EXPECT_EQ(view().Caption, "Quorl EPUB");
    Send(TFormEvent::Tick);
    Send(TFormEvent::Tick);
    EXPECT_FALSE(SaveEnabled());
    EXPECT_EQ(CancelCaption(), "Close");
    EXPECT_FALSE(form_->IsModified());
    EXPECT_EQ(form_->GetFileList(), nullptr);
    EXPECT_TRUE(view().Boxes.empty());
}
