// qepub repack BOOK, run as a program: books packed by other tools come out
// in the layout of a save with the same files, their compressed data kept
// where it is sound; books the window would refuse stay as they are.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "run.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"
#include "support/zipcheck.h"
#include "zip/files.h"
#include "zip/unzip.h"

namespace {

using CliTest::Qepub;
using CliTest::RunProgram;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::TZipBuilder;
using TestSupport::TZipLayout;
using TestSupport::WriteFile;

// Builds books in memory with the quirks of other packers, repacks them by running the program,
// and compares the layout and the unpacked files before and after. The parameterized test covers
// the books that repack accepts, each with the exact words expected on stderr. The plain tests
// cover refusals, which must leave every byte in place, and the influence of the job count and of
// SOURCE_DATE_EPOCH. Since repack writes over its input, whatever is compared with the old book
// has to be read before the run.
constexpr char kMime[] = "application/epub+zip";
const std::string kChapter(3000, 'x');

// The files of a book (its folders aside), unpacked as the window unpacks them.
std::map<std::string, std::string> FilesOf(const std::string& book)
{
    TTempDir folder;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so only works in void
    // functions. After a failure the test goes on with whatever was unpacked.
    EXPECT_EQ(UnzipToFolder(Platform::OpenForReading(book), folder.Path()).Result, TUnzipResult::Unzipped);
    std::map<std::string, std::string> files = TestSupport::ReadTree(folder.Path());
    // Folders are the names that end in "/". They are dropped because a repacked book has no
    // folder entries, and the comparison is about files. erase returns the next entry, so the loop
    // steps on by itself only when it keeps one.
    for (auto entry = files.begin(); entry != files.end();)
        entry = entry->first.back() == '/' ? files.erase(entry) : std::next(entry);
    return files;
}

// Like FilesOf, it reports a failure and still returns, so callers check that there are entries
// before they use the first.
TZipLayout LayoutOf(const std::string& book)
{
    TZipLayout layout;
    EXPECT_TRUE(TestSupport::ReadZipLayout(ReadFile(book), layout));
    return layout;
}

// A book as another tool packs it, changed by `change`: a stored "mimetype",
// a chapter whose data is level 1's (which a save never writes), a package
// document and a stylesheet.
std::string OtherToolsBook(const std::function<void(TZipBuilder&)>& change)
{
    TZipBuilder zip;
    change(zip);
    return zip.Build();
}

// The common base of most cases. Only "mimetype" has its place as in a save; the other three stand
// in another order, and the case made of these entries alone expects no message, so putting them
// in order is done silently.
void PlainEntries(TZipBuilder& zip)
{
    zip.Stored("mimetype", kMime);
    // Replaces the builder's own compressed data with level 1's, so that the test can tell data
    // that was kept from data that was compressed again.
    zip.Deflated("OEBPS/Text/ch1.xhtml", kChapter).rawData = TestSupport::Deflate(kChapter, 1);
    zip.Deflated("OEBPS/content.opf", "<package/>");
    zip.Deflated("META-INF/container.xml", "<container/>");
}

// One case: its name, which also becomes the test's name, the function that fills the book, and
// the whole of stderr, where an empty text means that nothing may be told.
struct TOtherBook {
    const char* what;
    std::function<void(TZipBuilder&)> make;
    std::string told;  // what qepub says on stderr
};

class QepubRepackOthers : public ::testing::TestWithParam<TOtherBook> {};

// Takes the files and the layout from the book, repacks it, and checks each new entry against
// them. The expected order comes from the file names and the shared sort, not from a list written
// out for each case.
TEST_P(QepubRepackOthers, GivesTheLayoutOfASaveWithTheSameFilesAndKeepsSoundCompressedData)
{
    TTempDir dir;
    const std::string book = dir / "book.epub";
    WriteFile(book, OtherToolsBook(GetParam().make));
    // Both snapshots are taken now, as the run below replaces the book.
    const std::map<std::string, std::string> files = FilesOf(book);
    const TZipLayout before = LayoutOf(book);

    const CliTest::TRun run = RunProgram({Qepub(), "repack", "book.epub"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().told);

    EXPECT_EQ(FilesOf(book), files);
    const TZipLayout after = LayoutOf(book);
    ASSERT_FALSE(after.entries.empty());
    EXPECT_EQ(after.entries[0].name, "mimetype");
    EXPECT_EQ(after.entries[0].method, 0);
    TStringList sorted;
    std::vector<std::string> names = {"mimetype"};
    // "mimetype" is kept out of the sort, since it must come first wherever its name would fall.
    for (const auto& file : files)
        if (file.first != "mimetype")
            sorted.push_back(file.first);
    // The program's own sort is used, so the expected order follows the same rules as the save.
    SortFileList(sorted);
    names.insert(names.end(), sorted.begin(), sorted.end());
    std::vector<std::string> written;
    for (const TestSupport::TZipRecord& entry : after.entries) {
        written.push_back(entry.name);
        EXPECT_EQ(entry.localExtraLength, 0) << entry.name;
        // Bit 3 of the flags says that sizes and checksum follow the data in a descriptor.
        EXPECT_EQ(entry.flags & 0x0008, 0) << entry.name;
        // Method 8 is deflate. An entry that was stored, such as style.css, has to be compressed;
        // only "mimetype" stays stored.
        EXPECT_TRUE(entry.name == "mimetype" || entry.method == 8) << entry.name;
        // The checksum is worked out from the unpacked content, so a wrong one in the old book
        // must not be carried over. at() throws for a name that is not among the files, as a
        // folder entry would be.
        EXPECT_EQ(entry.crc, TestSupport::Crc32(files.at(entry.name))) << entry.name;
        // The chapter's level-1 data is kept as it stood.
        for (const TestSupport::TZipRecord& old : before.entries) {
            if (entry.name == "OEBPS/Text/ch1.xhtml" && old.name == entry.name && old.method == 8) {
                EXPECT_TRUE(entry.data == old.data) << "the chapter was compressed again";
            }
        }
    }
    EXPECT_EQ(written, names);
    TestSupport::ExpectReadersAccept(book);

    // Its own output comes back byte for byte.
    const std::string repacked = ReadFile(book);
    // The second run finds nothing left to change, so it must also be silent.
    const CliTest::TRun again = RunProgram({Qepub(), "repack", "book.epub"}, dir.Path());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_TRUE(ReadFile(book) == repacked) << "a repack of a repacked book differs";
}

// Each message begins with this, also when one book gets several.
const std::string kTold = "Repacked \"book.epub\": ";

INSTANTIATE_TEST_SUITE_P(
    Books, QepubRepackOthers,
    ::testing::Values(TOtherBook{"AlreadyInOrder", PlainEntries, ""},
                      TOtherBook{"CompressedMimeTypeLast",
                                 [](TZipBuilder& zip) {
                                     // "mimetype" is both compressed and last here, so two
                                     // messages are due, the compression told before the place.
                                     zip.Deflated("OEBPS/content.opf", "<package/>");
                                     zip.Deflated("META-INF/container.xml", "<container/>");
                                     zip.Deflated("OEBPS/Text/ch1.xhtml", kChapter);
                                     zip.Deflated("mimetype", kMime);
                                 },
                                 kTold + "the \"mimetype\" entry was compressed; it is stored now.\n" + kTold +
                                     "the \"mimetype\" entry was not the first; it is now.\n"},
                      TOtherBook{"ExtraFieldsAndDataDescriptors",
                                 [](TZipBuilder& zip) {
                                     PlainEntries(zip);
                                     // The length is given because the literal holds zero bytes:
                                     // without it the string would end after 3 of its 5 bytes.
                                     zip.Stored("OEBPS/style.css", "p {}").localExtra =
                                         std::string("\x55\x54\x01\x00\x00", 5);
                                     zip.Deflated("OEBPS/note.xhtml", "<p/>").dataDescriptor = true;
                                 },
                                 kTold + "1 entry had extra fields; none has now.\n" + kTold +
                                     "1 entry had a data descriptor; none has now.\n"},
                      TOtherBook{"FolderEntriesAndAWrongChecksum",
                                 [](TZipBuilder& zip) {
                                     PlainEntries(zip);
                                     // The folder entries are named by their closing "/". The
                                     // nested one counts by itself, which makes the 2 in the
                                     // message.
                                     zip.Stored("OEBPS/", "");
                                     zip.Stored("OEBPS/Images/", "");
                                     // A wrong checksum over sound data. The book still unpacks,
                                     // the new entry gets the right checksum, and no message tells
                                     // of it.
                                     zip.Deflated("OEBPS/bad.css", "p {}").crc = 1234;
                                 },
                                 kTold + "2 folder entries were left out.\n"}),
    [](const ::testing::TestParamInfo<TOtherBook>& info) { return std::string(info.param.what); });

// A book the window would refuse is refused with the open's words, and one
// whose data is damaged fails as it is written: either way it stays as it
// was, with nothing beside it.
TEST(QepubRepack, RefusesWhatTheOpenRefusesAndLeavesTheBookAsItWas)
{
    struct TCase {
        std::string bytes;
        std::string message;
    };
    TZipBuilder outside;
    // The type is in order here, so the path that leads out of the folder is the only reason to
    // refuse.
    outside.Stored("mimetype", kMime);
    outside.Deflated("../x.xhtml", "<p/>");
    TZipBuilder noMimeType;
    noMimeType.Deflated("OEBPS/content.opf", "<package/>");
    TZipBuilder damaged;
    damaged.Stored("mimetype", kMime);
    // These bytes are not a deflate stream: the first block already has the reserved type 3. The
    // names and the type are fine, so the fault shows only when the data is read.
    damaged.Deflated("OEBPS/a.xhtml", "<p>text</p>").rawData = std::string("\xff\xff\xff\xff", 4);
    const std::vector<TCase> cases = {
        {"not a book", "Cannot retrieve files from \"book.epub\". It is not a ZIP archive.\n"},
        {outside.Build(),
         "Cannot retrieve files from \"book.epub\". The entry \"../x.xhtml\" would be written outside the book's "
         "folder.\n"},
        {noMimeType.Build(), "\"book.epub\" does not have a proper MIME type.\n"},
        {damaged.Build(), "Cannot save \"book.epub\": OEBPS/a.xhtml: the entry's data is damaged.\n"},
    };
    // Each book gets its own folder, so the last check sees only what this run left.
    for (const TCase& c : cases) {
        TTempDir dir;
        WriteFile(dir / "book.epub", c.bytes);
        const CliTest::TRun run = RunProgram({Qepub(), "repack", "book.epub"}, dir.Path());
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.err, c.message);
        EXPECT_TRUE(ReadFile(dir / "book.epub") == c.bytes) << c.message;
        EXPECT_EQ(TestSupport::FolderNames(dir.Path()), std::vector<std::string>{"book.epub"}) << c.message;
    }
}

// One job and many write the same bytes; SOURCE_DATE_EPOCH caps the times.
TEST(QepubRepack, TheJobCountChangesNothingAndSourceDateEpochCapsTheTimes)
{
    TTempDir dir;
    TZipBuilder zip;
    PlainEntries(zip);
    // The pages are stored, so the repack has to compress each of the 20, which gives four jobs
    // something to share. 0x5821 is 2024-01-01 (44 years after 1980, month 1, day 1), later than
    // the epoch set below, so the cap has something to lower.
    for (int i = 0; i < 20; ++i)
        zip.Stored("OEBPS/Text/p" + std::to_string(i) + ".xhtml", std::string(1000 + i, 'p')).date = 0x5821;
    const std::string original = zip.Build();
    std::string first;
    for (const char* jobs : {"1", "4"}) {
        // Each turn starts from the original again, as the run before wrote over it.
        WriteFile(dir / "book.epub", original);
        const CliTest::TRun run = RunProgram({Qepub(), "repack", "-j", jobs, "book.epub"}, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        // The turn with one job only sets the measure; the one with four is compared with it.
        if (first.empty())
            first = ReadFile(dir / "book.epub");
        else
            EXPECT_TRUE(ReadFile(dir / "book.epub") == first) << "-j 4 differs from -j 1";
    }
    // Back to the uncapped dates, so that the times checked below can only come from this run.
    WriteFile(dir / "book.epub", original);
    const TestSupport::TEnvironment epoch("SOURCE_DATE_EPOCH", "0");
    ASSERT_EQ(RunProgram({Qepub(), "repack", "book.epub"}, dir.Path()).status, 0);
    for (const TestSupport::TZipRecord& entry : LayoutOf(dir / "book.epub").entries) {
        // 0x21 is month 1 and day 1 in 1980, the earliest date a DOS stamp can hold; the epoch's
        // 1970 is raised to it.
        EXPECT_EQ(entry.date, 0x21) << entry.name;
        EXPECT_EQ(entry.time, 0) << entry.name;
    }
}

}  // namespace
