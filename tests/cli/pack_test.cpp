// qepub pack DIR BOOK, run as a program: what it writes, what it refuses and
// what it says when a save fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "run.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipcheck.h"
#include "cli_fixture.h"

namespace {

using CliTest::EntryNames;
using CliTest::kOldBook;
using CliTest::MakeWorkFolder;
using CliTest::Qepub;
using CliTest::RunProgram;
using TestSupport::FolderNames;
using TestSupport::ReadFile;
using TestSupport::ReadTree;
using TestSupport::TTempDir;
using TestSupport::WriteFile;
using Tree = std::map<std::string, std::string>;

}  // namespace

// Runs the packing in a fresh temporary folder for each case and judges it from outside: by the
// exit status, the exact words on both streams, the entries of the book read back, and the names
// left in the folder. Status 0 goes with a written book, 1 with a refusal that leaves the old book
// or none, and 2 with a wrong command line. Most runs start inside the temporary folder with
// relative names, so the expected messages show the paths as they were typed.
TEST(QepubPack, PacksTheFolderAsTheWindowSavesAndUnpacksBackTheSame)
{
    TTempDir dir;
    MakeWorkFolder(dir);
    WriteFile(dir / "book.epub", kOldBook);
    // An older book stands at the target, so this run also shows that packing replaces it.
    const CliTest::TRun run = RunProgram({Qepub(), "pack", "work", "book.epub"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");

    TestSupport::TZipLayout layout;
    ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(dir / "book.epub"), layout));
    std::vector<std::string> names;
    for (const TestSupport::TZipRecord& r : layout.entries)
        names.push_back(r.name);
    // The work folder has no "mimetype" file, as its comparison with the unpacked tree below
    // shows, so packing supplies that entry itself.
    EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "META-INF/container.xml", "OEBPS/content.opf",
                                               "OEBPS/Text/ch1.xhtml"}));
    ASSERT_FALSE(layout.entries.empty());
    // Method 0 is stored: the type must stand uncompressed at the start of the book.
    EXPECT_EQ(layout.entries[0].method, 0);
    TestSupport::ExpectReadersAccept(dir / "book.epub");

    const CliTest::TRun back = RunProgram({Qepub(), "unpack", "book.epub", "back"}, dir.Path());
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(ReadTree(dir / "back"), ReadTree(dir / "work"));
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"back", "book.epub", "work"}));  // nothing beside it
}

// The same folder packs to the same bytes, and SOURCE_DATE_EPOCH caps the
// entries' times (here to 1970, which DOS stamps hold as 1980-01-01 00:00).
TEST(QepubPack, PacksAFolderToTheSameBytesAndHeedsSourceDateEpoch)
{
    TTempDir dir;
    MakeWorkFolder(dir);
    const std::vector<std::string> pack = {Qepub(), "pack", "work", "book.epub"};
    {
        // Keeps a value from the caller's environment out of these two packs. The guard ends with
        // the block, before the variable is set to "0" below.
        const TestSupport::TEnvironment noEpoch("SOURCE_DATE_EPOCH", nullptr);
        ASSERT_EQ(RunProgram(pack, dir.Path()).status, 0);
        // The first book is read before the second pack, which writes over the same path.
        const std::string first = ReadFile(dir / "book.epub");
        ASSERT_EQ(RunProgram(pack, dir.Path()).status, 0);
        EXPECT_TRUE(ReadFile(dir / "book.epub") == first) << "the second pack differs";
    }
    const TestSupport::TEnvironment epoch("SOURCE_DATE_EPOCH", "0");
    const CliTest::TRun run = RunProgram(pack, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    TestSupport::TZipLayout layout;
    ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(dir / "book.epub"), layout));
    // Without an entry the loop below would pass with nothing checked.
    ASSERT_FALSE(layout.entries.empty());
    for (const TestSupport::TZipRecord& r : layout.entries) {
        // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day
        // below: 0, 1 and 1 give 33, which is 1980-01-01.
        EXPECT_EQ(r.date, (0 << 9) | (1 << 5) | 1) << r.name;
        EXPECT_EQ(r.time, 0) << r.name;
    }
}

TEST(QepubPack, RefusesAFolderThatIsNotThere)
{
    TTempDir dir;
    WriteFile(dir / "file", "not a folder");
    // A file where the folder should be is "not a folder"; a missing folder
    // has the reason its listing fails for, the system's words for a folder
    // that is not there.
    std::vector<Platform::TFolderEntry> entries;
    // This listing has to fail first: the "missing" case below takes its expected reason from the
    // error it leaves, so no other system call should come between the two.
    ASSERT_FALSE(Platform::ReadFolder(dir / "missing/", entries));
    const std::pair<std::string, std::string> cases[] = {
        {"missing", Platform::ErrorText(Platform::LastError())},
        {"file", Platform::ErrorText(Platform::ErrorOf(Platform::TErrorKind::NotAFolder))},
    };
    for (const auto& [folder, reason] : cases) {
        const CliTest::TRun run = RunProgram({Qepub(), "pack", folder, "book.epub"}, dir.Path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // The message names the book first and then the folder, both as typed, and ends the reason
        // with a full stop.
        EXPECT_EQ(run.err, "Cannot save \"book.epub\": " + folder + ": " + reason + ".\n");
        // The folder is refused before a book appears at the target. No earlier case can have left
        // one, as both are refused.
        EXPECT_FALSE(Platform::StatEntry(dir / "book.epub").found);
    }
}

// The root "mimetype" file counts by its first 20 bytes, as at open; any other
// refuses the packing and says why, and the old book stays.
TEST(QepubPack, ARootMimeTypeOfAnotherTypeRefusesThePacking)
{
    struct Case {
        const char* content;
        bool packed;
    };
    // The type is 20 bytes long. With a newline added the first 20 still match, so it packs;
    // "application/epub+zi" has only 19 and fails, as does an empty file. Letter case counts too.
    const Case cases[] = {
        {"application/epub+zip", true}, {"application/epub+zip\n", true}, {"application/epub+zi", false},
        {"application/zip", false},     {"APPLICATION/EPUB+ZIP", false},  {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // A new folder for each case, so that a book packed by one case cannot pass for the result
        // of the next.
        TTempDir dir;
        MakeWorkFolder(dir);
        WriteFile(dir / "work/mimetype", c.content);
        WriteFile(dir / "book.epub", kOldBook);
        const CliTest::TRun run = RunProgram({Qepub(), "pack", "work", "book.epub"}, dir.Path());
        if (c.packed) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            // The folder's own "mimetype" file does not add a second entry: the list is the same
            // as for a folder without one.
            EXPECT_EQ(EntryNames(dir / "book.epub"),
                      (std::vector<std::string>{"mimetype", "META-INF/container.xml", "OEBPS/content.opf",
                                                "OEBPS/Text/ch1.xhtml"}));
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "Cannot save \"book.epub\": work/mimetype is not an EPUB \"mimetype\" file (it does "
                               "not begin with \"application/epub+zip\").\n");
            // The refusal comes before the old book is touched.
            EXPECT_EQ(ReadFile(dir / "book.epub"), kOldBook);
        }
        EXPECT_EQ(run.out, "");
        // Holds for both outcomes: no temporary file stays beside the book.
        EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"book.epub", "work"}));
    }
}

// With no open to remember, every leftover of an editor is left out, and each
// is named.
TEST(QepubPack, LeavesOutLeftoversAndNamesEach)
{
    TTempDir dir;
    MakeWorkFolder(dir);
    WriteFile(dir / "work/OEBPS/Text/.ch1.xhtml.swp", "vim");
    WriteFile(dir / "work/OEBPS/Text/.goutputstream-ABC123", "gedit");
    WriteFile(dir / "work/notes~", "backup");
    const CliTest::TRun run = RunProgram({Qepub(), "pack", "work", "book.epub"}, dir.Path());
    // Leaving files out is told on stderr but is not a failure, so the status stays 0.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The order is part of the check. "notes~" comes before the names in OEBPS, although by bytes
    // "O" (0x4F) would go before "n" (0x6E).
    EXPECT_EQ(run.err, "Left out \"work/notes~\": an editor's leftover.\n"
                       "Left out \"work/OEBPS/Text/.ch1.xhtml.swp\": an editor's leftover.\n"
                       "Left out \"work/OEBPS/Text/.goutputstream-ABC123\": an editor's leftover.\n");
    // The book holds just what it would without the three leftovers.
    EXPECT_EQ(EntryNames(dir / "book.epub"), (std::vector<std::string>{"mimetype", "META-INF/container.xml",
                                                                       "OEBPS/content.opf", "OEBPS/Text/ch1.xhtml"}));
}

TEST(QepubPack, WrongCommandLines)
{
    const CliTest::TRun help = RunProgram({Qepub(), "--help"});
    EXPECT_NE(help.out.find("qepub pack DIR BOOK"), std::string::npos) << help.out;
    // None, one and three operands: too few and too many get the same answer, as pack takes
    // exactly two.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"pack"}, {"pack", "dir"}, {"pack", "dir", "book", "more"}}) {
        std::vector<std::string> argv = {Qepub()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const CliTest::TRun run = RunProgram(argv);
        // 2 tells a wrong command line from a packing that failed, which ends with 1.
        EXPECT_EQ(run.status, 2) << arguments.size();
        EXPECT_NE(run.err.find("pack takes DIR BOOK"), std::string::npos) << run.err;
    }
}
