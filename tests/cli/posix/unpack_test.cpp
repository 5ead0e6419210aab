// qepub unpack and what only Linux has: file modes and a user without root's
// override, leases, and books that `zip` and Python's zipfile made.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "../cli_fixture.h"
#include "../run.h"
#include "platform/platform.h"
#include "support/access.h"
#include "support/noise.h"
#include "support/tempdir.h"
#include "support/tree.h"

#include <sys/stat.h>

namespace {

using CliTest::Book;
using CliTest::Qepub;
using CliTest::RunProgram;
using Tree = std::map<std::string, std::string>;

// A book that qepub may not open for writing, or that another program holds:
// status 1, the reason on stderr, and no DIR.
TEST(QepubUnpack, SaysWhyABookWouldNotOpen)
{
    TestSupport::TTempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);  // only the book's own mode may refuse nobody
    const std::string readOnly = dir / "read-only.epub";
    TestSupport::WriteFile(readOnly, Book("application/epub+zip"));
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const std::string held = dir / "held.epub";
    TestSupport::WriteFile(held, Book("application/epub+zip"));
    const std::string out = dir / "out";

    // Run by nobody: the tests may run as root, whom no file mode stops.
    const std::string nobody = std::to_string(TestSupport::kNobody);
    const CliTest::TRun refused = RunProgram({"/usr/bin/setpriv", "--reuid=" + nobody, "--regid=" + nobody,
                                              "--clear-groups", Qepub(), "unpack", readOnly, out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "Cannot open file \"" + readOnly + "\": Permission denied.\n");
    EXPECT_FALSE(Platform::StatEntry(out).found);

    const TestSupport::TLeaseHolder lease(held);
    const CliTest::TRun inUse = RunProgram({Qepub(), "unpack", held, out});
    EXPECT_EQ(inUse.status, 1);
    EXPECT_EQ(inUse.err, "Cannot open file \"" + held + "\". It might be in use by another application.\n");
    EXPECT_FALSE(Platform::StatEntry(out).found);
}

// ---------------------------------------------------------------- books made by other tools

// The files of a small book, "mimetype" among them.
Tree SourceFiles()
{
    const std::string picture = TestSupport::Noise(60000, 7);
    std::string chapter = "<html><body>\n";
    for (int i = 0; i < 3000; ++i)
        chapter += "<p>Line " + std::to_string(i) + " of a chapter.</p>\n";
    chapter += "</body></html>\n";
    return {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml", "<?xml version=\"1.0\"?><container/>\n"},
        {"OEBPS/content.opf", "<package/>\n"},
        {"OEBPS/Text/ch1.xhtml", chapter},
        {"OEBPS/Text/ch2.xhtml", "<html><body><p>Two.</p></body></html>\n"},
        {"OEBPS/Styles/empty.css", ""},
        {"OEBPS/Images/cover.png", picture},
        {"OEBPS/Text/deep/er/note.xhtml", "<p>deep</p>"},
    };
}

// Packs a folder with Python's zipfile: "mimetype" stored, the rest deflated
// with an extra field and directory entries, an archive comment; "streamed"
// writes to a stream that cannot seek, so every file gets a data descriptor.
const char kPythonPacker[] = R"(
import os, sys, zipfile
source, book, streamed = sys.argv[1], sys.argv[2], sys.argv[3] == "streamed"
class Stream:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open(book, "wb") as f:
    with zipfile.ZipFile(Stream(f) if streamed else f, "w") as z:
        z.write(os.path.join(source, "mimetype"), "mimetype", zipfile.ZIP_STORED)
        for root, dirs, files in os.walk(source):
            dirs.sort()
            folder = os.path.relpath(root, source)
            if folder != ".":
                z.write(root, folder + "/")
            for name in sorted(files):
                if folder == "." and name == "mimetype":
                    continue
                info = zipfile.ZipInfo(os.path.normpath(os.path.join(folder, name)), (2024, 5, 6, 7, 8, 10))
                info.compress_type = zipfile.ZIP_DEFLATED
                info.extra = b"\xfe\xca\x04\x00abcd"
                with open(os.path.join(root, name), "rb") as data:
                    z.writestr(info, data.read())
        z.comment = b"packed by Python's zipfile"
)";

struct TMaker {
    const char* label;
    std::vector<std::vector<std::string>> commands;  // run in the source folder; "BOOK" is the book's path
    bool bookOnStdout;                               // the last command writes the book on stdout
};

void PrintTo(const TMaker& maker, std::ostream* stream)
{
    *stream << maker.label;
}

class QepubReadsOtherTools : public ::testing::TestWithParam<TMaker> {};

TEST_P(QepubReadsOtherTools, UnpacksAsUnzipDoes)
{
    const TMaker& maker = GetParam();
    TestSupport::TTempDir dir;
    const std::string source = dir / "source/";
    const std::string book = dir / "book.epub";
    const Tree files = SourceFiles();
    ASSERT_TRUE(Platform::MakeFolder(source));
    for (const auto& [path, content] : files) {
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            Platform::MakeFolder(source + path.substr(0, slash));
        TestSupport::WriteFile(source + path, content);
    }
    for (const std::vector<std::string>& command : maker.commands) {
        std::vector<std::string> argv = command;
        for (std::string& a : argv)
            if (a == "BOOK")
                a = book;
        const CliTest::TRun run = RunProgram(argv, source);
        ASSERT_EQ(run.status, 0) << argv[0] << ": " << run.err;
        if (maker.bookOnStdout)
            TestSupport::WriteFile(book, run.out);
    }

    const CliTest::TRun unpack = RunProgram({Qepub(), "unpack", book, dir / "got"});
    EXPECT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(unpack.out + unpack.err, "");
    const CliTest::TRun unzip = RunProgram({"unzip", "-q", book, "-d", dir / "unzip"});
    ASSERT_EQ(unzip.status, 0) << unzip.err;
    TestSupport::RemoveTree(dir / "unzip/mimetype");

    const Tree got = TestSupport::ReadTree(dir / "got");
    EXPECT_EQ(got, TestSupport::ReadTree(dir / "unzip"));
    EXPECT_EQ(got.count("mimetype"), 0u);
    for (const auto& [path, content] : files) {
        if (path == "mimetype")
            continue;
        ASSERT_EQ(got.count(path), 1u) << path;
        EXPECT_EQ(got.at(path), content) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Makers, QepubReadsOtherTools,
    ::testing::Values(TMaker{"zip",
                             {{"zip", "-q", "-X", "-0", "BOOK", "mimetype"},
                              {"zip", "-q", "-r", "-9", "BOOK", "META-INF", "OEBPS"}},
                             false},
                      TMaker{"zip_streamed", {{"zip", "-q", "-r", "-", "mimetype", "META-INF", "OEBPS"}}, true},
                      TMaker{"python", {{"python3", "-c", kPythonPacker, ".", "BOOK", "seekable"}}, false},
                      TMaker{"python_streamed", {{"python3", "-c", kPythonPacker, ".", "BOOK", "streamed"}}, false}),
    [](const ::testing::TestParamInfo<TMaker>& info) { return std::string(info.param.label); });

}  // namespace
