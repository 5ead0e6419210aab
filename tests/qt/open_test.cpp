// Opening the book from the window: command line, "Open EPUB", every refusal.
#include "window_fixture.h"

#include "support/access.h"
#include "support/tempdir.h"
#include "support/zipbuilder.h"

#include <QListWidget>

#include <filesystem>
#include <optional>

#include <sys/stat.h>

using namespace WindowTest;

namespace {

const TBookFiles SmallBook = {
    {"META-INF/container.xml", "<container/>"},
    {"OEBPS/chapter1.xhtml", "<html>one</html>"},
};

// What Documents holds: nothing is left there by a refused open.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

TEST_F(TWindowTest, OneArgumentOpensTheBookWithoutADialog)
{
    const std::string book = MakeBook("book.epub", SmallBook);
    TMainWindow& form = OpenWindow({book});
    EXPECT_TRUE(answers_.DialogTitles.empty());
    EXPECT_EQ(form.windowTitle(), "Quorl EPUB - book.epub");
    EXPECT_EQ(form.Form().GetEpubFileName(), book);
    EXPECT_EQ(form.Form().GetWorkFolder(), Docs() + "book.epub/");
    EXPECT_EQ(ItemTexts(form), (std::vector<std::string>{"META-INF/container.xml", "OEBPS/chapter1.xhtml"}));
    EXPECT_FALSE(Platform::StatEntry(form.Form().GetWorkFolder() + "mimetype").found);
    EXPECT_FALSE(form.Form().IsModified());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Form().GetFileTimes().size(), 2u);
    form.close();
    EXPECT_EQ(form.Form().ExitStatus(), 0);
}

// No argument, or two and more, ask with "Open EPUB".
TEST_F(TWindowTest, OtherArgumentCountsAskWithTheOpenDialog)
{
    const std::string book = MakeBook("chosen.epub", SmallBook);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"one.epub", "two.epub"}}) {
        SCOPED_TRACE(arguments.size());
        answers_.ChooseFile(book);
        TMainWindow& form = OpenWindow(arguments);
        EXPECT_EQ(answers_.DialogTitles.back(), "Open EPUB");
        EXPECT_EQ(form.windowTitle(), "Quorl EPUB - chosen.epub");
        EXPECT_EQ(form.Form().GetEpubFileName(), book);
        EXPECT_EQ(form.LstBx->count(), 2);
        form.close();  // wipes the work folder, so the next open gets the same name
    }
    EXPECT_EQ(answers_.DialogTitles.size(), 2u);
}

TEST_F(TWindowTest, CancellingTheOpenDialogClosesTheWindowAndMakesNothing)
{
    answers_.CancelDialog();
    TMainWindow& form = OpenWindow({});
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.IsChecking());
    EXPECT_TRUE(form.Form().GetEpubFileName().empty());
    EXPECT_TRUE(form.Form().GetWorkFolder().empty());
    EXPECT_TRUE(answers_.Boxes.empty());
    EXPECT_TRUE(Entries(Docs()).empty());
    EXPECT_EQ(form.Form().ExitStatus(), 0);
}

// The dialog refuses, and stays open on, a file the open could not write.
TEST_F(TWindowTest, TheOpenDialogRefusesAFileItCannotOpenForWriting)
{
    const std::string fifo = Books() + "pipe.epub";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string book = MakeBook("book.epub", SmallBook);
    answers_.ChooseFile(fifo);
    answers_.PressBoxButton();
    answers_.ChooseFile(book);
    TMainWindow& form = OpenWindow({});
    ASSERT_EQ(answers_.Boxes.size(), 1u);
    EXPECT_EQ(answers_.Boxes[0].title, "Open EPUB");
    EXPECT_EQ(answers_.Boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(answers_.Boxes[0].text.startsWith(QString::fromStdString(fifo)));
    EXPECT_EQ(form.Form().GetEpubFileName(), book);
    EXPECT_EQ(form.windowTitle(), "Quorl EPUB - book.epub");
}

// Each refused book: its message in the error box, then the window closes,
// no work folder is left, and the program would end with status 1. Only a
// book that another program holds is said to be in use; every other open
// that fails says why in the system's words.
TEST_F(TWindowTest, ARefusedBookShowsItsMessageAndClosesTheWindow)
{
    // How the book is reached while the window opens it.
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
        const std::string path = c.make();
        answers_.PressBoxButton();
        std::optional<TestSupport::TLeaseHolder> lease;
        if (c.reach == TReach::HeldByAnotherProgram)
            lease.emplace(path);
        std::optional<TestSupport::TAccessAsNobody> nobody;
        if (c.reach == TReach::AsNobody)
            nobody.emplace();
        TMainWindow& form = OpenWindow({path});
        nobody.reset();
        lease.reset();
        ASSERT_EQ(answers_.Boxes.size(), 1u);
        EXPECT_EQ(answers_.Boxes[0].title, "Error");
        EXPECT_EQ(answers_.Boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answers_.Boxes[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(answers_.Boxes[0].text.toStdString(), c.message(path));
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(form.Form().GetEpubFileName().empty());
        EXPECT_EQ(form.Form().GetFileList(), nullptr);
        EXPECT_TRUE(Entries(Docs()).empty());
        EXPECT_EQ(form.Form().ExitStatus(), 1);
        answers_.Boxes.clear();
        form_.reset();
    }
}

// An error raised while unpacking shows in the general error box; the window
// stays open with its caption and an empty list, and ticks do nothing.
TEST_F(TWindowTest, AnErrorRaisedWhileUnpackingLeavesTheWindowOpenAndEmpty)
{
    const std::string book = MakeBook("book.epub", {{"a", "a file"}, {"a/b", "below a file"}});
    answers_.PressBoxButton();
    TMainWindow& form = OpenWindow({book});
    ASSERT_EQ(answers_.Boxes.size(), 1u);
    EXPECT_EQ(answers_.Boxes[0].title, "quorl_epub");
    EXPECT_EQ(answers_.Boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answers_.Boxes[0].buttons, QMessageBox::Ok);
    const std::string work = form.Form().GetWorkFolder();
    EXPECT_EQ(answers_.Boxes[0].text.toStdString(), "Cannot create file " + work + "a/b.");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Quorl EPUB");
    EXPECT_EQ(form.LstBx->count(), 0);
    EXPECT_EQ(form.Form().GetFileList(), nullptr);
    form.Form().Handle(TFormEvent::Tick);
    EXPECT_FALSE(form.SaveBtn->isEnabled());
    form.close();
    EXPECT_FALSE(Platform::StatEntry(work).found);
    EXPECT_EQ(form.Form().ExitStatus(), 1);
}
