// qepub unpack BOOK DIR, run as a program: its command line, its refusals
// and what it leaves, and books made by other tools unpacked as `unzip` does.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/platform.h"
#include "run.h"
#include "support/access.h"
#include "support/tempdir.h"
#include "support/noise.h"
#include "support/tree.h"
#include "support/zipbuilder.h"

namespace {

using CliTest::Qepub;
using CliTest::RunProgram;
using TestSupport::TZipBuilder;
using Tree = std::map<std::string, std::string>;

TEST(QepubCommandLine, UsageAndWrongCommandLines)
{
    const CliTest::TRun help = RunProgram({Qepub(), "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("qepub unpack BOOK DIR"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const std::vector<std::vector<std::string>> wrong = {
        {}, {"unpack"}, {"unpack", "book.epub"}, {"unpack", "a", "b", "c"}, {"frobnicate", "a", "b"}, {"--helpful"},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        std::vector<std::string> argv = {Qepub()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const CliTest::TRun run = RunProgram(argv);
        EXPECT_EQ(run.status, 2) << argv.size();
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: qepub"), std::string::npos) << run.err;
    }
}

// A small book whose "mimetype" entry holds `mimetype`.
std::string Book(const std::string& mimetype)
{
    TZipBuilder zip;
    zip.Stored("mimetype", mimetype);
    zip.Deflated("META-INF/container.xml", "<container/>");
    zip.Deflated("OEBPS/content.opf", "<package/>");
    return zip.Build();
}

TEST(QepubUnpack, UnpacksAllButTheMediaType)
{
    TestSupport::TTempDir dir;
    TestSupport::WriteFile(dir / "book.epub", Book("application/epub+zip"));
    const CliTest::TRun run = RunProgram({Qepub(), "unpack", "book.epub", "out"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(TestSupport::ReadTree(dir / "out"),
              (Tree{{"META-INF/", ""}, {"META-INF/container.xml", "<container/>"}, {"OEBPS/", ""},
                    {"OEBPS/content.opf", "<package/>"}}));
}

// A refused book: the window's message on stderr, status 1, and no DIR.
TEST(QepubUnpack, RefusedBooksLeaveNothing)
{
    TestSupport::TTempDir dir;
    TZipBuilder noMimeType;
    noMimeType.Deflated("OEBPS/content.opf", "<package/>");
    TZipBuilder blocked;
    blocked.Stored("mimetype", "application/epub+zip");
    blocked.Deflated("OEBPS", "a file where a folder must go");
    blocked.Deflated("OEBPS/content.opf", "<package/>");
    struct Case {
        std::string book;   // file name under dir; empty: none
        std::string bytes;
        std::string message;
    };
    const std::string out = dir / "out";
    ASSERT_TRUE(Platform::MakeFolder(dir / "folder.epub"));
    const std::vector<Case> cases = {
        {"", "", "Cannot open file \"" + dir / "missing.epub" + "\": No such file or directory."},
        {"folder.epub", "", "Cannot open file \"" + dir / "folder.epub" + "\": Is a directory."},
        {"empty.epub", "", "Cannot retrieve files from \"" + dir / "empty.epub" + "\"."},
        {"text.epub", "no archive", "Cannot retrieve files from \"" + dir / "text.epub" + "\"."},
        {"none.epub", noMimeType.Build(), "\"none.epub\" does not have a proper MIME type."},
        {"caps.epub", Book("APPLICATION/EPUB+ZIP"), "\"caps.epub\" does not have a proper MIME type."},
        {"blocked.epub", blocked.Build(), "Cannot create file " + out + "/OEBPS/content.opf."},
    };
    for (const Case& c : cases) {
        const std::string book = dir / (c.book.empty() ? "missing.epub" : c.book);
        if (!c.book.empty() && !Platform::StatPath(book).isFolder)
            TestSupport::WriteFile(book, c.bytes);
        const CliTest::TRun run = RunProgram({Qepub(), "unpack", book, out});
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message + "\n");
        EXPECT_FALSE(Platform::StatEntry(out).found) << c.message;
    }
}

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

TEST(QepubUnpack, NeverUnpacksIntoAnExistingFolder)
{
    TestSupport::TTempDir dir;
    TestSupport::WriteFile(dir / "book.epub", Book("application/epub+zip"));
    ASSERT_TRUE(Platform::MakeFolder(dir / "out"));
    TestSupport::WriteFile(dir / "out/mine.txt", "keep");
    const CliTest::TRun run = RunProgram({Qepub(), "unpack", dir / "book.epub", dir / "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot unpack into \"" + dir / "out" + "\": it already exists.\n");
    EXPECT_EQ(TestSupport::ReadTree(dir / "out"), (Tree{{"mine.txt", "keep"}}));
}

// A DIR that cannot be made: the system's reason, in the words the window
// uses for a work folder it cannot make.
TEST(QepubUnpack, AFolderThatCannotBeMadeIsRefusedWithTheReason)
{
    TestSupport::TTempDir dir;
    const std::string book = Book("application/epub+zip");
    TestSupport::WriteFile(dir / "book.epub", book);
    const std::string out = dir / "no such folder/out";
    const CliTest::TRun run = RunProgram({Qepub(), "unpack", dir / "book.epub", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Cannot create folder \"" + out + "\": No such file or directory.\n");
    EXPECT_EQ(TestSupport::ReadTree(dir.Path()), (Tree{{"book.epub", book}}));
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

void PrintTo(const TMaker& maker, std::ostream* stream) { *stream << maker.label; }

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
    ::testing::Values(
        TMaker{"zip", {{"zip", "-q", "-X", "-0", "BOOK", "mimetype"}, {"zip", "-q", "-r", "-9", "BOOK", "META-INF", "OEBPS"}},
               false},
        TMaker{"zip_streamed", {{"zip", "-q", "-r", "-", "mimetype", "META-INF", "OEBPS"}}, true},
        TMaker{"python", {{"python3", "-c", kPythonPacker, ".", "BOOK", "seekable"}}, false},
        TMaker{"python_streamed", {{"python3", "-c", kPythonPacker, ".", "BOOK", "streamed"}}, false}),
    [](const ::testing::TestParamInfo<TMaker>& info) { return std::string(info.param.label); });

}  // namespace
