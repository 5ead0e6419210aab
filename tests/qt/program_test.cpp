// The window program as a whole, run as a child process: its options, which
// need no display, and its exit status.
#include "window_fixture.h"

#include "support/environment.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"
#include "zip/unzip.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstring>
#include <regex>

using namespace WindowTest;

namespace {

const char* const Program = QUORL_BINARY_DIR "/quorl_epub";

// --help and --version print and end before anything needs a display: none
// is given here, and no book named like the option is ever looked for.
TEST(WindowProgram, HelpAndVersionNeedNoDisplay)
{
    const TestSupport::TEnvironment noPlatform("QT_QPA_PLATFORM", nullptr);
    const TestSupport::TEnvironment noX("DISPLAY", nullptr);
    const TestSupport::TEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{Program, "--help"}, std::vector<std::string>{Program, "-h"},
          std::vector<std::string>{Program, "-style", "fusion", "--help"}}) {
        SCOPED_TRACE(help.back());
        const TestSupport::TRun run = TestSupport::RunProgram(help);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind("Usage: quorl_epub [BOOK]\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("Exit status: 0 after a normal end, 1 when the book could not be opened."),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.err, "");
    }
    const TestSupport::TRun version = TestSupport::RunProgram({Program, "--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_TRUE(std::regex_match(version.out, std::regex("quorl_epub [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    EXPECT_EQ(version.err, "");
}

// With no display at all the program says so in one line and ends with 1,
// before Qt could abort; nothing is unpacked.
TEST_F(TWindowTest, WithoutADisplayTheProgramSaysSo)
{
    const TestSupport::TEnvironment noPlatform("QT_QPA_PLATFORM", nullptr);
    const TestSupport::TEnvironment noX("DISPLAY", nullptr);
    const TestSupport::TEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    const TestSupport::TRun run = TestSupport::RunProgram({Program, MakeBook("book.epub", SmallStyledBook)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quorl_epub needs a display to show its window, and none is set (DISPLAY, WAYLAND_DISPLAY): "
                       "start it in a desktop session.\n");
    EXPECT_EQ(TestSupport::TreeNames(Docs()), std::vector<std::string>{});
}

// The program on one book, ended from outside (SIGTERM) once its open has
// made the work folder: the end of an open book is a normal end (status 0);
// a refused book, whose message is up by then, ends with status 1. Either
// way the work folder goes.
TEST_F(TWindowTest, TheExitStatusSaysWhetherTheBookWasOpened)
{
    struct TCase {
        const char* what;
        bool withMimeType;  // else a ZIP archive of the same files, refused
        int status;
    };
    const TCase cases[] = {{"opened", true, 0}, {"refused", false, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string book = MakeBook("book.epub", SmallStyledBook);
        if (!c.withMimeType) {
            TestSupport::TZipBuilder archive;
            for (const auto& [entry, content] : SmallStyledBook)
                archive.Deflated(entry, content);
            TestSupport::WriteFile(book, archive.Build());
        }
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(Program, {QString::fromStdString(book)});
        ASSERT_TRUE(program.waitForStarted());
        const std::string work = Docs() + "book.epub";
        ASSERT_TRUE(WaitUntil([&] { return Platform::StatEntry(work).found; }));
        kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.status);
        EXPECT_FALSE(Platform::StatEntry(work).found);
    }
}

// The program ended from outside after an edit, killed (SIGKILL) or ended
// as at a logout (SIGTERM): the next open of the book asks about the edit,
// Yes continues with it, and the save puts it into the book.
TEST_F(TWindowTest, AnEditLeftByAProgramEndedFromOutsideIsOfferedBackAndSaved)
{
    const std::string chapter = "OEBPS/chapter1.xhtml";
    const std::string edited = "<html>one, edited</html>";
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string book = MakeBook("book.epub", SmallStyledBook);
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(Program, {QString::fromStdString(book)});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(WaitUntil(TestSupport::WindowRecordWritten));
        const std::string work = Docs() + "book.epub/";
        TestSupport::WriteFile(work + chapter, edited);
        kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(20000));

        Answers.PressBoxButton(QMessageBox::Yes);
        TMainWindow& form = OpenWindow({book});
        ASSERT_EQ(Answers.Boxes.size(), 1u);
        EXPECT_EQ(Answers.Boxes[0].title, "Confirm");
        EXPECT_TRUE(Answers.Boxes[0].text.startsWith("Edits to \"" + QString::fromStdString(book) + "\" made on "));
        EXPECT_EQ(form.Form().GetWorkFolder(), work);
        QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(Platform::StatEntry(work).found);
        TestSupport::TTempDir unpacked;
        const Platform::TFile saved = Platform::OpenForReading(book);
        ASSERT_EQ(UnzipToFolder(saved, unpacked.Path()).Result, TUnzipResult::Unzipped);
        EXPECT_EQ(TestSupport::ReadFile(unpacked.Path() + chapter), edited);
        Answers.Boxes.clear();
        Form.reset();
    }
}

}  // namespace
