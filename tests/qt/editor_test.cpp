// The external editor on screen: a double click, Enter and EditBtn reach
// the form; the chosen name fits its label; the dialog's refusal.
#include "window_fixture.h"

#include "support/tempdir.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>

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

class TEditorWindowTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        Editor = Root / "my tools/my editor";
        Log = Root / "editor.log";
        MakeRecordingEditor(Editor, Log);
    }

    std::string SettingsFile() const { return Config() + "quorl_epub/quorl_epub_settings.ini"; }

    std::string Editor;
    std::string Log;
};

// The editor gets the full path as its one argument, once per click or
// double click, and never for a file that is not editable.
TEST_F(TEditorWindowTest, StartsTheEditorOncePerClickOnEditableFilesOnly)
{
    WriteEditorSetting(Editor);
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    ASSERT_EQ(form.Form().GetEditorPath(), Editor);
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

    ASSERT_TRUE(WaitUntil([&] { return RecordedStarts(Log).size() >= 3; }));
    const std::vector<std::vector<std::string>> expected = {{work + "OEBPS/a.tar.css"},
                                                            {work + "OEBPS/chapter1.XHTML"},
                                                            {work + "OEBPS/chapter1.XHTML"}};
    EXPECT_EQ(RecordedStarts(Log), expected);
}

// Enter and Return on the list do what a double click does: edit the
// selected file when it is editable, and nothing otherwise.
TEST_F(TEditorWindowTest, EnterOnTheListEditsTheSelectedFile)
{
    WriteEditorSetting(Editor);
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

    ASSERT_TRUE(WaitUntil([&] { return RecordedStarts(Log).size() >= 2; }));
    const std::string work = form.Form().GetWorkFolder();
    EXPECT_EQ(RecordedStarts(Log),
              (std::vector<std::vector<std::string>>{{work + "OEBPS/a.tar.css"}, {work + "OEBPS/chapter1.XHTML"}}));
    EXPECT_TRUE(Answers.Boxes.empty());
}

// The chosen editor's name fits its bold label.
TEST_F(TEditorWindowTest, TheChosenEditorsNameFitsItsLabel)
{
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    Answers.ChooseFile(Editor);
    QTest::mouseClick(form.ChooseEditorButton, Qt::LeftButton);
    ASSERT_TRUE(Answers.AllUsed());
    EXPECT_EQ(Answers.DialogTitles, std::vector<QString>{"Choose Text Editor"});
    EXPECT_EQ(form.EditorLabel2->text(), "my editor");
    EXPECT_GE(form.EditorLabel2->width(), form.EditorLabel2->sizeHint().width());
}

// An existing file that the user may not run is refused inside the dialog,
// which stays open for another choice; nothing changes until one is taken.
TEST_F(TEditorWindowTest, TheEditorDialogRefusesAFileThatIsNoProgram)
{
    WriteEditorSetting(Editor);
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    const std::string text = Root / "notes.txt";
    TestSupport::WriteFile(text, "not a program");
    std::filesystem::permissions(text, std::filesystem::perms(0644));
    const std::string other = Root / "my tools/other editor";
    MakeRecordingEditor(other, Log);

    Answers.ChooseFile(text);
    Answers.PressBoxButton();
    Answers.ChooseFile(other);
    QTest::mouseClick(form.ChooseEditorButton, Qt::LeftButton);
    ASSERT_TRUE(Answers.AllUsed());
    EXPECT_EQ(Answers.DialogTitles, (std::vector<QString>{"Choose Text Editor", "Choose Text Editor"}));
    ASSERT_EQ(Answers.Boxes.size(), 1u);
    EXPECT_EQ(Answers.Boxes[0].title, "Choose Text Editor");
    EXPECT_EQ(Answers.Boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(Answers.Boxes[0].text.toStdString(),
              text + "\nThis file is not a program that you may run.\nTry again with another file.");
    EXPECT_EQ(form.Form().GetEditorPath(), other);
    EXPECT_EQ(form.EditorLabel2->text(), "other editor");
    const std::string stored = TestSupport::ReadFile(SettingsFile());
    EXPECT_NE(stored.find("EditorFilename=" + other + "\n"), std::string::npos) << stored;
}
