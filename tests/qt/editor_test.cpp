// The external editor: starting it, choosing it, and its setting.
#include "window_fixture.h"

#include "support/tempdir.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>

#include <unistd.h>

using namespace WindowTest;

namespace {

const TBookFiles MixedBook = {
    {"META-INF/container.xml", "<container/>"},
    {"OEBPS/a.tar.css", "p {}"},
    {"OEBPS/chapter1.XHTML", "<html>one</html>"},
    {"OEBPS/cover.svg", "<svg/>"},
};
constexpr int CssRow = 1, ChapterRow = 2, SvgRow = 3;

void DoubleClickRow(const TMainWindow& form, int row)
{
    // A double click: a click, then the second press that the system reports as a double click.
    const QPoint point = form.LstBx->visualItemRect(form.LstBx->item(row)).center();
    QTest::mouseClick(form.LstBx->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(form.LstBx->viewport(), Qt::LeftButton, {}, point);
}

}  // namespace

class TEditorTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        editor_ = root_ / "my tools/my editor";
        log_ = root_ / "editor.log";
        MakeRecordingEditor(editor_, log_);
    }

    std::string SettingsFile() const { return Config() + "quorl_epub/quorl_epub_settings.ini"; }

    std::string editor_;
    std::string log_;
};

// The editor gets the full path as its one argument, once per click or
// double click, and never for a file that is not editable.
TEST_F(TEditorTest, StartsTheEditorOncePerClickOnEditableFilesOnly)
{
    WriteEditorSetting(editor_);
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    ASSERT_EQ(form.Form().GetEditorPath(), editor_);
    EXPECT_EQ(form.EditorLabel2->text(), "my editor");
    const std::string work = form.Form().GetWorkFolder();

    form.LstBx->setCurrentRow(SvgRow);
    EXPECT_FALSE(form.EditBtn->isEnabled());
    DoubleClickRow(form, SvgRow);
    form.Form().Handle(TFormEvent::EditClicked);

    form.LstBx->setCurrentRow(ChapterRow);
    ASSERT_TRUE(form.EditBtn->isEnabled());
    QTest::mouseClick(form.EditBtn, Qt::LeftButton);
    QTest::mouseClick(form.EditBtn, Qt::LeftButton);
    DoubleClickRow(form, CssRow);

    ASSERT_TRUE(WaitUntil([&] { return RecordedStarts(log_).size() >= 3; }));
    const std::vector<std::vector<std::string>> expected = {
        {work + "OEBPS/a.tar.css"}, {work + "OEBPS/chapter1.XHTML"}, {work + "OEBPS/chapter1.XHTML"}};
    EXPECT_EQ(RecordedStarts(log_), expected);
}

// Enter and Return on the list do what a double click does: edit the
// selected file when it is editable, and nothing otherwise.
TEST_F(TEditorTest, EnterOnTheListEditsTheSelectedFile)
{
    WriteEditorSetting(editor_);
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.LstBx->setFocus();
    form.LstBx->setCurrentRow(SvgRow);
    QTest::keyClick(form.LstBx, Qt::Key_Return);
    form.LstBx->setCurrentRow(ChapterRow);
    QTest::keyClick(form.LstBx, Qt::Key_Return);
    form.LstBx->setCurrentRow(CssRow);
    QTest::keyClick(form.LstBx, Qt::Key_Enter, Qt::KeypadModifier);

    ASSERT_TRUE(WaitUntil([&] { return RecordedStarts(log_).size() >= 2; }));
    const std::string work = form.Form().GetWorkFolder();
    EXPECT_EQ(RecordedStarts(log_),
              (std::vector<std::vector<std::string>>{{work + "OEBPS/a.tar.css"}, {work + "OEBPS/chapter1.XHTML"}}));
    EXPECT_TRUE(answers_.Boxes.empty());
}

TEST_F(TEditorTest, AChosenEditorIsShownStoredAndReadAtTheNextStart)
{
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    answers_.ChooseFile(editor_);
    QTest::mouseClick(form.ChooseEditorButton, Qt::LeftButton);
    ASSERT_TRUE(answers_.AllUsed());
    EXPECT_EQ(answers_.DialogTitles, std::vector<QString>{"Choose Text Editor"});
    EXPECT_EQ(form.Form().GetEditorPath(), editor_);
    EXPECT_EQ(form.EditorLabel2->text(), "my editor");
    EXPECT_GE(form.EditorLabel2->width(), form.EditorLabel2->sizeHint().width());
    const std::string stored = TestSupport::ReadFile(SettingsFile());
    EXPECT_NE(stored.find("[General]"), std::string::npos) << stored;
    EXPECT_NE(stored.find("EditorFilename=" + editor_ + "\n"), std::string::npos) << stored;

    // Cancelling changes nothing.
    answers_.CancelDialog();
    QTest::mouseClick(form.ChooseEditorButton, Qt::LeftButton);
    ASSERT_TRUE(answers_.AllUsed());
    EXPECT_EQ(form.Form().GetEditorPath(), editor_);
    EXPECT_EQ(form.EditorLabel2->text(), "my editor");

    TMainWindow next({});
    EXPECT_EQ(next.Form().GetEditorPath(), editor_);
    EXPECT_EQ(next.EditorLabel2->text(), "my editor");

    // A name typed for a file that does not exist is taken as it is.
    const std::string missing = Bin() + "no such editor";
    answers_.ChooseFile(missing);
    QTest::mouseClick(form.ChooseEditorButton, Qt::LeftButton);
    ASSERT_TRUE(answers_.AllUsed());
    EXPECT_EQ(form.Form().GetEditorPath(), missing);
    EXPECT_EQ(form.EditorLabel2->text(), "no such editor");
    const std::string storedMissing = TestSupport::ReadFile(SettingsFile());
    EXPECT_NE(storedMissing.find("EditorFilename=" + missing + "\n"), std::string::npos) << storedMissing;
}

// An existing file that the user may not run is refused inside the dialog,
// which stays open for another choice; nothing changes until one is taken.
TEST_F(TEditorTest, TheEditorDialogRefusesAFileThatIsNoProgram)
{
    WriteEditorSetting(editor_);
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    const std::string text = root_ / "notes.txt";
    TestSupport::WriteFile(text, "not a program");
    std::filesystem::permissions(text, std::filesystem::perms(0644));
    const std::string other = root_ / "my tools/other editor";
    MakeRecordingEditor(other, log_);

    answers_.ChooseFile(text);
    answers_.PressBoxButton();
    answers_.ChooseFile(other);
    QTest::mouseClick(form.ChooseEditorButton, Qt::LeftButton);
    ASSERT_TRUE(answers_.AllUsed());
    EXPECT_EQ(answers_.DialogTitles, (std::vector<QString>{"Choose Text Editor", "Choose Text Editor"}));
    ASSERT_EQ(answers_.Boxes.size(), 1u);
    EXPECT_EQ(answers_.Boxes[0].title, "Choose Text Editor");
    EXPECT_EQ(answers_.Boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answers_.Boxes[0].text.toStdString(),
              text + "\nThis file is not a program that you may run.\nTry again with another file.");
    EXPECT_EQ(form.Form().GetEditorPath(), other);
    EXPECT_EQ(form.EditorLabel2->text(), "other editor");
    const std::string stored = TestSupport::ReadFile(SettingsFile());
    EXPECT_NE(stored.find("EditorFilename=" + other + "\n"), std::string::npos) << stored;
}

// A setting that names no existing file gives the default editor, and the
// settings file keeps what it held.
TEST_F(TEditorTest, AStaleEmptyOrMissingSettingFallsBackToTheDefaultEditor)
{
    const std::string gedit = Bin() + "gedit";
    MakeRecordingEditor(gedit, log_);
    const std::string folder = Config() + "quorl_epub/";
    std::filesystem::create_directories(folder + "a folder");
    const std::string settings[] = {
        "[General]\nEditorFilename=" + Bin() + "deleted-editor\n",
        "[General]\nEditorFilename=\n",
        "[General]\nOther=" + editor_ + "\n",
        "[Other]\nEditorFilename=" + editor_ + "\n",
        "[General]\nEditorFilename=" + folder + "a folder\n",
    };
    for (const std::string& text : settings) {
        SCOPED_TRACE(text);
        TestSupport::WriteFile(SettingsFile(), text);
        TMainWindow form({});
        EXPECT_EQ(form.Form().GetEditorPath(), gedit);
        EXPECT_EQ(form.EditorLabel2->text(), "gedit");
        EXPECT_EQ(TestSupport::ReadFile(SettingsFile()), text);
    }
}

// With no editor known, Edit lets the user choose one, then starts it.
TEST_F(TEditorTest, WithNoEditorKnownEditAsksForOneFirst)
{
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    ASSERT_EQ(form.Form().GetEditorPath(), "");
    EXPECT_EQ(form.EditorLabel2->text(), "");
    form.LstBx->setCurrentRow(ChapterRow);
    answers_.ChooseFile(editor_);
    QTest::mouseClick(form.EditBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !RecordedStarts(log_).empty(); }));
    EXPECT_EQ(RecordedStarts(log_),
              std::vector<std::vector<std::string>>{{form.Form().GetWorkFolder() + "OEBPS/chapter1.XHTML"}});
    EXPECT_EQ(form.Form().GetEditorPath(), editor_);
    EXPECT_EQ(answers_.DialogTitles, std::vector<QString>{"Choose Text Editor"});
}

// The settings file cannot be written: the general error box says so, and
// the choice still holds for this run.
TEST_F(TEditorTest, AnUnwritableSettingsFileShowsTheGeneralErrorBox)
{
    std::filesystem::create_directories(SettingsFile());  // a folder where the file should be
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    answers_.ChooseFile(editor_);
    answers_.PressBoxButton();
    QTest::mouseClick(form.ChooseEditorButton, Qt::LeftButton);
    ASSERT_TRUE(answers_.AllUsed());
    ASSERT_EQ(answers_.Boxes.size(), 1u);
    EXPECT_EQ(answers_.Boxes[0].title, "quorl_epub");
    EXPECT_EQ(answers_.Boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answers_.Boxes[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(answers_.Boxes[0].text.toStdString(), "Unable to write to " + SettingsFile() + ".");
    EXPECT_EQ(form.Form().GetEditorPath(), editor_);
    EXPECT_EQ(form.EditorLabel2->text(), "my editor");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.IsChecking());
}

// A settings file far larger than any of ours (3 GiB, sparse) reads as one
// without the setting: the window is made at once, with the default editor.
TEST_F(TEditorTest, AHugeSettingsFileReadsAsNoSetting)
{
    const std::string gedit = Bin() + "gedit";
    MakeRecordingEditor(gedit, log_);
    WriteEditorSetting(editor_);
    ASSERT_EQ(truncate(SettingsFile().c_str(), off_t{3} << 30), 0);
    TMainWindow form({});
    EXPECT_EQ(form.Form().GetEditorPath(), gedit);
    EXPECT_EQ(form.EditorLabel2->text(), "gedit");
}

// An editor that cannot be started says so in the general error box, with
// the system's reason; the window goes on.
TEST_F(TEditorTest, AnEditorThatCannotStartIsNamedWithTheReason)
{
    struct TCase {
        const char* what;
        std::function<void(const std::string& editor)> spoil;
        const char* reason;
    };
    const TCase cases[] = {
        {"deleted since it was chosen", [](const std::string& editor) { std::filesystem::remove(editor); },
         "No such file or directory"},
        {"not runnable",
         [](const std::string& editor) { std::filesystem::permissions(editor, std::filesystem::perms(0644)); },
         "Permission denied"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakeRecordingEditor(editor_, log_);
        WriteEditorSetting(editor_);
        TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
        ASSERT_EQ(form.Form().GetEditorPath(), editor_);
        c.spoil(editor_);
        form.LstBx->setCurrentRow(ChapterRow);
        answers_.PressBoxButton();
        QTest::mouseClick(form.EditBtn, Qt::LeftButton);
        ASSERT_TRUE(answers_.AllUsed());
        ASSERT_EQ(answers_.Boxes.size(), 1u);
        EXPECT_EQ(answers_.Boxes[0].title, "quorl_epub");
        EXPECT_EQ(answers_.Boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answers_.Boxes[0].text.toStdString(),
                  "Cannot start the editor \"" + editor_ + "\": " + c.reason + ".");
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.IsChecking());
        answers_.Boxes.clear();
        form.close();
    }
    EXPECT_TRUE(RecordedStarts(log_).empty());
}
