// qepub unpack BOOK DIR, run as a program: its command line, its refusals
// and what it leaves, and books made by other tools unpacked as `unzip` does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "platform/platform.h"
#include "run.h"
#include "support/faults.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"
#include "zip/text.h"

namespace {

using CliTest::Book;
using CliTest::Qepub;
using CliTest::RunProgram;
using TestSupport::OpenFailureText;
using TestSupport::TZipBuilder;
using Tree = std::map<std::string, std::string>;

TEST(QepubCommandLine, UsageAndWrongCommandLines)
{
    const CliTest::TRun help = RunProgram({Qepub(), "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("qepub unpack BOOK DIR"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    // The argument counts on either side of the right three, then three with an unknown command,
    // and an option that only begins like --help, so matching it by prefix fails here.
    const std::vector<std::vector<std::string>> wrong = {
        {}, {"unpack"}, {"unpack", "book.epub"}, {"unpack", "a", "b", "c"}, {"frobnicate", "a", "b"}, {"--helpful"},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        std::vector<std::string> argv = {Qepub()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const CliTest::TRun run = RunProgram(argv);
        // argv counts the program's own name too: a failure that prints 3 is the case with two
        // arguments.
        EXPECT_EQ(run.status, 2) << argv.size();
        EXPECT_EQ(run.out, "");
        // rfind from position 0 can match only at the very start, so this is a prefix check.
        EXPECT_EQ(run.err.rfind("qepub: ", 0), 0u) << run.err;
        // The first line break must be the last character, so the message is a single line. For an
        // empty text both sides wrap to npos and agree; the prefix check above is what catches
        // that.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find("; see 'qepub --help'\n"), std::string::npos) << run.err;
    }
}

TEST(QepubUnpack, UnpacksAllButTheMediaType)
{
    TestSupport::TTempDir dir;
    TestSupport::WriteFile(dir / "book.epub", Book("application/epub+zip"));
    // Both names are relative and are looked up under dir afterwards, so this run also covers
    // paths taken from the working folder; the other tests pass full paths.
    const CliTest::TRun run = RunProgram({Qepub(), "unpack", "book.epub", "out"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    // The whole tree is compared, so a mimetype file left in DIR fails as surely as a missing one.
    // Folders are keys that end in a slash, with empty content.
    EXPECT_EQ(TestSupport::ReadTree(dir / "out"), (Tree{{"META-INF/", ""},
                                                        {"META-INF/container.xml", "<container/>"},
                                                        {"OEBPS/", ""},
                                                        {"OEBPS/content.opf", "<package/>"}}));
}

// A refused book: the window's message on stderr, status 1, and no DIR.
TEST(QepubUnpack, RefusedBooksLeaveNothing)
{
    TestSupport::TTempDir dir;
    TZipBuilder noMimeType;
    noMimeType.Deflated("OEBPS/content.opf", "<package/>");
    TZipBuilder leaving;
    leaving.Stored("mimetype", "application/epub+zip");
    // With DIR at dir/out, this name would land in dir itself, beside the target.
    leaving.Deflated("../x.xhtml", "<html/>");
    TZipBuilder damaged;
    damaged.Stored("mimetype", "application/epub+zip");
    // Only the stored data is replaced. The low bits of 0xFF announce a DEFLATE block of the
    // reserved type 3, so inflating fails at the first byte.
    damaged.Deflated("OEBPS/content.opf", "<package/>").rawData = "\xFF\xFF\xFF\xFF";
    // Built once and kept, because the expected message names an offset within these very bytes.
    // Index 1 there is the second entry, after mimetype.
    const std::string damagedBytes = damaged.Build();
    TZipBuilder blocked;
    blocked.Stored("mimetype", "application/epub+zip");
    // The file comes first, so the next entry finds a file where its folder has to be.
    blocked.Deflated("OEBPS", "a file where a folder must go");
    blocked.Deflated("OEBPS/content.opf", "<package/>");
    struct Case {
        std::string book;  // file name under dir; empty: none
        std::string bytes;
        std::string message;
    };
    // One target serves every case. That works only while each refusal leaves nothing: a leftover
    // folder would turn the next message into "it already exists".
    const std::string out = dir / "out";
    ASSERT_TRUE(Platform::MakeFolder(dir / "folder.epub"));
    // Messages about the archive or the file name the full path, those about the MIME type only
    // the file name. The type is compared with its case, hence caps.epub. 65537 is two above the
    // limit in the message, and a 16-bit count of it would wrap to 1.
    const std::vector<Case> cases = {
        {"", "",
         "Cannot open file " + Platform::QuotedPath(dir / "missing.epub") + ": " +
             OpenFailureText(dir / "missing.epub") + "."},
        {"folder.epub", "",
         "Cannot open file " + Platform::QuotedPath(dir / "folder.epub") + ": " + OpenFailureText(dir / "folder.epub") +
             "."},
        {"empty.epub", "",
         "Cannot retrieve files from " + Platform::QuotedPath(dir / "empty.epub") + ". It is an empty file."},
        {"text.epub", "no archive",
         "Cannot retrieve files from " + Platform::QuotedPath(dir / "text.epub") + ". It is not a ZIP archive."},
        {"leaving.epub", leaving.Build(),
         "Cannot retrieve files from " + Platform::QuotedPath(dir / "leaving.epub") +
             ". The entry \"../x.xhtml\" would be written outside the book's folder."},
        {"damaged.epub", damagedBytes,
         "Cannot retrieve files from " + Platform::QuotedPath(dir / "damaged.epub") +
             ". The data of the entry \"OEBPS/content.opf\", which begins at byte " +
             GroupedNumber(TestSupport::EntryDataAt(damagedBytes, 1)) + ", is damaged."},
        {"none.epub", noMimeType.Build(), "\"none.epub\" does not have a proper MIME type."},
        {"caps.epub", Book("APPLICATION/EPUB+ZIP"), "\"caps.epub\" does not have a proper MIME type."},
        {"blocked.epub", blocked.Build(),
         "Cannot create file " + Platform::PathForOutside(out + "/OEBPS/content.opf") + "."},
        {"many.epub", TestSupport::ManyEntriesBook(65537).Build(),
         "Cannot retrieve files from " + Platform::QuotedPath(dir / "many.epub") +
             ". It holds more entries than Quorl EPUB can save (65,535)."},
    };
    for (const Case& c : cases) {
        const std::string book = dir / (c.book.empty() ? "missing.epub" : c.book);
        // folder.epub already exists as a folder and must stay one, so nothing is written over it;
        // missing.epub is never created.
        if (!c.book.empty() && !Platform::StatPath(book).isFolder)
            TestSupport::WriteFile(book, c.bytes);
        const CliTest::TRun run = RunProgram({Qepub(), "unpack", book, out});
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message + "\n");
        EXPECT_FALSE(Platform::StatEntry(out).found) << c.message;
    }
}

TEST(QepubUnpack, NeverUnpacksIntoAnExistingFolder)
{
    TestSupport::TTempDir dir;
    TestSupport::WriteFile(dir / "book.epub", Book("application/epub+zip"));
    ASSERT_TRUE(Platform::MakeFolder(dir / "out"));
    // A file of the user's, to show that the refusal neither removes nor adds anything in the
    // folder.
    TestSupport::WriteFile(dir / "out/mine.txt", "keep");
    const CliTest::TRun run = RunProgram({Qepub(), "unpack", dir / "book.epub", dir / "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot unpack into " + Platform::QuotedPath(dir / "out") + ": it already exists.\n");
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
    // The test fails at the same call first, to learn the system's own wording. The parent folder
    // is missing, so making this one level cannot succeed.
    ASSERT_FALSE(Platform::MakeFolder(out));
    // Read straight after the failed call, before another system call can replace the error.
    const std::string reason = Platform::ErrorText(Platform::LastError());
    const CliTest::TRun run = RunProgram({Qepub(), "unpack", dir / "book.epub", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Cannot create folder " + Platform::QuotedPath(out) + ": " + reason + ".\n");
    // The missing parent was not created on the way either, and the book is unchanged.
    EXPECT_EQ(TestSupport::ReadTree(dir.Path()), (Tree{{"book.epub", book}}));
}

}  // namespace
