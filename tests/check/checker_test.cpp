#include "check/checker.h"

#include <gtest/gtest.h>

#include "crafted_books.h"
#include "platform/platform.h"
#include "support/tempdir.h"
#include "support/tree.h"

namespace {

using CheckTest::TExpected;
using CheckTest::TFiles;
using TestSupport::TTempDir;

// True when every part of every path can be a name on this system (Windows
// refuses "a:b.css" and "img.").
bool SystemKeepsTheNames(const TFiles& files)
{
    for (const auto& [path, content] : files) {
        std::size_t start = 0;
        for (std::size_t end = path.find('/');; end = path.find('/', start)) {
            if (!Platform::NameProblem(path.substr(start, end - start)).empty())
                return false;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return true;
}

// Writes the files under `folder` (a path ending in "/"), making their folders.
void WriteFolder(const std::string& folder, const TFiles& files)
{
    for (const auto& [path, content] : files) {
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            Platform::MakeFolder(folder + path.substr(0, slash));
        TestSupport::WriteFile(folder + path, content);
    }
}

TEST(CheckBook, ReportsExactlyTheFaultEachCraftedBookCarries)
{
    const TTempDir dir;
    for (const CheckTest::TCraftedBook& book : CheckTest::CraftedBooks()) {
        const std::string path = dir / (book.Name + ".epub");
        TestSupport::WriteFile(path, CheckTest::BuildBook(book));
        EXPECT_EQ(CheckTest::Reported(CheckBook(path)), book.Expected) << book.Name;
    }
}

TEST(CheckBook, NeverChangesTheBook)
{
    const TTempDir dir;
    const std::string path = dir / "book.epub";
    const std::string bytes = CheckTest::BuildBook(CheckTest::CraftedBooks()[5]);
    TestSupport::WriteFile(path, bytes);
    EXPECT_FALSE(CheckBook(path).empty());
    EXPECT_EQ(TestSupport::ReadFile(path), bytes);
    EXPECT_EQ(TestSupport::FolderNames(dir.Path()), std::vector<std::string>{"book.epub"});
}

TEST(CheckBook, AMissingBookIsOneProblem)
{
    const TTempDir dir;
    const TProblems problems = CheckBook(dir / "absent.epub");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(CheckTest::Reported(problems)[0], (TExpected{"PKG-008", TProblemLevel::Error, ""}));
}

TEST(CheckBook, SaysWhereTheXmlBreaks)
{
    const TTempDir dir;
    TFiles files = CheckTest::GoodFiles();
    files["OEBPS/Text/ch1.xhtml"] = "<html>\n  <body>\n    <p></body></html>";
    const std::string path = dir / "book.epub";
    TestSupport::WriteFile(path, CheckTest::BookOf(files));
    const TProblems problems = CheckBook(path);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Line, 3);
    EXPECT_GT(problems[0].Column, 0);
    EXPECT_NE(ProblemLine(problems[0]).find("OEBPS/Text/ch1.xhtml, line 3, column "), std::string::npos);
}

// The rows whose fault lies in the files rather than the archive, as a folder
// about to be packed (with the "mimetype" file unzip leaves). Two names that
// differ in case are left to the books (a folder's order is the pack's), and
// so are names this system cannot hold.
TEST(CheckFolder, ReportsTheFaultsOfTheFiles)
{
    for (const CheckTest::TCraftedBook& book : CheckTest::CraftedBooks()) {
        if (book.Archive || (!book.Expected.empty() && book.Expected[0].Code == "OPF-060"))
            continue;
        const TTempDir dir;
        TFiles files = CheckTest::GoodFiles();
        if (book.ChangeFiles)
            book.ChangeFiles(files);
        if (!SystemKeepsTheNames(files))
            continue;
        files["mimetype"] = "application/epub+zip";
        WriteFolder(dir.Path(), files);
        const auto before = TestSupport::ReadTree(dir.Path());
        EXPECT_EQ(CheckTest::Reported(CheckFolder(dir.Path())), book.Expected) << book.Name;
        EXPECT_EQ(TestSupport::ReadTree(dir.Path()), before) << book.Name;
    }
}

TEST(CheckFolder, ReadsTheXmlOfChangedFilesOnly)
{
    const TTempDir dir;
    TFiles files = CheckTest::GoodFiles();
    files["OEBPS/Text/ch1.xhtml"] = "<p>open";
    files["OEBPS/nav.xhtml"] = "<nav>open";
    WriteFolder(dir.Path(), files);
    // Both broken files were known so; then nav.xhtml is rewritten.
    TStampsByPath known;
    for (const char* path : {"OEBPS/Text/ch1.xhtml", "OEBPS/nav.xhtml"})
        known[dir / path] = Platform::StatPath(dir / path);
    WriteFolder(dir.Path(), {{"OEBPS/nav.xhtml", "<nav>still open"}});
    TCheckOptions options;
    options.KnownFiles = &known;
    EXPECT_EQ(CheckTest::Reported(CheckFolder(dir.Path(), options)),
              (std::vector<TExpected>{{"RSC-016", TProblemLevel::Error, "OEBPS/nav.xhtml"}}));
    EXPECT_EQ(CheckFolder(dir.Path()).size(), 2u);
}

// The save's own listing stands for the folder: a file the listing does not
// hold (it came after the walk) is not checked, nor asked into the manifest.
TEST(CheckFolder, TakesTheFolderAsTheGivenListingHasIt)
{
    const TTempDir dir;
    WriteFolder(dir.Path(), CheckTest::GoodFiles());
    TFolderListing listing;
    ASSERT_TRUE(TSourceFolder(dir.Path()).List("*.*", listing.Files, &listing.Stamps));
    WriteFolder(dir.Path(), {{"OEBPS/late.xhtml", "<p>open"}});
    TCheckOptions options;
    options.Listing = &listing;
    EXPECT_TRUE(CheckFolder(dir.Path(), options).empty());
    EXPECT_FALSE(CheckFolder(dir.Path()).empty());
}

TEST(CheckFolder, LeavesOutTheLeftoversThePackLeavesOut)
{
    const TTempDir dir;
    TFiles files = CheckTest::GoodFiles();
    files["OEBPS/Text/.ch1.xhtml.swp"] = "<unclosed";
    files["OEBPS/Text/ch1.xhtml~"] = "";
    WriteFolder(dir.Path(), files);
    EXPECT_TRUE(CheckFolder(dir.Path()).empty());
    const TStringList bookFiles = {dir / "OEBPS/Text/ch1.xhtml~"};
    TCheckOptions options;
    options.BookFiles = &bookFiles;
    EXPECT_TRUE(CheckFolder(dir.Path(), options).empty()) << "a leftover is never asked into the manifest";
}

TEST(CheckFolder, ErrorsComeFirstThenWarningsEachInPathOrder)
{
    const TTempDir dir;
    TFiles files = CheckTest::GoodFiles();
    files["OEBPS/z.css"] = "";
    files["OEBPS/b.xhtml"] = "<p>";
    files["OEBPS/a.xhtml"] = "<p>";
    WriteFolder(dir.Path(), files);
    EXPECT_EQ(CheckTest::Reported(CheckFolder(dir.Path())),
              (std::vector<TExpected>{{"RSC-016", TProblemLevel::Error, "OEBPS/a.xhtml"},
                                      {"RSC-016", TProblemLevel::Error, "OEBPS/b.xhtml"},
                                      {"OPF-003", TProblemLevel::Warning, "OEBPS/a.xhtml"},
                                      {"OPF-003", TProblemLevel::Warning, "OEBPS/b.xhtml"},
                                      {"OPF-003", TProblemLevel::Warning, "OEBPS/z.css"}}));
}

}  // namespace
