// What the form hands to other programs: the preview in the EPUB reader, the
// work folder in the file manager and the help page, each against a desktop
// made up for the test. GIO reads the desktop's folders once per process, so
// every test here runs in a process of its own (as each CTest entry does).
#include "../form_fixture.h"

#include "platform/desktop.h"
#include "support/access.h"
#include "support/faults.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipcheck.h"

#include <filesystem>
#include <map>

#include <sys/stat.h>

using namespace FormTest;
using TestSupport::WaitForStarts;

namespace {

// The preview tests compare the whole text of the box, so a change to the form's wording must be
// repeated here.
const char* const NoReaderText =
    "Sorry, but quorl_epub cannot detect an EPUB reader in your system, or there are problems with running it.";

// The names in `folder` that begin with "~quorl_epub".
std::vector<std::string> PreviewCopies(const std::string& folder)
{
    std::vector<std::string> copies;
    for (const std::string& name : TestSupport::FolderNames(folder)) {
        // rfind with position 0 can match at the start only, which makes it a test for the prefix.
        if (name.rfind("~quorl_epub", 0) == 0)
            copies.push_back(name);
    }
    return copies;
}

// The text of the box that names what to open by hand.
std::string OpenByHandText(const std::string& what)
{
    return "No program could be found to open \"" + what + "\". Open it by hand.";
}

class THandOverTest : public TFormTest {
protected:
    void SetUp() override
    {
        // The base class sets up first. GTEST_SKIP then returns from SetUp, and GoogleTest does
        // not run the body of a test skipped there, so no test is judged by a desktop that an
        // earlier one left in GIO's memory.
        TFormTest::SetUp();
        if (TestsInProcess() > 1)
            GTEST_SKIP() << "the desktop is read once per process; run this test in a process of its own";
    }

    // The form on a book with an unsaved edit in chapter 1.
    TMainForm& OpenEditedBook(const std::string& book)
    {
        // The edit is written straight to the work folder, as another program would do it, and the
        // form notices it at the next Tick. The check is an EXPECT because ASSERT needs a function
        // that returns nothing.
        TMainForm& form = OpenForm({book});
        TestSupport::WriteFile(form.GetWorkFolder() + "OEBPS/chapter1.xhtml", "<html>edited</html>");
        Send(TFormEvent::Tick);
        EXPECT_TRUE(form.IsModified());
        return form;
    }

    // Previews, expecting the "Information" box saying `text`, which it answers.
    void PreviewExpectingTheBox(const std::string& text = NoReaderText)
    {
        // The answer is prepared before the click, as the box comes up while the click is handled.
        view().AnswerBox(TBoxAnswer::Ok);
        Send(TFormEvent::PreviewClicked);
        // Counts every box the view has recorded, so none may have been shown before this preview.
        // A failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_EQ(view().Boxes.size(), 1u);
        const TShownBox& box = view().Boxes[0];
        EXPECT_EQ(box.title, "Information");
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.icon, TBoxIcon::Information);
        EXPECT_EQ(box.buttons, TBoxButtons::Ok);
    }

    // What `unzip` finds in a book.
    std::map<std::string, std::string> Unzipped(const std::string& book)
    {
        // The counter gives every call a folder of its own, "unzipped0/", then "unzipped1/", so
        // files from one copy cannot hide a gap in the next.
        const std::string folder = Root / ("unzipped" + std::to_string(Unzips++) + "/");
        const TestSupport::TRun run = TestSupport::RunProgram({"/usr/bin/unzip", "-q", book, "-d", folder});
        EXPECT_EQ(run.status, 0) << run.err;
        return TestSupport::ReadTree(folder);
    }

private:
    int Unzips = 0;
};

}  // namespace

// ---------------------------------------------------------------- preview

TEST_F(THandOverTest, TheReaderGetsAFreshCopyPerPreviewPackedUnderTheBusyCursorHoldingTheUnsavedEdit)
{
    MakeApplication("reader", "reader %f");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=reader.desktop\n");
    const std::string book = MakeBook("my book.epub", SmallStyledBook);
    const std::string bookBytes = TestSupport::ReadFile(book);
    TMainForm& form = OpenEditedBook(book);
    const std::string work = form.GetWorkFolder();
    const auto workTree = TestSupport::ReadTree(work);
    auto packedTree = workTree;
    // The work folder has no "mimetype" file, since unpacking leaves it out. Packing has to add
    // it, so the expected copy is the work tree plus this one entry.
    packedTree["mimetype"] = "application/epub+zip";

    std::vector<std::vector<std::string>> expected;
    // The first copy is still there at the second preview, so the number goes from 0 to 1 and the
    // earlier file is not written over.
    for (const char* name : {"~quorl_epub0.epub", "~quorl_epub1.epub"}) {
        SCOPED_TRACE(name);
        const std::string copy = Tmp() + name;
        view().BusyChanges.clear();
        std::vector<bool> busyAtPoints;
        {
            // Used here as a probe: the callback runs at the fault points passed during the
            // preview and notes whether the last busy change switched the cursor on. The inner
            // block ends the watch before the checks that follow.
            TestSupport::TFaultScope watch(-1, 0, [&](Platform::TFaultPoint) {
                busyAtPoints.push_back(!view().BusyChanges.empty() && view().BusyChanges.back());
            });
            Send(TFormEvent::PreviewClicked);
        }
        // Needed because the next comparison would also hold for an empty list, if no fault point
        // had been passed at all.
        ASSERT_FALSE(busyAtPoints.empty());
        EXPECT_EQ(busyAtPoints, std::vector<bool>(busyAtPoints.size(), true));
        EXPECT_EQ(view().BusyChanges, (std::vector<bool>{true, false}));
        // The log keeps the starts of both rounds, so the expected list grows along with it: one
        // start after the first preview, two after the second.
        expected.push_back({copy});
        EXPECT_EQ(WaitForStarts(Log("reader"), expected.size()), expected);
        EXPECT_EQ(Unzipped(copy), packedTree);
        TestSupport::TZipLayout layout;
        ASSERT_TRUE(TestSupport::ReadZipLayout(TestSupport::ReadFile(copy), layout));
        // The EPUB container format wants "mimetype" as the first entry and uncompressed, which is
        // method 0. A comparison of unzipped trees cannot show either.
        EXPECT_EQ(layout.entries.at(0).name, "mimetype");
        EXPECT_EQ(layout.entries.at(0).method, 0);
    }
    EXPECT_TRUE(view().Boxes.empty());
    // A preview is no save: the book keeps its bytes, the work folder gains no "mimetype", and the
    // form still counts as modified, with Save enabled.
    EXPECT_EQ(TestSupport::ReadFile(book), bookBytes);
    EXPECT_EQ(TestSupport::ReadTree(work), workTree);
    EXPECT_EQ(form.GetWorkFolder(), work);
    EXPECT_TRUE(form.IsModified());
    EXPECT_TRUE(SaveEnabled());
    EXPECT_EQ(CancelCaption(), "Cancel Changes");
}

TEST_F(THandOverTest, WithNoReaderThePreviewSaysSoAndMakesNoCopy)
{
    // The one program registered for books is quorl_epub itself. It must not count as a reader, or
    // a preview would open the copy in another quorl_epub.
    MakeApplication("quorl_epub", "quorl_epub %f");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=quorl_epub.desktop\n");
    TMainForm& form = OpenEditedBook(MakeBook("book.epub", SmallStyledBook));
    PreviewExpectingTheBox();
    EXPECT_EQ(PreviewCopies(Tmp()), std::vector<std::string>{});
    EXPECT_FALSE(Platform::StatEntry(Log("quorl_epub")).found);
    EXPECT_TRUE(form.IsModified());
    // The cursor never turned busy, so the lack of a reader was found before any packing began.
    EXPECT_TRUE(view().BusyChanges.empty());
}

TEST_F(THandOverTest, AReaderThatCannotStartGetsTheBoxAfterTheCopy)
{
    MakeApplication("reader", "reader %f");
    // The program is registered and its file exists, but the interpreter on its first line does
    // not, so the system cannot run it. The failure therefore shows only at the start, after the
    // copy is packed.
    TestSupport::WriteFile(Bin() + "reader", "#!/nonexistent/interpreter\n");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=reader.desktop\n");
    TMainForm& form = OpenEditedBook(MakeBook("book.epub", SmallStyledBook));
    // The copy is complete at this point, so the box adds its path, and the file must stay for the
    // user to open.
    PreviewExpectingTheBox(std::string(NoReaderText) + " Open \"" + Tmp() + "~quorl_epub0.epub\" by hand.");
    ASSERT_EQ(PreviewCopies(Tmp()), std::vector<std::string>{"~quorl_epub0.epub"});
    EXPECT_EQ(Unzipped(Tmp() + "~quorl_epub0.epub").at("OEBPS/chapter1.xhtml"), "<html>edited</html>");
    EXPECT_TRUE(form.IsModified());
}

TEST_F(THandOverTest, AFailedPackingGetsTheBoxWipesTheCopyAndStartsNothing)
{
    MakeApplication("reader", "reader %f");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=reader.desktop\n");
    TMainForm& form = OpenEditedBook(MakeBook("book.epub", SmallStyledBook));
    {
        // Makes a file operation of the packing fail as on a full disk. The fault ends with the
        // block, before the folder is looked at.
        TestSupport::TFaultScope fullDisk(0, ENOSPC);
        // The plain text without a path is expected, since the unfinished copy is wiped and there
        // is nothing to open by hand.
        PreviewExpectingTheBox();
    }
    EXPECT_EQ(PreviewCopies(Tmp()), std::vector<std::string>{});
    EXPECT_FALSE(Platform::StatEntry(Log("reader")).found);
    EXPECT_TRUE(form.IsModified());
}

// The temp folder refuses the copy (here: it is root's, and nobody tries):
// the preview's box, not the general error box, and no copy; the reader is
// there all along, as the next preview shows.
TEST_F(THandOverTest, ATempFolderThatRefusesTheCopyGetsTheBox)
{
    MakeApplication("reader", "reader %f");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=reader.desktop\n");
    ASSERT_EQ(chmod(Root.Path().c_str(), 0755), 0);  // nobody reads the desktop as we do
    TMainForm& form = OpenEditedBook(MakeBook("book.epub", SmallStyledBook));
    {
        // Access is limited to this block alone, so the checks after it and the second preview run
        // with the test's own rights again.
        const TestSupport::TAccessAsNobody nobody;
        PreviewExpectingTheBox();
    }
    EXPECT_EQ(PreviewCopies(Tmp()), std::vector<std::string>{});
    EXPECT_FALSE(Platform::StatEntry(Log("reader")).found);
    EXPECT_TRUE(form.IsModified());

    Send(TFormEvent::PreviewClicked);
    // The copy is numbered 0, so the refused attempt used up no number.
    EXPECT_EQ(WaitForStarts(Log("reader"), 1), std::vector<std::vector<std::string>>{{Tmp() + "~quorl_epub0.epub"}});
    // Still the one box from the refused preview: the second one succeeded without any.
    EXPECT_EQ(view().Boxes.size(), 1u);
}

TEST_F(THandOverTest, ThePreviewCopyOfTheSampleBookPassesEpubcheck)
{
    MakeApplication("reader", "reader %f");
    WriteMimeApps("[Default Applications]\napplication/epub+zip=reader.desktop\n");
    const std::string book = Books() + "sample.epub";
    // The form opens a copy in the test's own folder, so the sample in the source tree is not
    // touched.
    std::filesystem::copy_file(std::string(QUORL_SOURCE_DIR) + "/examples/sample.epub", book);
    OpenForm({book});
    Send(TFormEvent::PreviewClicked);
    const std::string copy = Tmp() + "~quorl_epub0.epub";
    // The book has no edit here, and the preview still makes a copy and hands it over. The test
    // stops if the reader did not get exactly this path, as epubcheck would then be run on the
    // wrong file.
    ASSERT_EQ(WaitForStarts(Log("reader"), 1), std::vector<std::vector<std::string>>{{copy}});
    TestSupport::ExpectEpubcheckAccepts(copy);
}

// ---------------------------------------------------------------- file manager and help

TEST_F(THandOverTest, TheFileManagerGetsTheWorkFolderItself)
{
    MakeApplication("files", "files %U");
    WriteMimeApps("[Default Applications]\ninode/directory=files.desktop\n");
    TMainForm& form = OpenForm({MakeBook("my book.epub", SmallStyledBook)});
    // Makes sure the folder has no number added to its name, as the address expected below is
    // spelled out from that name.
    ASSERT_EQ(form.GetWorkFolder(), Docs() + "my book.epub/");
    Send(TFormEvent::ViewAllClicked);
    EXPECT_EQ(WaitForStarts(Log("files"), 1),
              std::vector<std::vector<std::string>>{{"file://" + Docs() + "my%20book.epub/"}});
    EXPECT_TRUE(view().Boxes.empty());
}

// With no program for a folder or a page, View All and help each say so in
// the "Information" box and give the path to open by hand.
TEST_F(THandOverTest, WithNoProgramForThemViewAllAndHelpGiveThePathToOpenByHand)
{
    // File types can be recognised, but no program is registered for them, so both requests fail
    // for want of a program.
    UseMimeDatabase();
    TMainForm& form = OpenForm({MakeBook("my book.epub", SmallStyledBook)});
    view().AnswerBox(TBoxAnswer::Ok);
    Send(TFormEvent::ViewAllClicked);
    view().AnswerBox(TBoxAnswer::Ok);
    Send(TFormEvent::HelpRequested);
    ASSERT_EQ(view().Boxes.size(), 2u);
    for (const TShownBox& box : view().Boxes) {
        EXPECT_EQ(box.title, "Information");
        EXPECT_EQ(box.icon, TBoxIcon::Information);
        EXPECT_EQ(box.buttons, TBoxButtons::Ok);
    }
    EXPECT_EQ(view().Boxes[0].text, OpenByHandText(form.GetWorkFolder()));

    const std::string help = view().Boxes[1].text;
    const std::string before = "No program could be found to open \"", after = "\". Open it by hand.";
    ASSERT_EQ(help.rfind(before, 0), 0u) << help;
    // Guards the cutting below: the text must be longer than its two fixed parts together, or the
    // unsigned subtraction would wrap around.
    ASSERT_GT(help.size(), before.size() + after.size());
    ASSERT_EQ(help.substr(help.size() - after.size()), after) << help;
    // What remains between the two fixed parts is the path itself. It is then looked up on disk,
    // so the box is shown to give a path that the user can really open.
    const std::string page = help.substr(before.size(), help.size() - before.size() - after.size());
    EXPECT_EQ(page.substr(page.rfind("/en/")), "/en/help/quorl_epub.htm");
    EXPECT_TRUE(Platform::StatPath(page).isRegular) << page;
}

// A file manager that is registered but cannot start: the same box.
TEST_F(THandOverTest, AFileManagerThatCannotStartGetsTheBox)
{
    MakeApplication("files", "files %U");
    TestSupport::WriteFile(Bin() + "files", "#!/nonexistent/interpreter\n");
    WriteMimeApps("[Default Applications]\ninode/directory=files.desktop\n");
    TMainForm& form = OpenForm({MakeBook("book.epub", SmallStyledBook)});
    view().AnswerBox(TBoxAnswer::Ok);
    Send(TFormEvent::ViewAllClicked);
    ASSERT_EQ(view().Boxes.size(), 1u);
    // The text is the same as when no program is registered at all, so the user gets the path in
    // either case.
    EXPECT_EQ(view().Boxes[0].text, OpenByHandText(form.GetWorkFolder()));
}

// Help opens the shipped page in the browser, with no busy cursor, and
// changes nothing of the book.
TEST_F(THandOverTest, HelpOpensTheShippedPage)
{
    MakeApplication("browser", "browser %u");
    UseMimeDatabase();
    // Help is looked up by the type of the page, text/html, so the program registered for that
    // type gets it.
    WriteMimeApps("[Default Applications]\ntext/html=browser.desktop\n");
    TMainForm& form = OpenForm({MakeBook("book.epub", SmallStyledBook)});
    Send(TFormEvent::HelpRequested);
    const std::vector<std::vector<std::string>> starts = WaitForStarts(Log("browser"), 1);
    ASSERT_EQ(starts.size(), 1u);
    // The browser is started once and with one argument, the address of the page.
    ASSERT_EQ(starts[0].size(), 1u);
    const std::string& address = starts[0][0];
    ASSERT_EQ(address.rfind("file://", 0), 0u) << address;
    const std::string suffix = "/en/help/quorl_epub.htm";
    EXPECT_EQ(address.substr(address.size() - suffix.size()), suffix);
    // The rest of the address is used as a path, to show that the page handed over is a file that
    // exists and not just a well-formed address.
    const std::string page = address.substr(std::string("file://").size());
    EXPECT_TRUE(Platform::StatPath(page).isRegular) << page;
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_TRUE(view().BusyChanges.empty());
    EXPECT_FALSE(form.IsModified());
}
