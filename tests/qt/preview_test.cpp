// Handing things to other programs on screen: which reader, how an
// application is started, the wait cursor of the preview, and help from F1
// and the title bar, each against a desktop made up for the test. GIO reads
// the desktop's folders once per process, so every test here runs in a
// process of its own (as each CTest entry does).
#include "window_fixture.h"

#include "platform/desktop.h"
#include "support/faults.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWhatsThis>

using namespace WindowTest;

namespace {

// The file:// URI of a path, as the desktop hands it to a program.
std::string UriOf(const std::string& path)
{
    // Built by Qt, not by Platform::FileUri, so that comparing the two checks the platform's
    // escaping against a second source. A space in the path comes out as %20.
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace

// The check on TestsInProcess matters here because a second test in the same process would be
// answered from the first one's desktop, whatever files it wrote itself.
class TDesktopTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        // GTEST_SKIP returns from SetUp. GoogleTest then leaves out the test's body but still runs
        // TearDown, so the base SetUp has to come first and TearDown has to cope with a window
        // that was never opened.
        if (TestsInProcess() > 1)
            GTEST_SKIP() << "the desktop is read once per process; run this test in a process of its own";
    }

    // The check on Form covers tests that open no window, and isVisible covers a window that is
    // already closed. The click comes before the base TearDown because it needs a live window.
    void TearDown() override
    {
        // Closing after an unsaved edit would ask whether to save it.
        if (Form && Form->isVisible())
            QTest::mouseClick(Form->CancelBtn, Qt::LeftButton);
        TWindowTest::TearDown();
    }
};

// ---------------------------------------------------------------- which reader

struct TReaderDesktop {
    // Also the last part of the test's name, so it must be unique in the list and made of letters,
    // digits and underscores.
    const char* what;
    std::vector<const char*> applications;  // each started as "<name> %f"
    // Text for WriteMimeApps. The default and the added associations are separate groups, so a
    // case can name one application as the default and still let another claim the type.
    const char* mimeApps;
    bool mimeDatabase;
    const char* expected;  // the reader's desktop entry; "" for none
};

// GoogleTest finds this through the parameter's namespace and prints the case's name in its
// messages instead of the bytes of the struct.
void PrintTo(const TReaderDesktop& desktop, std::ostream* out)
{
    *out << desktop.what;
}

class TEpubReaderTest : public TDesktopTest, public ::testing::WithParamInterface<TReaderDesktop> {};

// In the case OwnEntryDefaultPassedOver the default is quorl_epub.desktop, which is this tool, so
// the answer is the other application that claims the type, reader.desktop. With its own entry
// alone the answer is the empty string.
TEST_P(TEpubReaderTest, TheReaderIsTheDefaultForBooksOrTheNextThatClaimsThemButNeverThisTool)
{
    const TReaderDesktop& desktop = GetParam();
    for (const char* name : desktop.applications)
        MakeApplication(name, std::string(name) + " %f");
    WriteMimeApps(desktop.mimeApps);
    if (desktop.mimeDatabase)
        UseMimeDatabase();
    // Asked only after the applications and their associations are written, since later changes to
    // those folders would not be seen in this process.
    EXPECT_EQ(Platform::EpubReader(), desktop.expected);
}

// The two ark cases differ in one association: a claim on application/zip alone does not make an
// application a reader of books, while an added claim on application/epub+zip does.
INSTANTIATE_TEST_SUITE_P(
    Desktops, TEpubReaderTest,
    ::testing::Values(
        TReaderDesktop{"DefaultReader",
                       {"reader"},
                       "[Default Applications]\napplication/epub+zip=reader.desktop\n",
                       true,
                       "reader.desktop"},
        TReaderDesktop{"OwnEntryDefaultPassedOver",
                       {"quorl_epub", "reader"},
                       "[Default Applications]\napplication/epub+zip=quorl_epub.desktop\n"
                       "[Added Associations]\napplication/epub+zip=quorl_epub.desktop;reader.desktop;\n",
                       true,
                       "reader.desktop"},
        TReaderDesktop{"OwnEntryAlone",
                       {"quorl_epub"},
                       "[Default Applications]\napplication/epub+zip=quorl_epub.desktop\n"
                       "[Added Associations]\napplication/epub+zip=quorl_epub.desktop;\n",
                       true,
                       ""},
        TReaderDesktop{"ArchiveManagerForZipOnly",
                       {"ark"},
                       "[Default Applications]\napplication/zip=ark.desktop\n"
                       "[Added Associations]\napplication/zip=ark.desktop;\n",
                       true,
                       ""},
        TReaderDesktop{"ArchiveManagerThatClaimsBooks",
                       {"ark"},
                       "[Default Applications]\napplication/zip=ark.desktop\n"
                       "[Added Associations]\napplication/zip=ark.desktop;\napplication/epub+zip=ark.desktop;\n",
                       true,
                       "ark.desktop"},
        TReaderDesktop{"NoApplication", {}, "", true, ""}),
    [](const ::testing::TestParamInfo<TReaderDesktop>& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------- starting an application

struct TExecCase {
    const char* what;
    const char* entry;  // the lines of app.desktop after Type and Exec
    // Escapes are undone in layers. In QuotedArguments the C++ literal puts two backslashes before
    // $5 in the entry, the entry's string rule leaves one, and the quoting rule of Exec removes
    // that, so the program gets "costs $5".
    const char* exec;
    // The result expected from StartApplication. When false, the program must also have left no
    // log, and arguments is not read.
    bool started;
    // The arguments the program gets; "<file>", "<uri>" and "<entry>" stand
    // for the file's path, its URI and the desktop file's path.
    std::vector<const char*> arguments;
};

void PrintTo(const TExecCase& exec, std::ostream* out)
{
    *out << exec.what;
}

class TStartApplicationTest : public TDesktopTest, public ::testing::WithParamInterface<TExecCase> {};

TEST_P(TStartApplicationTest, ExpandsTheExecLineWithoutAShell)
{
    const TExecCase& c = GetParam();
    MakeApplication("app", c.exec, c.entry);
    // A shell would split this name at the space and expand $HOME, so the name arriving whole
    // shows that none is involved.
    const std::string file = Root / "my book $HOME.epub";
    TestSupport::WriteFile(file, "");
    const std::string uri = Platform::FileUri(file);
    ASSERT_EQ(uri, UriOf(file));

    ASSERT_EQ(Platform::StartApplication("app.desktop", uri), c.started);
    if (!c.started) {
        EXPECT_FALSE(Platform::StatEntry(Log("app")).found);
        return;
    }
    std::vector<std::string> expected;
    // The copy into a std::string makes the comparisons below compare text; on the const char*
    // itself they would compare addresses.
    for (const std::string argument : c.arguments) {
        if (argument == "<file>")
            expected.push_back(file);
        else if (argument == "<uri>")
            expected.push_back(uri);
        else if (argument == "<entry>")
            expected.push_back(Data() + "applications/app.desktop");
        else
            expected.push_back(argument);
    }
    // The started program runs on its own, so its log may appear only after StartApplication has
    // returned.
    ASSERT_TRUE(WaitUntil([&] { return !RecordedStarts(Log("app")).empty(); }));
    // The outer list holds one element, so a second start would fail the test as surely as a wrong
    // argument.
    EXPECT_EQ(RecordedStarts(Log("app")), std::vector<std::vector<std::string>>{expected});
}

// In OtherFieldCodes, %i becomes two arguments, %c the entry's name, %k the entry's path and %% a
// single percent sign, while %d, %D, %n, %N, %v and %m vanish without leaving empty arguments.
// Without an Icon line %i vanishes too, and an Exec line with no file code gets the path appended.
INSTANTIATE_TEST_SUITE_P(ExecLines, TStartApplicationTest,
                         ::testing::Values(TExecCase{"PathForF", "", "app %f", true, {"<file>"}},
                                           TExecCase{"UriForU", "", "app --open %U", true, {"--open", "<uri>"}},
                                           TExecCase{"QuotedArguments",
                                                     "",
                                                     "\"app\" \"two words\" \"costs \\\\$5\" %F",
                                                     true,
                                                     {"two words", "costs $5", "<file>"}},
                                           TExecCase{"OtherFieldCodes",
                                                     "Icon=app-icon\n",
                                                     "app %i --name=%c %k 100%% %d%D %n %N %v %m %f",
                                                     true,
                                                     {"--icon", "app-icon", "--name=app", "<entry>", "100%", "<file>"}},
                                           TExecCase{"IconCodeWithoutIcon", "", "app %i %u", true, {"<uri>"}},
                                           TExecCase{"NoFileCode", "", "app --view", true, {"--view", "<file>"}},
                                           TExecCase{"NeedsATerminal", "Terminal=true\n", "app %f", false, {}},
                                           TExecCase{"DeletedEntry", "Hidden=true\n", "app %f", false, {}}),
                         [](const ::testing::TestParamInfo<TExecCase>& info) { return std::string(info.param.what); });

TEST_F(TDesktopTest, AProgramThatCannotRunIsNotStarted)
{
    MakeApplication("app", "app %f");
    // Written after MakeApplication so that it replaces the program there. The file exists, but
    // its interpreter does not, so the failure shows only when the system tries to run it.
    TestSupport::WriteFile(Bin() + "app", "#!/nonexistent/interpreter\n");
    EXPECT_FALSE(Platform::StartApplication("app.desktop", Platform::FileUri(Home())));
}

// ---------------------------------------------------------------- preview

// The wait cursor is up at every write of the preview's copy, and gone after it.
TEST_F(TDesktopTest, ThePreviewPacksItsCopyUnderTheWaitCursor)
{
    MakeApplication("reader", "reader %f");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=reader.desktop\n");
    TMainWindow& form = OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    std::vector<int> shapes;
    {
        // The callback notes the cursor at each fault point, and the inner block ends the watch
        // before the checks, so later writes add nothing to shapes.
        TestSupport::TFaultScope watch(-1, 0, [&](Platform::TFaultPoint) { shapes.push_back(OverrideCursorShape()); });
        QTest::mouseClick(form.PreviewBtn, Qt::LeftButton);
    }
    // Without this check an empty list would equal the empty list built on the next line, and the
    // test would pass having seen no write.
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes, std::vector<int>(shapes.size(), int(Qt::WaitCursor)));
    EXPECT_EQ(OverrideCursorShape(), -1);
    ASSERT_TRUE(WaitUntil([&] { return !RecordedStarts(Log("reader")).empty(); }));
    EXPECT_TRUE(Answers.Boxes.empty());
}

// F1 on any control, the title bar's help button (which Qt posts to the
// application as EnterWhatsThisMode) and the what's-this mode started by
// code all open the shipped help page, at once and with no cursor change.
TEST_F(TDesktopTest, HelpOpensTheShippedPageFromF1AndTheTitleBar)
{
    MakeApplication("browser", "browser %u");
    UseMimeDatabase();
    WriteMimeApps("[Default Applications]\ntext/html=browser.desktop\n");
    TMainWindow& form = OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // The browser's log grows through the whole test, so each request must bring the total up by
    // exactly one: four from the controls, then the fifth and sixth from the title bar and the
    // mode.
    std::size_t requests = 0;
    // A failed ASSERT in here leaves only the lambda, and the test goes on to the next way of
    // asking.
    const auto expectHelpOpened = [&](const char* how) {
        SCOPED_TRACE(how);
        ++requests;
        ASSERT_TRUE(WaitUntil([&] { return RecordedStarts(Log("browser")).size() == requests; }));
        EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    };
    for (QWidget* control :
         std::initializer_list<QWidget*>{form.LstBx, form.EditBtn, form.PreviewBtn, form.CancelBtn}) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F1);
        expectHelpOpened(control->metaObject()->className());
    }
    // postEvent takes ownership of the event, which is delivered once the wait in expectHelpOpened
    // runs the event loop.
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::EnterWhatsThisMode));
    expectHelpOpened("title bar");
    QWhatsThis::enterWhatsThisMode();
    // Checked before events are processed again, so the mode has to be over by the time the call
    // returns.
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    expectHelpOpened("what's-this mode");

    for (const std::vector<std::string>& start : RecordedStarts(Log("browser"))) {
        // An ASSERT, because the next line reads the first argument.
        ASSERT_EQ(start.size(), 1u);
        const std::string& address = start[0];
        EXPECT_EQ(address.rfind("file:///", 0), 0u) << address;
        const std::string suffix = "/en/help/quorl_epub.htm";
        EXPECT_EQ(address.substr(address.size() - suffix.size()), suffix);
        // The address is turned back into a path, undoing any percent escapes, to prove that the
        // page is really on disk.
        const std::string page = QUrl(QString::fromStdString(address)).toLocalFile().toStdString();
        EXPECT_TRUE(Platform::StatPath(page).isRegular) << page;
    }
    EXPECT_TRUE(Answers.Boxes.empty());
    EXPECT_FALSE(form.Form().IsModified());
}
