// The external editor in the form, what only Linux has: the executable bit,
// editors found on PATH, and the default the desktop gives.
#include "../editor_fixture.h"

#include "platform/desktop.h"
#include "support/tempdir.h"

#include <filesystem>
#include <functional>

#include <unistd.h>

using namespace FormTest;
using TestSupport::RecordedStarts;

// An existing file that the user may not run is refused by the dialog's
// check, which names it; nothing changes until another choice is taken.
TEST_F(TEditorTest, TheEditorDialogRefusesAFileThatIsNoProgram)
{
    WriteEditorSetting(Editor);
    TMainForm& form = OpenForm({MakeBook("book.epub", MixedBook)});
    const std::string text = Root / "notes.txt";
    TestSupport::WriteFile(text, "not a program");
    std::filesystem::permissions(text, std::filesystem::perms(0644));
    const std::string other = Root / "my tools/other editor";
    MakeRecordingEditor(other, Log);

    view().ChooseFile(text, [&] { EXPECT_EQ(form.GetEditorPath(), Editor); });
    view().ChooseFile(other);
    Send(TFormEvent::ChooseEditorClicked);
    ASSERT_TRUE(view().AllAnswered());
    EXPECT_EQ(view().Refusals, std::vector<std::string>{text + "\nThis file is not a program that you may run."
                                                               "\nTry again with another file."});
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_EQ(form.GetEditorPath(), other);
    EXPECT_EQ(view().EditorName, "other editor");
    ExpectStored(SettingsFile(), other);
}

// A setting that names no existing file gives the default editor, and the
// settings file keeps what it held.
TEST_F(TEditorTest, AStaleEmptyOrMissingSettingFallsBackToTheDefaultEditor)
{
    const std::string gedit = Bin() + "gedit";
    MakeRecordingEditor(gedit, Log);
    const std::string folder = Config() + "quorl_epub/";
    std::filesystem::create_directories(folder + "a folder");
    const std::string settings[] = {
        "[General]\nEditorFilename=" + Bin() + "deleted-editor\n",
        "[General]\nEditorFilename=\n",
        "[General]\nOther=" + Editor + "\n",
        "[Other]\nEditorFilename=" + Editor + "\n",
        "[General]\nEditorFilename=" + folder + "a folder\n",
    };
    for (const std::string& text : settings) {
        SCOPED_TRACE(text);
        TestSupport::WriteFile(SettingsFile(), text);
        TRecordingView formView;
        const TMainForm form(formView, {});
        EXPECT_EQ(form.GetEditorPath(), gedit);
        EXPECT_EQ(formView.EditorName, "gedit");
        EXPECT_EQ(TestSupport::ReadFile(SettingsFile()), text);
    }
}

// With no editor known, the label says so, and Edit says so too before it
// lets the user choose one, then starts it.
TEST_F(TEditorTest, WithNoEditorKnownEditAsksForOneFirst)
{
    TMainForm& form = OpenForm({MakeBook("book.epub", MixedBook)});
    ASSERT_EQ(form.GetEditorPath(), "");
    EXPECT_EQ(view().EditorName, "(none found)");
    view().UserSelects(ChapterRow);
    view().AnswerBox(TBoxAnswer::Ok);
    view().ChooseFile(Editor);
    Send(TFormEvent::EditClicked);
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].title, "Information");
    EXPECT_EQ(view().Boxes[0].icon, TBoxIcon::Information);
    EXPECT_EQ(view().Boxes[0].text, "No text editor was found. Choose the program to edit text files with.");
    EXPECT_EQ(view().EditorName, "my editor.exe");
    EXPECT_EQ(TestSupport::WaitForStarts(Log, 1),
              std::vector<std::vector<std::string>>{{form.GetWorkFolder() + "OEBPS/chapter1.XHTML"}});
    EXPECT_EQ(form.GetEditorPath(), Editor);
    ASSERT_EQ(view().Dialogs.size(), 1u);
    EXPECT_EQ(view().Dialogs[0].title, "Choose Text Editor");
}

// A settings file far larger than any of ours (3 GiB, sparse) reads as one
// without the setting: the form is made at once, with the default editor.
TEST_F(TEditorTest, AHugeSettingsFileReadsAsNoSetting)
{
    const std::string gedit = Bin() + "gedit";
    MakeRecordingEditor(gedit, Log);
    WriteEditorSetting(Editor);
    ASSERT_EQ(truncate(SettingsFile().c_str(), off_t{3} << 30), 0);
    const TMainForm form(view(), {});
    EXPECT_EQ(form.GetEditorPath(), gedit);
    EXPECT_EQ(view().EditorName, "gedit");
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
        NewWindow();
        MakeRecordingEditor(Editor, Log);
        WriteEditorSetting(Editor);
        TMainForm& form = OpenForm({MakeBook("book.epub", MixedBook)});
        ASSERT_EQ(form.GetEditorPath(), Editor);
        c.spoil(Editor);
        view().UserSelects(ChapterRow);
        view().AnswerBox(TBoxAnswer::Ok);
        Send(TFormEvent::EditClicked);
        ASSERT_TRUE(view().AllAnswered());
        ASSERT_EQ(view().Boxes.size(), 1u);
        EXPECT_EQ(view().Boxes[0].title, "Error");
        EXPECT_EQ(view().Boxes[0].icon, TBoxIcon::Error);
        EXPECT_EQ(view().Boxes[0].text, "Cannot start the editor \"" + Editor + "\": " + c.reason + ".");
        EXPECT_FALSE(view().Closed);
        EXPECT_FALSE(view().TimerStopped);
        UserCloses();
    }
    EXPECT_TRUE(RecordedStarts(Log).empty());
}

namespace {

struct TDesktop {
    const char* what;
    const char* entry;      // the text/plain application's desktop entry; "" for none
    const char* onPath[3];  // programs in the test's PATH folder
    const char* expected;   // the program chosen, "" for none
};

void PrintTo(const TDesktop& desktop, std::ostream* out)
{
    *out << desktop.what;
}

}  // namespace

class TDefaultEditorTest : public TFormTest, public ::testing::WithParamInterface<TDesktop> {
protected:
    void MakeDesktop(const TDesktop& desktop)
    {
        for (const char* program : desktop.onPath) {
            if (program)
                MakeRecordingEditor(Bin() + program, Root / "log");
        }
        if (*desktop.entry == '\0')
            return;
        std::filesystem::create_directories(Data() + "applications");
        TestSupport::WriteFile(Data() + "applications/myedit.desktop",
                               std::string("[Desktop Entry]\nType=Application\nName=My Edit\nMimeType=text/plain;\n") +
                                   desktop.entry);
        TestSupport::WriteFile(Config() + "mimeapps.list", "[Default Applications]\ntext/plain=myedit.desktop\n");
    }
};

TEST_P(TDefaultEditorTest, PicksTheDesktopsPlainEditorElseAKnownOneOnPath)
{
    if (TestsInProcess() > 1)
        GTEST_SKIP() << "the desktop is read once per process; run this test in a process of its own";
    const TDesktop& desktop = GetParam();
    MakeDesktop(desktop);
    const std::string expected = *desktop.expected ? Bin() + desktop.expected : "";
    EXPECT_EQ(Platform::DefaultTextEditor(), expected);
    // With no setting, the form takes it and names it.
    TMainForm form(view(), {});
    EXPECT_EQ(form.GetEditorPath(), expected);
    EXPECT_EQ(view().EditorName, *desktop.expected ? desktop.expected : "(none found)");
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, TDefaultEditorTest,
    ::testing::Values(TDesktop{"DesktopDefaultWithFileCode", "Exec=myedit %F\n", {"myedit", "gedit"}, "myedit"},
                      TDesktop{"DesktopDefaultAlone", "Exec=myedit\n", {"myedit", "gedit"}, "myedit"},
                      TDesktop{"DesktopDefaultWithUri", "Exec=\"myedit\" %u\n", {"myedit"}, "myedit"},
                      TDesktop{"TerminalProgram", "Exec=myedit %f\nTerminal=true\n", {"myedit", "gedit"}, "gedit"},
                      TDesktop{"ExecWithOptions", "Exec=myedit --new-window %f\n", {"myedit", "gedit"}, "gedit"},
                      TDesktop{"ExecThroughEnv", "Exec=env A=1 myedit %f\n", {"myedit", "gedit"}, "gedit"},
                      TDesktop{"DesktopProgramNotOnPath", "Exec=myedit %f\n", {"kate", "geany"}, "kate"},
                      TDesktop{"NoDesktopDefault", "", {"xed", "mousepad"}, "mousepad"},
                      TDesktop{"NoEditorAtAll", "", {}, ""}),
    [](const ::testing::TestParamInfo<TDesktop>& info) { return std::string(info.param.what); });
