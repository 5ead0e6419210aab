// The default text editor, from a desktop made up for each test. GIO reads
// the desktop's folders once per process, so each case runs in a process of
// its own (as every test here does).
#include "window_fixture.h"

#include "platform/desktop.h"
#include "support/tempdir.h"

#include <QLabel>

#include <filesystem>

using namespace WindowTest;

namespace {

struct TDesktop {
    const char* what;
    const char* entry;  // the text/plain application's desktop entry; "" for none
    const char* onPath[3];  // programs in the test's PATH folder
    const char* expected;  // the program chosen, "" for none
};

void PrintTo(const TDesktop& desktop, std::ostream* out)
{
    *out << desktop.what;
}

}  // namespace

class TDefaultEditorTest : public TWindowTest, public ::testing::WithParamInterface<TDesktop> {
protected:
    void MakeDesktop(const TDesktop& desktop)
    {
        for (const char* program : desktop.onPath) {
            if (program)
                MakeRecordingEditor(Bin() + program, root_ / "log");
        }
        if (*desktop.entry == '\0')
            return;
        std::filesystem::create_directories(Data() + "applications");
        TestSupport::WriteFile(
            Data() + "applications/myedit.desktop",
            std::string("[Desktop Entry]\nType=Application\nName=My Edit\nMimeType=text/plain;\n") +
                desktop.entry);
        TestSupport::WriteFile(Config() + "mimeapps.list",
                               "[Default Applications]\ntext/plain=myedit.desktop\n");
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
    // With no setting, the window takes it and names it.
    TMainWindow form({});
    EXPECT_EQ(form.Form().GetEditorPath(), expected);
    EXPECT_EQ(form.EditorLabel2->text().toStdString(), desktop.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, TDefaultEditorTest,
    ::testing::Values(
        TDesktop{"DesktopDefaultWithFileCode", "Exec=myedit %F\n", {"myedit", "gedit"}, "myedit"},
        TDesktop{"DesktopDefaultAlone", "Exec=myedit\n", {"myedit", "gedit"}, "myedit"},
        TDesktop{"DesktopDefaultWithUri", "Exec=\"myedit\" %u\n", {"myedit"}, "myedit"},
        TDesktop{"TerminalProgram", "Exec=myedit %f\nTerminal=true\n", {"myedit", "gedit"}, "gedit"},
        TDesktop{"ExecWithOptions", "Exec=myedit --new-window %f\n", {"myedit", "gedit"}, "gedit"},
        TDesktop{"ExecThroughEnv", "Exec=env A=1 myedit %f\n", {"myedit", "gedit"}, "gedit"},
        TDesktop{"DesktopProgramNotOnPath", "Exec=myedit %f\n", {"kate", "geany"}, "kate"},
        TDesktop{"NoDesktopDefault", "", {"xed", "mousepad"}, "mousepad"},
        TDesktop{"NoEditorAtAll", "", {}, ""}),
    [](const ::testing::TestParamInfo<TDesktop>& info) { return std::string(info.param.what); });
