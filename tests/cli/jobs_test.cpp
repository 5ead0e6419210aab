// qepub's job count and --progress, run as a program: the same book and the
// same tree whatever the job count, how far the work is on stderr, and the
// options it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_fixture.h"
#include "platform/platform.h"
#include "run.h"
#include "support/tempdir.h"
#include "support/tree.h"

namespace {

using CliTest::Qepub;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

// Runs qepub with `words` in `folder`.
CliTest::TRun RunQepub(const std::vector<std::string>& words, const std::string& folder)
{
    std::vector<std::string> argv = {Qepub()};
    argv.insert(argv.end(), words.begin(), words.end());
    return CliTest::RunProgram(argv, folder);
}

// The work folder of MakeWorkFolder with files enough for several workers:
// from empty to a few hundred KiB, text and bytes that do not compress.
void MakeLargerWorkFolder(const TTempDir& dir)
{
    CliTest::MakeWorkFolder(dir);
    std::vector<std::string> hrefs = {"Text/ch1.xhtml"};
    std::uint32_t noise = 12345;
    for (int i = 0; i < 16; ++i) {
        std::string text = "<body>\n";
        for (int line = 0; line < i * i * 40; ++line)
            text += "<p>Line " + std::to_string(line) + " of chapter " + std::to_string(i) + ".</p>\n";
        hrefs.push_back("Text/chapter" + std::to_string(i) + ".xhtml");
        WriteFile(dir / ("work/OEBPS/" + hrefs.back()), text + "</body>\n");
        std::string bytes(static_cast<std::size_t>(i) * 7000, '\0');
        for (char& byte : bytes) {
            noise = noise * 1103515245 + 12345;
            byte = static_cast<char>(noise >> 24);
        }
        hrefs.push_back("image" + std::to_string(i) + ".jpg");
        WriteFile(dir / ("work/OEBPS/" + hrefs.back()), bytes);
    }
    CliTest::WritePackage(dir, hrefs);
}

// Each file below `folder` with its content and modification time; each
// folder with "".
std::map<std::string, std::pair<std::string, std::int64_t>> TreeWithTimes(const std::string& folder)
{
    std::map<std::string, std::pair<std::string, std::int64_t>> tree;
    for (const auto& [path, content] : TestSupport::ReadTree(folder))
        tree[path] = {content, path.back() == '/' ? 0 : Platform::StatPath(folder + "/" + path).mtimeSeconds};
    return tree;
}

// The percentages of --progress in `err`, each on a line of its own ("37%").
// A line of any other kind fails the test.
std::vector<int> Percentages(const std::string& err)
{
    std::vector<int> percentages;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t digits = line.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string::npos || line.substr(digits) != "%" || digits > 3) {
            ADD_FAILURE() << "not a percentage: \"" << line << "\"";
            continue;
        }
        percentages.push_back(std::stoi(line));
    }
    return percentages;
}

// Rising whole percentages from 1 to 100 that end with 100.
void ExpectProgressToTheEnd(const std::vector<int>& percentages)
{
    ASSERT_FALSE(percentages.empty());
    EXPECT_EQ(percentages.back(), 100);
    EXPECT_GE(percentages.front(), 1);
    for (std::size_t i = 1; i < percentages.size(); ++i)
        EXPECT_GT(percentages[i], percentages[i - 1]);
}

}  // namespace

// One file after another (-j 1) and files at once give the same book, and
// the same tree back, in every spelling of the option.
TEST(QepubJobs, EveryJobCountPacksTheSameBookAndUnpacksTheSameTree)
{
    TTempDir dir;
    MakeLargerWorkFolder(dir);
    const CliTest::TRun reference = RunQepub({"pack", "-j", "1", "work", "one.epub"}, dir.Path());
    ASSERT_EQ(reference.status, 0) << reference.err;
    EXPECT_EQ(reference.err, "");
    const std::string book = ReadFile(dir / "one.epub");

    const std::vector<std::vector<std::string>> packs = {
        {"pack", "work", "any.epub"},
        {"pack", "-j", "2", "work", "any.epub"},
        {"pack", "work", "--jobs", "3", "any.epub"},
        {"pack", "work", "any.epub", "--jobs=8"},
        {"pack", "-j64", "--", "work", "any.epub"},
    };
    for (const std::vector<std::string>& words : packs) {
        SCOPED_TRACE(testing::PrintToString(words));
        const CliTest::TRun run = RunQepub(words, dir.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        EXPECT_TRUE(ReadFile(dir / "any.epub") == book);  // no dump of megabytes
    }

    const CliTest::TRun unpacked = RunQepub({"unpack", "-j", "1", "one.epub", "one"}, dir.Path());
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    const auto tree = TreeWithTimes(dir / "one");
    EXPECT_TRUE(TestSupport::ReadTree(dir / "one") == TestSupport::ReadTree(dir / "work"));
    const std::vector<std::pair<std::vector<std::string>, std::string>> unpacks = {
        {{"unpack", "one.epub", "default"}, "default"},
        {{"unpack", "one.epub", "-j", "2", "two"}, "two"},
        {{"unpack", "--jobs=5", "--", "one.epub", "-five"}, "-five"},
    };
    for (const auto& [words, folder] : unpacks) {
        SCOPED_TRACE(testing::PrintToString(words));
        const CliTest::TRun run = RunQepub(words, dir.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        EXPECT_TRUE(TreeWithTimes(dir / folder) == tree);
    }
}

// --progress: rising whole percentages on stderr, 100 last, for any job
// count; a book of empty files has no bytes to count and still ends at 100.
TEST(QepubProgress, PrintsRisingPercentagesThatEndAt100)
{
    TTempDir dir;
    MakeLargerWorkFolder(dir);
    ASSERT_TRUE(Platform::MakeFolder(dir / "empty"));
    WriteFile(dir / "empty/nothing.txt", "");
    const std::vector<std::vector<std::string>> runs = {
        {"pack", "--progress", "work", "book.epub"},   {"pack", "-j", "1", "work", "book.epub", "--progress"},
        {"unpack", "--progress", "book.epub", "out"},  {"unpack", "--progress", "-j", "1", "book.epub", "out-1"},
        {"pack", "--progress", "empty", "empty.epub"}, {"unpack", "--progress", "empty.epub", "out-empty"},
    };
    for (const std::vector<std::string>& words : runs) {
        SCOPED_TRACE(testing::PrintToString(words));
        const CliTest::TRun run = RunQepub(words, dir.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        // The folder without a container: the checks' report follows the progress.
        std::string progress = run.err;
        const std::string report = "the book has no \"META-INF/container.xml\" (RSC-002)\n1 error, 0 warnings\n";
        if (words[2] == "empty" && progress.size() >= report.size() &&
            progress.compare(progress.size() - report.size(), report.size(), report) == 0)
            progress.resize(progress.size() - report.size());
        ExpectProgressToTheEnd(Percentages(progress));
    }
    EXPECT_TRUE(TestSupport::ReadTree(dir / "out") == TestSupport::ReadTree(dir / "work"));
}

// A refused book prints its message alone: no 100 for work that failed.
TEST(QepubProgress, ARefusedBookEndsWithItsMessage)
{
    TTempDir dir;
    WriteFile(dir / "caps.epub", CliTest::Book("APPLICATION/EPUB+ZIP"));
    const CliTest::TRun run = RunQepub({"unpack", "--progress", "caps.epub", "out"}, dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\"caps.epub\" does not have a proper MIME type.\n");
}

// A wrong option is a wrong command line: one line saying what is wrong and
// where the usage is, status 2, and nothing packed or unpacked.
TEST(QepubOptions, WrongOptionsAreUsageErrors)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"pack", "-j", "0", "work", "book.epub"}, "-j takes a whole number of at least 1, not \"0\""},
        {{"pack", "-j", "x", "work", "book.epub"}, "-j takes a whole number of at least 1, not \"x\""},
        {{"pack", "-j", "work", "book.epub"}, "-j takes a whole number of at least 1, not \"work\""},
        {{"pack", "work", "book.epub", "-j"}, "-j takes a whole number of at least 1"},
        {{"unpack", "book.epub", "out", "--jobs"}, "--jobs takes a whole number of at least 1"},
        {{"unpack", "--jobs=", "book.epub", "out"}, "--jobs takes a whole number of at least 1, not \"\""},
        {{"unpack", "--jobs=0", "book.epub", "out"}, "--jobs takes a whole number of at least 1, not \"0\""},
        {{"unpack", "-j-1", "book.epub", "out"}, "-j takes a whole number of at least 1, not \"-1\""},
        {{"pack", "-j", "1.5", "work", "book.epub"}, "-j takes a whole number of at least 1, not \"1.5\""},
        {{"pack", "-j", " 2", "work", "book.epub"}, "-j takes a whole number of at least 1, not \" 2\""},
        {{"pack", "--jobs", "4294967296", "work", "book.epub"},
         "--jobs takes a whole number of at least 1, not \"4294967296\""},
        {{"pack", "--progres", "work", "book.epub"}, "unknown option \"--progres\""},
        {{"pack", "--progress=yes", "work", "book.epub"}, "unknown option \"--progress=yes\""},
        {{"unpack", "book.epub", "-out"}, "unknown option \"-out\""},
        {{"unpack", "--", "book.epub", "out", "-j", "2"}, "unpack takes BOOK DIR"},
    };
    TTempDir dir;
    CliTest::MakeWorkFolder(dir);
    WriteFile(dir / "book.epub", CliTest::Book("application/epub+zip"));
    for (const auto& [words, why] : cases) {
        SCOPED_TRACE(testing::PrintToString(words));
        const CliTest::TRun run = RunQepub(words, dir.Path());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "qepub: " + why + "; see 'qepub --help'\n");
        EXPECT_EQ(TestSupport::FolderNames(dir.Path()), (std::vector<std::string>{"book.epub", "work"}));
        EXPECT_EQ(ReadFile(dir / "book.epub"), CliTest::Book("application/epub+zip"));
    }
}
