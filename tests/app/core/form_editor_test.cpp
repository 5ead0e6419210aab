// The external editor in the form: starting it, choosing it, its setting,
// and the default the desktop gives.
#include "editor_fixture.h"

#include "platform/desktop.h"
#include "support/tempdir.h"

#include <filesystem>

using namespace FormTest;
using TestSupport::RecordedStarts;

// The editor gets the full path as its one argument, once per Edit or
// activation, and never for a file that is not editable.
TEST_F(TEditorTest, StartsTheEditorOncePerClickOnEditableFilesOnly)
{
    WriteEditorSetting(Editor);
    TMainForm& form = OpenForm({MakeBook("book.epub", MixedBook)});
    ASSERT_EQ(form.GetEditorPath(), Editor);
    EXPECT_EQ(view().EditorName, EditorName);
    const std::string work = form.GetWorkFolder();

    view().UserSelects(SvgRow);
    EXPECT_FALSE(EditEnabled());
    Send(TFormEvent::ItemActivated);
    Send(TFormEvent::EditClicked);

    view().UserSelects(ChapterRow);
    ASSERT_TRUE(EditEnabled());
    Send(TFormEvent::EditClicked);
    Send(TFormEvent::EditClicked);
    view().UserSelects(CssRow);
    Send(TFormEvent::ItemActivated);

    // The path as the system writes it: on Windows with "\\", never taken
    // for an option.
    const std::string css = Platform::PathForOutside(work + "OEBPS/a.tar.css");
    const std::string chapter = Platform::PathForOutside(work + "OEBPS/chapter1.XHTML");
    const std::vector<std::vector<std::string>> expected = {{css}, {chapter}, {chapter}};
    EXPECT_EQ(TestSupport::WaitForStarts(Log, 3), expected);
    EXPECT_TRUE(view().Boxes.empty());
}

TEST_F(TEditorTest, AChosenEditorIsShownStoredAndReadAtTheNextStart)
{
    TMainForm& form = OpenForm({MakeBook("book.epub", MixedBook)});
    view().ChooseFile(Editor);
    Send(TFormEvent::ChooseEditorClicked);
    ASSERT_TRUE(view().AllAnswered());
    ASSERT_EQ(view().Dialogs.size(), 1u);
    EXPECT_EQ(view().Dialogs[0].title, "Choose Text Editor");
    const Platform::TProgramChoice programs = Platform::ProgramChoice();
    EXPECT_EQ(view().Dialogs[0].filterName, programs.filterName);
    EXPECT_EQ(view().Dialogs[0].pattern, programs.pattern);
    EXPECT_EQ(view().Dialogs[0].initialFolder, programs.folder);
    EXPECT_FALSE(view().Dialogs[0].mustExist);
    EXPECT_EQ(form.GetEditorPath(), Editor);
    EXPECT_EQ(view().EditorName, EditorName);
    ExpectStored(SettingsFile(), Editor);

    // Cancelling changes nothing.
    view().CancelDialog();
    Send(TFormEvent::ChooseEditorClicked);
    ASSERT_TRUE(view().AllAnswered());
    EXPECT_EQ(form.GetEditorPath(), Editor);
    EXPECT_EQ(view().EditorName, EditorName);

    {
        TRecordingView nextView;
        const TMainForm next(nextView, {});
        EXPECT_EQ(next.GetEditorPath(), Editor);
        EXPECT_EQ(nextView.EditorName, EditorName);
    }
    // A value written by hand as the system writes paths reads the same.
    WriteEditorSetting(Platform::PathForOutside(Editor));
    {
        TRecordingView nextView;
        const TMainForm next(nextView, {});
        EXPECT_EQ(next.GetEditorPath(), Editor);
        EXPECT_EQ(nextView.EditorName, EditorName);
    }

    // A name typed for a file that does not exist is taken as it is.
    const std::string missing = Bin() + "no such editor";
    view().ChooseFile(missing);
    Send(TFormEvent::ChooseEditorClicked);
    ASSERT_TRUE(view().AllAnswered());
    EXPECT_EQ(form.GetEditorPath(), missing);
    EXPECT_EQ(view().EditorName, "no such editor");
    ExpectStored(SettingsFile(), missing);
    EXPECT_TRUE(view().Refusals.empty());
}

// The settings file cannot be written: the general error box says so, and
// the choice still holds for this run.
TEST_F(TEditorTest, AnUnwritableSettingsFileShowsTheGeneralErrorBox)
{
    std::filesystem::create_directories(SettingsFile());  // a folder where the file should be
    TMainForm& form = OpenForm({MakeBook("book.epub", MixedBook)});
    view().ChooseFile(Editor);
    view().AnswerBox(TBoxAnswer::Ok);
    Send(TFormEvent::ChooseEditorClicked);
    ASSERT_TRUE(view().AllAnswered());
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].title, "Error");
    EXPECT_EQ(view().Boxes[0].icon, TBoxIcon::Error);
    EXPECT_EQ(view().Boxes[0].buttons, TBoxButtons::Ok);
    EXPECT_EQ(view().Boxes[0].text, "Unable to write to " + Platform::PathForOutside(SettingsFile()) + ".");
    EXPECT_EQ(form.GetEditorPath(), Editor);
    EXPECT_EQ(view().EditorName, EditorName);
    EXPECT_FALSE(view().Closed);
    EXPECT_FALSE(view().TimerStopped);
}
