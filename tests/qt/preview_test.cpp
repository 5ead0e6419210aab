// Handing things to other programs: the preview in the EPUB reader, the work
// folder in the file manager and the help page, each against a desktop made
// up for the test. GIO reads the desktop's folders once per process, so every
// test here runs in a process of its own (as each CTest entry does).
#include "window_fixture.h"

#include "platform/desktop.h"
#include "support/access.h"
#include "support/faults.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipcheck.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWhatsThis>

#include <algorithm>
#include <filesystem>
#include <map>

#include <sys/stat.h>

using namespace WindowTest;

namespace {

const char* const NoReaderText =
    "Sorry, but quorl_epub cannot detect an EPUB reader in your system, or there are problems with running it.";

// The file:// URI of a path, as the desktop hands it to a program.
std::string UriOf(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

// The names in `folder` that begin with "~quorl_epub".
std::vector<std::string> PreviewCopies(const std::string& folder)
{
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("~quorl_epub", 0) == 0)
            copies.push_back(name);
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

}  // namespace

class TDesktopTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        if (TestsInProcess() > 1)
            GTEST_SKIP() << "the desktop is read once per process; run this test in a process of its own";
    }

    void TearDown() override
    {
        // Closing after an unsaved edit would ask whether to save it.
        if (form_ && form_->isVisible())
            QTest::mouseClick(form_->CancelBtn, Qt::LeftButton);
        TWindowTest::TearDown();
    }

    // The log of the program `name`.
    std::string Log(const std::string& name) const { return root_ / (name + ".log"); }

    // An application "<name>.desktop" in the desktop's data folder, with this
    // Exec line and further lines; its program <name> on PATH records each
    // start in Log(name).
    void MakeApplication(const std::string& name, const std::string& exec, const std::string& more = "")
    {
        MakeRecordingEditor(Bin() + name, Log(name));
        std::filesystem::create_directories(Data() + "applications");
        TestSupport::WriteFile(Data() + "applications/" + name + ".desktop",
                               "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + more);
    }

    // The desktop's mimeapps.list: default applications and associations.
    void WriteMimeApps(const std::string& text) { TestSupport::WriteFile(Config() + "mimeapps.list", text); }

    // The system's MIME database for the desktop: types get their parents
    // (a book is a kind of ZIP archive), files their types by name.
    void UseMimeDatabase() { std::filesystem::create_directory_symlink("/usr/share/mime", Data() + "mime"); }

    // The window on a book with an unsaved edit in chapter 1.
    TMainWindow& OpenEditedBook(const std::string& book)
    {
        TMainWindow& form = OpenWindow({book});
        TestSupport::WriteFile(form.Form().GetWorkFolder() + "OEBPS/chapter1.xhtml", "<html>edited</html>");
        form.Form().Handle(TFormEvent::Tick);
        EXPECT_TRUE(form.Form().IsModified());
        return form;
    }

    // Clicks Preview, expecting the "Information" box, which it answers.
    void PreviewExpectingTheBox(TMainWindow& form)
    {
        answers_.PressBoxButton(QMessageBox::Ok);
        QTest::mouseClick(form.PreviewBtn, Qt::LeftButton);
        ASSERT_EQ(answers_.Boxes.size(), 1u);
        const TShownBox& box = answers_.Boxes[0];
        EXPECT_EQ(box.title, "Information");
        EXPECT_EQ(box.text, NoReaderText);
        EXPECT_EQ(box.icon, QMessageBox::Information);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
    }

    // What `unzip` finds in a book.
    std::map<std::string, std::string> Unzipped(const std::string& book)
    {
        const std::string folder = root_ / ("unzipped" + std::to_string(unzips_++) + "/");
        const TestSupport::TRun run = TestSupport::RunProgram({"/usr/bin/unzip", "-q", book, "-d", folder});
        EXPECT_EQ(run.status, 0) << run.err;
        return TestSupport::ReadTree(folder);
    }

private:
    int unzips_ = 0;
};

// ---------------------------------------------------------------- which reader

struct TReaderDesktop {
    const char* what;
    std::vector<const char*> applications;  // each started as "<name> %f"
    const char* mimeApps;
    bool mimeDatabase;
    const char* expected;  // the reader's desktop entry; "" for none
};

void PrintTo(const TReaderDesktop& desktop, std::ostream* out)
{
    *out << desktop.what;
}

class TEpubReaderTest : public TDesktopTest, public ::testing::WithParamInterface<TReaderDesktop> {};

TEST_P(TEpubReaderTest, TheReaderIsTheDefaultForBooksOrTheNextThatClaimsThemButNeverThisTool)
{
    const TReaderDesktop& desktop = GetParam();
    for (const char* name : desktop.applications)
        MakeApplication(name, std::string(name) + " %f");
    WriteMimeApps(desktop.mimeApps);
    if (desktop.mimeDatabase)
        UseMimeDatabase();
    EXPECT_EQ(Platform::EpubReader(), desktop.expected);
}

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
    const char* exec;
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
    const std::string file = root_ / "my book $HOME.epub";
    TestSupport::WriteFile(file, "");
    const std::string uri = Platform::FileUri(file);
    ASSERT_EQ(uri, UriOf(file));

    ASSERT_EQ(Platform::StartApplication("app.desktop", uri), c.started);
    if (!c.started) {
        EXPECT_FALSE(Platform::PathExists(Log("app")));
        return;
    }
    std::vector<std::string> expected;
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
    ASSERT_TRUE(WaitUntil([&] { return !RecordedStarts(Log("app")).empty(); }));
    EXPECT_EQ(RecordedStarts(Log("app")), std::vector<std::vector<std::string>>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    ExecLines, TStartApplicationTest,
    ::testing::Values(
        TExecCase{"PathForF", "", "app %f", true, {"<file>"}},
        TExecCase{"UriForU", "", "app --open %U", true, {"--open", "<uri>"}},
        TExecCase{"QuotedArguments", "", "\"app\" \"two words\" \"costs \\\\$5\" %F", true,
                  {"two words", "costs $5", "<file>"}},
        TExecCase{"OtherFieldCodes", "Icon=app-icon\n", "app %i --name=%c %k 100%% %d%D %n %N %v %m %f", true,
                  {"--icon", "app-icon", "--name=app", "<entry>", "100%", "<file>"}},
        TExecCase{"IconCodeWithoutIcon", "", "app %i %u", true, {"<uri>"}},
        TExecCase{"NoFileCode", "", "app --view", true, {"--view", "<file>"}},
        TExecCase{"NeedsATerminal", "Terminal=true\n", "app %f", false, {}},
        TExecCase{"DeletedEntry", "Hidden=true\n", "app %f", false, {}}),
    [](const ::testing::TestParamInfo<TExecCase>& info) { return std::string(info.param.what); });

TEST_F(TDesktopTest, AProgramThatCannotRunIsNotStarted)
{
    MakeApplication("app", "app %f");
    TestSupport::WriteFile(Bin() + "app", "#!/nonexistent/interpreter\n");
    EXPECT_FALSE(Platform::StartApplication("app.desktop", Platform::FileUri(Home())));
}

// ---------------------------------------------------------------- preview

TEST_F(TDesktopTest, TheReaderGetsAFreshCopyPerPreviewPackedUnderTheBusyCursorHoldingTheUnsavedEdit)
{
    MakeApplication("reader", "reader %f");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=reader.desktop\n");
    const std::string book = MakeBook("my book.epub", SmallStyledBook);
    const std::string bookBytes = TestSupport::ReadFile(book);
    TMainWindow& form = OpenEditedBook(book);
    const std::string work = form.Form().GetWorkFolder();
    const auto workTree = TestSupport::ReadTree(work);
    auto packedTree = workTree;
    packedTree["mimetype"] = "application/epub+zip";

    std::vector<std::vector<std::string>> expected;
    for (const char* name : {"~quorl_epub0.epub", "~quorl_epub1.epub"}) {
        SCOPED_TRACE(name);
        const std::string copy = Tmp() + name;
        std::vector<int> shapes;
        {
            TestSupport::TFaultScope watch(-1, 0,
                                           [&](Platform::TFaultPoint) { shapes.push_back(OverrideCursorShape()); });
            QTest::mouseClick(form.PreviewBtn, Qt::LeftButton);
        }
        ASSERT_FALSE(shapes.empty());
        EXPECT_EQ(shapes, std::vector<int>(shapes.size(), int(Qt::WaitCursor)));
        EXPECT_EQ(OverrideCursorShape(), -1);
        expected.push_back({copy});
        ASSERT_TRUE(WaitUntil([&] { return RecordedStarts(Log("reader")).size() == expected.size(); }));
        EXPECT_EQ(RecordedStarts(Log("reader")), expected);
        EXPECT_EQ(Unzipped(copy), packedTree);
        TestSupport::TZipLayout layout;
        ASSERT_TRUE(TestSupport::ReadZipLayout(TestSupport::ReadFile(copy), layout));
        EXPECT_EQ(layout.entries.at(0).name, "mimetype");
        EXPECT_EQ(layout.entries.at(0).method, 0);
    }
    EXPECT_TRUE(answers_.Boxes.empty());
    EXPECT_EQ(TestSupport::ReadFile(book), bookBytes);
    EXPECT_EQ(TestSupport::ReadTree(work), workTree);
    EXPECT_EQ(form.Form().GetWorkFolder(), work);
    EXPECT_TRUE(form.Form().IsModified());
    EXPECT_TRUE(form.SaveBtn->isEnabled());
    EXPECT_EQ(form.CancelBtn->text(), "Cancel Changes");
    EXPECT_TRUE(form.PreviewBtn->isEnabled());
}

TEST_F(TDesktopTest, WithNoReaderThePreviewSaysSoAndMakesNoCopy)
{
    MakeApplication("quorl_epub", "quorl_epub %f");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=quorl_epub.desktop\n");
    TMainWindow& form = OpenEditedBook(MakeBook("book.epub", SmallStyledBook));
    PreviewExpectingTheBox(form);
    EXPECT_EQ(PreviewCopies(Tmp()), std::vector<std::string>{});
    EXPECT_FALSE(Platform::PathExists(Log("quorl_epub")));
    EXPECT_TRUE(form.Form().IsModified());
}

TEST_F(TDesktopTest, AReaderThatCannotStartGetsTheBoxAfterTheCopy)
{
    MakeApplication("reader", "reader %f");
    TestSupport::WriteFile(Bin() + "reader", "#!/nonexistent/interpreter\n");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=reader.desktop\n");
    TMainWindow& form = OpenEditedBook(MakeBook("book.epub", SmallStyledBook));
    PreviewExpectingTheBox(form);
    ASSERT_EQ(PreviewCopies(Tmp()), std::vector<std::string>{"~quorl_epub0.epub"});
    EXPECT_EQ(Unzipped(Tmp() + "~quorl_epub0.epub").at("OEBPS/chapter1.xhtml"), "<html>edited</html>");
    EXPECT_TRUE(form.Form().IsModified());
}

TEST_F(TDesktopTest, AFailedPackingGetsTheBoxWipesTheCopyAndStartsNothing)
{
    MakeApplication("reader", "reader %f");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=reader.desktop\n");
    TMainWindow& form = OpenEditedBook(MakeBook("book.epub", SmallStyledBook));
    {
        TestSupport::TFaultScope fullDisk(0, ENOSPC);
        PreviewExpectingTheBox(form);
    }
    EXPECT_EQ(PreviewCopies(Tmp()), std::vector<std::string>{});
    EXPECT_FALSE(Platform::PathExists(Log("reader")));
    EXPECT_TRUE(form.Form().IsModified());
}

// The temp folder refuses the copy (here: it is root's, and nobody tries):
// the preview's box, not the general error box, and no copy; the reader is
// there all along, as the next preview shows.
TEST_F(TDesktopTest, ATempFolderThatRefusesTheCopyGetsTheBox)
{
    MakeApplication("reader", "reader %f");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=reader.desktop\n");
    ASSERT_EQ(chmod(root_.Path().c_str(), 0755), 0);  // nobody reads the desktop as we do
    TMainWindow& form = OpenEditedBook(MakeBook("book.epub", SmallStyledBook));
    {
        const TestSupport::TAccessAsNobody nobody;
        PreviewExpectingTheBox(form);
    }
    EXPECT_EQ(PreviewCopies(Tmp()), std::vector<std::string>{});
    EXPECT_FALSE(Platform::PathExists(Log("reader")));
    EXPECT_TRUE(form.Form().IsModified());

    QTest::mouseClick(form.PreviewBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !RecordedStarts(Log("reader")).empty(); }));
    EXPECT_EQ(RecordedStarts(Log("reader")), std::vector<std::vector<std::string>>{{Tmp() + "~quorl_epub0.epub"}});
    EXPECT_EQ(answers_.Boxes.size(), 1u);
}

TEST_F(TDesktopTest, ThePreviewCopyOfTheSampleBookPassesEpubcheck)
{
    MakeApplication("reader", "reader %f");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=reader.desktop\n");
    const std::string book = Books() + "sample.epub";
    std::filesystem::copy_file(std::string(QUORL_SOURCE_DIR) + "/examples/sample.epub", book);
    TMainWindow& form = OpenWindow({book});
    QTest::mouseClick(form.PreviewBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !RecordedStarts(Log("reader")).empty(); }));
    const std::string copy = Tmp() + "~quorl_epub0.epub";
    ASSERT_EQ(RecordedStarts(Log("reader")), std::vector<std::vector<std::string>>{{copy}});
    TestSupport::ExpectEpubcheckAccepts(copy);
}

// ---------------------------------------------------------------- file manager and help

TEST_F(TDesktopTest, TheFileManagerGetsTheWorkFolderItself)
{
    MakeApplication("files", "files %U");
    WriteMimeApps("[Default Applications]\ninode/directory=files.desktop\n");
    TMainWindow& form = OpenWindow({MakeBook("my book.epub", SmallStyledBook)});
    const std::string work = form.Form().GetWorkFolder();
    QTest::mouseClick(form.ViewAllBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !RecordedStarts(Log("files")).empty(); }));
    EXPECT_EQ(RecordedStarts(Log("files")), std::vector<std::vector<std::string>>{{UriOf(work)}});
    EXPECT_TRUE(answers_.Boxes.empty());
}

// With no program for a folder or a page, View All and F1 each say so in
// the "Information" box and give the path to open by hand.
TEST_F(TDesktopTest, WithNoProgramForThemViewAllAndHelpGiveThePathToOpenByHand)
{
    UseMimeDatabase();
    TMainWindow& form = OpenWindow({MakeBook("my book.epub", SmallStyledBook)});
    answers_.PressBoxButton();
    QTest::mouseClick(form.ViewAllBtn, Qt::LeftButton);
    QApplication::setActiveWindow(&form);  // F1 goes to the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    answers_.PressBoxButton();
    QTest::keyClick(form.LstBx, Qt::Key_F1);
    ASSERT_EQ(answers_.Boxes.size(), 2u);
    for (const TShownBox& box : answers_.Boxes) {
        EXPECT_EQ(box.title, "Information");
        EXPECT_EQ(box.icon, QMessageBox::Information);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
    }
    EXPECT_EQ(answers_.Boxes[0].text.toStdString(),
              "No program could be found to open \"" + form.Form().GetWorkFolder() + "\". Open it by hand.");

    const std::string help = answers_.Boxes[1].text.toStdString();
    const std::string before = "No program could be found to open \"", after = "\". Open it by hand.";
    ASSERT_EQ(help.rfind(before, 0), 0u) << help;
    ASSERT_GT(help.size(), before.size() + after.size());
    ASSERT_EQ(help.substr(help.size() - after.size()), after) << help;
    const std::string page = help.substr(before.size(), help.size() - before.size() - after.size());
    EXPECT_EQ(page.substr(page.rfind("/en/")), "/en/help/quorl_epub.htm");
    EXPECT_TRUE(Platform::StatPath(page).isRegular) << page;
}

// A file manager that is registered but cannot start: the same box.
TEST_F(TDesktopTest, AFileManagerThatCannotStartGetsTheBox)
{
    MakeApplication("files", "files %U");
    TestSupport::WriteFile(Bin() + "files", "#!/nonexistent/interpreter\n");
    WriteMimeApps("[Default Applications]\ninode/directory=files.desktop\n");
    TMainWindow& form = OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    answers_.PressBoxButton();
    QTest::mouseClick(form.ViewAllBtn, Qt::LeftButton);
    ASSERT_EQ(answers_.Boxes.size(), 1u);
    EXPECT_EQ(answers_.Boxes[0].text.toStdString(),
              "No program could be found to open \"" + form.Form().GetWorkFolder() + "\". Open it by hand.");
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

    std::size_t requests = 0;
    const auto expectHelpOpened = [&](const char* how) {
        SCOPED_TRACE(how);
        ++requests;
        ASSERT_TRUE(WaitUntil([&] { return RecordedStarts(Log("browser")).size() == requests; }));
        EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    };
    for (QWidget* control : std::initializer_list<QWidget*>{form.LstBx, form.EditBtn, form.PreviewBtn, form.CancelBtn}) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F1);
        expectHelpOpened(control->metaObject()->className());
    }
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::EnterWhatsThisMode));
    expectHelpOpened("title bar");
    QWhatsThis::enterWhatsThisMode();
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    expectHelpOpened("what's-this mode");

    for (const std::vector<std::string>& start : RecordedStarts(Log("browser"))) {
        ASSERT_EQ(start.size(), 1u);
        const std::string& address = start[0];
        EXPECT_EQ(address.rfind("file:///", 0), 0u) << address;
        const std::string suffix = "/en/help/quorl_epub.htm";
        EXPECT_EQ(address.substr(address.size() - suffix.size()), suffix);
        const std::string page = QUrl(QString::fromStdString(address)).toLocalFile().toStdString();
        EXPECT_TRUE(Platform::StatPath(page).isRegular) << page;
    }
    EXPECT_TRUE(answers_.Boxes.empty());
    EXPECT_FALSE(form.Form().IsModified());
}
