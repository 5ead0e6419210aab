// qepub check, and the checks that qepub pack runs.
#include <gtest/gtest.h>

#include "run.h"
#include "cli_fixture.h"
#include "support/tempdir.h"
#include "support/tree.h"

namespace {

using CliTest::Qepub;
using CliTest::RunProgram;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

// A book packed from MakeWorkFolder's folder, with a page that is not
// well-formed, a file outside the manifest and a compressed "mimetype".
std::string BadBook()
{
    TestSupport::TZipBuilder zip;
    zip.Deflated("mimetype", "application/epub+zip");
    zip.Deflated("META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
                                           "media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
    // The manifest names the page alone, which leaves OEBPS/stray.css as the unlisted file. The
    // href is relative to the folder of content.opf.
    zip.Deflated("OEBPS/content.opf", "<package><manifest><item href=\"Text/ch1.xhtml\"/></manifest></package>");
    zip.Deflated("OEBPS/Text/ch1.xhtml", "<p>\none</b>");
    zip.Deflated("OEBPS/stray.css", "");
    return zip.Build();
}

TEST(QepubCheck, AGoodBookOrFolderHasNoProblems)
{
    TTempDir dir;
    CliTest::MakeWorkFolder(dir);
    // The folder and the book packed from it must give the same clean result, so packing has to
    // succeed before the loop can check the book.
    ASSERT_EQ(RunProgram({Qepub(), "pack", "work", "book.epub"}, dir.Path()).status, 0);
    for (const char* target : {"book.epub", "work"}) {
        const CliTest::TRun run = RunProgram({Qepub(), "check", target}, dir.Path());
        EXPECT_EQ(run.status, 0) << target << run.err;
        EXPECT_EQ(run.out, "0 errors, 0 warnings\n") << target;
        EXPECT_EQ(run.err, "") << target;
    }
}

TEST(QepubCheck, PrintsEveryProblemErrorsFirstAndTheCounts)
{
    TTempDir dir;
    WriteFile(dir / "bad.epub", BadBook());
    const CliTest::TRun run = RunProgram({Qepub(), "check", "bad.epub"}, dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    const std::string out = run.out;
    const std::size_t mimetype = out.find("mimetype: ");
    const std::size_t page = out.find("OEBPS/Text/ch1.xhtml, line 2, column ");
    const std::size_t stray = out.find("OEBPS/stray.css: ");
    // These must stop the test when a text is missing: npos is the largest std::size_t, so a
    // missing "stray" would otherwise pass the order comparison below.
    ASSERT_NE(mimetype, std::string::npos) << out;
    ASSERT_NE(page, std::string::npos) << out;
    ASSERT_NE(stray, std::string::npos) << out;
    EXPECT_LT(page, mimetype);  // errors in path order ("O" < "m"), then the warning
    EXPECT_LT(mimetype, stray);
    EXPECT_NE(out.find("(PKG-007)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("(RSC-016)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("(OPF-003)\n"), std::string::npos) << out;
    // Takes the last line of the output. The search starts at size - 2 to skip the final line
    // break and finds the one before it: in "a\nb\n" it starts at index 2, finds index 1, and the
    // text from index 2 is "b\n".
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "2 errors, 1 warning\n") << out;
}

TEST(QepubCheck, AFileThatIsNoBookIsAnErrorAndNoArgumentIsMisuse)
{
    TTempDir dir;
    WriteFile(dir / "text.epub", "just text\n");
    const CliTest::TRun run = RunProgram({Qepub(), "check", "text.epub"}, dir.Path());
    EXPECT_EQ(run.status, 1);
    // A problem of the whole book has no file name, so its line is the text without a place before
    // it.
    EXPECT_EQ(run.out, "the book is not a ZIP archive (PKG-004)\n1 error, 0 warnings\n");
    // Both too few and too many arguments count as misuse, with status 2, which keeps a wrong
    // command line apart from a book with errors, status 1.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"check"}, {"check", "a", "b"}}) {
        std::vector<std::string> argv = {Qepub()};
        argv.insert(argv.end(), words.begin(), words.end());
        const CliTest::TRun misuse = RunProgram(argv, dir.Path());
        EXPECT_EQ(misuse.status, 2);
        EXPECT_NE(misuse.err.find("check takes BOOK|DIR"), std::string::npos) << misuse.err;
    }
}

// Warnings and errors alike are told on stderr, and the book is packed.
TEST(QepubPack, TellsWhatTheChecksFindAndStillPacks)
{
    TTempDir dir;
    CliTest::MakeWorkFolder(dir);
    // Replaces the good page with one whose "p" is never closed, the single error of this folder.
    WriteFile(dir / "work/OEBPS/Text/ch1.xhtml", "<p>one");
    const CliTest::TRun run = RunProgram({Qepub(), "pack", "work", "book.epub"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // Searching backwards from position 0 can match only at the start, so this asks that the
    // report is the first thing on stderr.
    EXPECT_EQ(run.err.rfind("OEBPS/Text/ch1.xhtml, line 1, column ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("(RSC-016)\n1 error, 0 warnings\n"), std::string::npos) << run.err;
    // The work folder holds three files; the fourth entry is one that pack adds.
    EXPECT_EQ(CliTest::EntryNames(dir / "book.epub").size(), 4u);
}

TEST(QepubPack, StrictRefusesAFolderWithAnErrorAndWritesNothing)
{
    TTempDir dir;
    CliTest::MakeWorkFolder(dir);
    WriteFile(dir / "work/OEBPS/Text/ch1.xhtml", "<p>one");
    const CliTest::TRun refused = RunProgram({Qepub(), "pack", "--strict", "work", "book.epub"}, dir.Path());
    EXPECT_EQ(refused.status, 1);
    // One search string covers the end of the report, the counts and the refusal, so it also fixes
    // their order.
    EXPECT_NE(refused.err.find("(RSC-016)\n1 error, 0 warnings\nCannot save \"book.epub\": "), std::string::npos)
        << refused.err;
    // The whole listing is compared, so a partly written file under another name would fail this
    // as well as a finished book.
    EXPECT_EQ(TestSupport::FolderNames(dir.Path()), std::vector<std::string>{"work"});

    // With the page mended and an unlisted file added, only a warning is left, and --strict lets
    // that through. The option stands after the operands here, so both positions are covered.
    WriteFile(dir / "work/OEBPS/Text/ch1.xhtml", "<p>one</p>");
    WriteFile(dir / "work/OEBPS/stray.css", "");
    const CliTest::TRun packed = RunProgram({Qepub(), "pack", "work", "book.epub", "--strict"}, dir.Path());
    EXPECT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(packed.err, "OEBPS/stray.css: the file is not listed in the manifest (OPF-003)\n0 errors, 1 warning\n");
    // One more than the four entries of the plain work folder: the file missing from the manifest
    // is packed all the same.
    EXPECT_EQ(CliTest::EntryNames(dir / "book.epub").size(), 5u);
}

}  // namespace
