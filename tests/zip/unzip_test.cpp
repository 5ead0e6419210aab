// Archive extraction: what lands on disk for good archives, hostile names and
// broken or lying archives.
#include "zip/unzip.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/environment.h"
#include "support/faults.h"
#include "support/hostile_books.h"
#include "support/tempdir.h"
#include "support/noise.h"
#include "support/tree.h"
#include "support/zipbuilder.h"
#include "unzip_fixture.h"
#include "zip/bytes.h"
#include "zip/files.h"
#include "zip/text.h"
#include "zip/zipformat.h"

namespace {

const std::uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

TEST_F(Unzip, WritesEveryKindOfEntry)
{
    const std::string chapter = Chapter();
    const std::string picture = Incompressible(200000);
    TZipBuilder zip;
    zip.Stored("mimetype", "application/epub+zip");
    zip.Deflated("OEBPS/Text/ch1.xhtml", chapter);
    zip.Deflated("OEBPS/Images/cover.jpg", picture);
    zip.Stored("text/", "");
    zip.Deflated("deflated-empty.txt", "");  // compressed size 2, uncompressed 0
    zip.Stored("stored-empty.txt", "");
    zip.Stored("dup.txt", "first");
    zip.Deflated("dup.txt", "second, longer");
    zip.Stored("central-name.txt", "local").localName = "local-name.txt";
    zip.Stored("wrong-crc.txt", "x").crc = 0x12345678;
    TZipEntry& described = zip.Deflated("OEBPS/Styles/style.css", "body { margin: 0 }\n");
    described.dataDescriptor = true;
    TZipEntry& extras = zip.Stored("OEBPS/content.opf", "<package/>");
    extras.localExtra = std::string("\x55\x54\x05\x00\x03\x00\x00\x00\x00", 9);
    extras.centralExtra = std::string("\x75\x78\x00\x00", 4);
    extras.comment = "a file comment";
    zip.Stored("back\\slash\\file.txt", "b");
    zip.Stored("caf\xC3\xA9.txt", "bytes kept");
    zip.comment = "an archive comment";

    EXPECT_EQ(Run(zip.Build()), "unpacked");
    const Tree expected = {
        {"mimetype", "application/epub+zip"},
        {"OEBPS/", ""},
        {"OEBPS/Text/", ""},
        {"OEBPS/Text/ch1.xhtml", chapter},
        {"OEBPS/Images/", ""},
        {"OEBPS/Images/cover.jpg", picture},
        {"OEBPS/Styles/", ""},
        {"OEBPS/Styles/style.css", "body { margin: 0 }\n"},
        {"OEBPS/content.opf", "<package/>"},
        {"text/", ""},
        {"deflated-empty.txt", ""},
        {"stored-empty.txt", ""},
        {"dup.txt", "second, longer"},
        {"local-name.txt", "local"},
        {"wrong-crc.txt", "x"},
        {"back/", ""},
        {"back/slash/", ""},
        {"back/slash/file.txt", "b"},
        {"caf\xC3\xA9.txt", "bytes kept"},
    };
    EXPECT_EQ(Result(), expected);
    EXPECT_EQ(Beside(), Tree{});
}

// An end record that counts no entries over an empty directory; the record
// that lies beyond the directory's size is no part of it.
TEST_F(Unzip, NoEntriesCreatesNothing)
{
    TZipBuilder zip;
    zip.Stored("a.txt", "a");
    zip.totalEntries = 0;
    zip.centralSize = 0;
    EXPECT_EQ(Run(zip.Build()), "unpacked");
    EXPECT_FALSE(Platform::StatEntry(Out()).found);
}

std::uint16_t DosDate(int year, int month, int day)
{
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

std::uint16_t DosTime(int hour, int minute, int second)
{
    return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// Each file gets its entry's date and time as local time, with the offset in
// force at that moment; a stamp that names no moment leaves the time of
// writing.
TEST_F(Unzip, GivesEachFileItsEntrysDateAndTime)
{
    if (const std::string whyNot = TestSupport::TTimeZone::WhyNot(); !whyNot.empty())
        GTEST_SKIP() << whyNot;
    const TestSupport::TTimeZone zone(TestSupport::kCentralEurope);
    struct Case {
        const char* name;
        std::uint16_t date, time;
        std::int64_t utc;  // the file's time, seconds since 1970; -1: the time of writing
    };
    const Case cases[] = {
        {"winter.txt", DosDate(2021, 1, 10), DosTime(8, 0, 0), 1610262000},     // 07:00:00 UTC
        {"summer.txt", DosDate(2021, 7, 15), DosTime(13, 45, 58), 1626349558},  // 11:45:58 UTC
        {"before-the-change.txt", DosDate(2021, 3, 28), DosTime(1, 59, 58), 1616893198},
        {"first.txt", DosDate(1980, 1, 1), DosTime(0, 0, 0), 315529200},
        {"last.txt", DosDate(2107, 12, 31), DosTime(23, 59, 58), 4354815598},
        {"no-month.txt", 0, 0, -1},
        {"february-30.txt", DosDate(2021, 2, 30), 0, -1},
        {"hour-24.txt", DosDate(2021, 1, 10), DosTime(24, 0, 0), -1},
        {"second-62.txt", DosDate(2021, 1, 10), DosTime(8, 0, 62), -1},
    };
    TZipBuilder zip;
    for (const Case& c : cases) {
        TZipEntry& entry = zip.Deflated(std::string("times/") + c.name, c.name);
        entry.date = c.date;
        entry.time = c.time;
    }
    const std::int64_t start = std::time(nullptr);
    ASSERT_EQ(Run(zip.Build()), "unpacked");
    for (const Case& c : cases) {
        const Platform::TFileStamp stamp = Platform::StatPath(Out() + "times/" + c.name);
        ASSERT_TRUE(stamp.isRegular) << c.name;
        if (c.utc >= 0) {
            EXPECT_EQ(stamp.mtimeSeconds, c.utc) << c.name;
            EXPECT_EQ(stamp.mtimeNanoseconds, 0) << c.name;
        } else {
            EXPECT_GE(stamp.mtimeSeconds, start) << c.name;
        }
        EXPECT_EQ(TestSupport::ReadFile(Out() + "times/" + c.name), c.name);
    }
}

// Entries that compress as far as DEFLATE goes still pass the size check.
TEST_F(Unzip, TakesTheMostCompressibleData)
{
    const std::string zeros(4 << 20, '\0');
    TZipBuilder zip;
    zip.Deflated("zeros.bin", zeros);
    EXPECT_EQ(Run(zip.Build()), "unpacked");
    EXPECT_EQ(TestSupport::ReadFile(Out() + "zeros.bin"), zeros);
}

TEST_F(Unzip, FindsTheEndRecordBehindAComment)
{
    struct Case {
        const char* label;
        std::string comment;
        std::uint16_t commentLength;
    };
    const Case cases[] = {
        {"longest comment", std::string(65535, 'c'), 65535},
        {"a false end record inside the comment", std::string("PK\x05\x06", 4) + std::string(18, '\xFF') + "tail", 26},
        {"a comment length that says nothing", "trailing bytes", 0},
    };
    for (const Case& c : cases) {
        TestSupport::TTempDir fresh;
        TZipBuilder zip;
        zip.Stored("a.txt", "a");
        zip.comment = c.comment;
        zip.commentLength = c.commentLength;
        TestSupport::WriteFile(fresh / "book", zip.Build());
        EXPECT_EQ(UnzipToFolder(Platform::OpenBook(fresh / "book"), fresh / "out/").Result, TUnzipResult::Unzipped)
            << c.label;
        EXPECT_EQ(TestSupport::ReadFile(fresh / "out/a.txt"), "a") << c.label;
    }
}

// The bad books: hostile names, lies and cuts, read as an EPUB is (its
// "mimetype" entry required, never written). Each lands inside the target
// folder with exactly the files listed, is refused with its reason leaving
// only what the entries before the bad one wrote (a damaged deflated entry
// stays empty), or raises the platform's creation error with the full path.
// Nothing ever lands beside the target folder, and the window bits are put
// back. The books and what each gives are the table of tests/hostile/,
// which the open, the fuzzer and the check of the Windows qepub read too.
enum class TOutcome { Extracted, Refused, Raised, NoMimeType };

struct TBadBook {
    std::string label;
    std::string bytes;
    TOutcome outcome;
    Tree tree;         // what out/ holds afterwards
    std::string said;  // Refused: the reason; Raised: the failing path below out/
};

// The book of the table as the extraction meets it. A book that needs a name
// the file system does not keep (Platform::NameProblem) is refused before
// anything is written, for a name not kept rather than a reason.
TBadBook FromTable(const TestSupport::THostileBook& book)
{
    using TestSupport::THostileOutcome;
    TBadBook bad{book.name, TestSupport::HostileBookBytes(book.name), TOutcome::Extracted, book.files, book.said};
    if (book.outcome == THostileOutcome::Refused)
        bad.outcome = TOutcome::Refused;
    else if (book.outcome == THostileOutcome::Raised)
        bad.outcome = TOutcome::Raised;
    else if (book.outcome == THostileOutcome::NoMimeType)
        bad.outcome = TOutcome::NoMimeType;
    else if (!book.keptPart.empty() && !Platform::NameProblem(book.keptPart).empty())
        bad = {book.name, bad.bytes, TOutcome::Refused, {}, ""};
    return bad;
}

// The books of the table, then one built here: its 10,097 files are no line
// for a table.
std::vector<TBadBook> BadBooks()
{
    std::vector<TBadBook> books;
    for (const TestSupport::THostileBook& book : TestSupport::HostileBooks())
        books.push_back(FromTable(book));

    TZipBuilder thousands;
    thousands.Stored("mimetype", "application/epub+zip");
    Tree many;
    for (int i = 0; i < 5000; ++i) {
        const std::string folder = "f" + std::to_string(i % 97) + "/";
        const std::string name = folder + "file" + std::to_string(i) + ".xhtml";
        const std::string content = "<p>" + std::to_string(i) + "</p>";
        thousands.Deflated(name, content);
        many[folder] = "";
        many[name] = content;
    }
    books.push_back({"thousands of entries", thousands.Build(), TOutcome::Extracted, many, ""});
    return books;
}

TEST(UnzipBadBooks, LandInsideOrAreRefused)
{
    const TRequiredEntry mimetype{"mimetype", "application/epub+zip"};
    for (const TBadBook& book : BadBooks()) {
        TestSupport::TTempDir fresh;
        const std::string out = fresh / "out/";
        TestSupport::WriteFile(fresh / "book", book.bytes);
        const Platform::TFile file = Platform::OpenBook(fresh / "book");
        ASSERT_TRUE(file.IsOpen());
        TOutcome outcome = TOutcome::Raised;
        try {
            const TUnzipOutcome unzipped = UnzipToFolder(file, out, mimetype);
            outcome = unzipped.Result == TUnzipResult::Unzipped          ? TOutcome::Extracted
                      : unzipped.Result == TUnzipResult::RequiredMissing ? TOutcome::NoMimeType
                                                                         : TOutcome::Refused;
            if (outcome == TOutcome::Refused) {
                EXPECT_EQ(unzipped.Reason, book.said) << book.label;
            }
        } catch (const Platform::EPlatformError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create file " + Platform::PathForOutside(out + book.said))
                << book.label;
        }
        EXPECT_EQ(outcome, book.outcome) << book.label;
        EXPECT_EQ(TestSupport::ReadTree(out), book.tree) << book.label;
        if (book.outcome == TOutcome::Extracted) {
            EXPECT_TRUE(FolderExists(out)) << book.label;
        }
        Tree all = TestSupport::ReadTree(fresh.Path());
        EXPECT_EQ(all.erase("book"), 1u) << book.label;
        for (const auto& [path, content] : all)
            EXPECT_EQ(path.rfind("out/", 0), 0u) << book.label << ": " << path;
    }
}

Platform::TError FullDisk(Platform::TFaultPoint point, std::size_t& count)
{
    if (point != Platform::TFaultPoint::Write)
        return {};
    count /= 2;
    return Platform::TError{TestSupport::kDiskFull};
}

// A directory of 65,536 records or more, whose end record counts them
// modulo 65,536 as its 16 bits must: refused before anything is written,
// and said to hold more entries than a book can. Any other count is a
// damaged directory.
TEST(UnzipDirectory, RefusesACountThatWrappedPastSixteenBits)
{
    struct Case {
        std::string label;
        std::uint32_t entries;
        std::optional<std::uint16_t> count;  // the end record's; none: entries modulo 65,536
        TUnzipResult result;
        std::string reason;
    };
    const std::string tooMany = "It holds more entries than Quorl EPUB can save (65,535).";
    const Case cases[] = {
        {"65,537 entries counted as 1", 65537, std::nullopt, TUnzipResult::TooManyEntries, tooMany},
        {"65,536 entries counted as 0", 65536, std::nullopt, TUnzipResult::TooManyEntries, tooMany},
        {"65,537 entries counted as 0", 65537, 0, TUnzipResult::Failed,
         "Its directory holds 65,537 entries, but its end record counts 0."},
        {"65,537 entries counted as 2", 65537, 2, TUnzipResult::Failed,
         "Its directory holds 65,537 entries, but its end record counts 2."},
    };
    for (const Case& c : cases) {
        TZipBuilder zip = TestSupport::ManyEntriesBook(c.entries);
        zip.totalEntries = c.count;
        TestSupport::TTempDir fresh;
        TestSupport::WriteFile(fresh / "book", zip.Build());
        const Platform::TFile book = Platform::OpenBook(fresh / "book");
        for (const TRequiredEntry& required : {TRequiredEntry{}, TRequiredEntry{"mimetype", "application/epub+zip"}}) {
            const TUnzipOutcome outcome = UnzipToFolder(book, fresh / "out/", required);
            EXPECT_EQ(outcome.Result, c.result) << c.label;
            EXPECT_EQ(outcome.Reason, c.reason) << c.label;
        }
        EXPECT_EQ(TestSupport::TreeNames(fresh.Path()), std::vector<std::string>{"book"}) << c.label;
    }
}

TEST_F(Unzip, RaisesWhenAFileCannotBeWrittenWhole)
{
    for (const bool deflated : {false, true}) {
        TestSupport::TTempDir fresh;
        TZipBuilder zip;
        deflated ? zip.Deflated("ch.xhtml", Chapter()) : zip.Stored("ch.xhtml", Chapter());
        TestSupport::WriteFile(fresh / "book", zip.Build());
        const Platform::TFile book = Platform::OpenBook(fresh / "book");
        Platform::SetFaultHook(FullDisk);
        try {
            UnzipToFolder(book, fresh / "out/");
            ADD_FAILURE() << "no error";
        } catch (const Platform::EPlatformError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot write file " +
                                                     Platform::PathForOutside(fresh / "out/ch.xhtml") + ": " +
                                                     Platform::ErrorText(Platform::TError{TestSupport::kDiskFull}));
        }
        Platform::SetFaultHook(nullptr);
    }
}

// ---------------------------------------------------------------- the inflate stream

// Reads the whole stream in pieces of `piece` bytes.
std::string ReadAll(TZDecompressionStream& stream, std::int32_t piece)
{
    std::string out;
    std::vector<char> buffer(static_cast<std::size_t>(piece));
    for (;;) {
        const std::int32_t got = stream.Read(buffer.data(), piece);
        EXPECT_GE(got, 0);
        if (got <= 0)
            return out;
        out.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

// The source is taken whole at the first read, never past SourceLimit.
TEST(RawInflate, TakesTheSourceUpToTheLimit)
{
    const std::string data = Incompressible(300000);
    const std::string raw = TestSupport::Deflate(data);
    {
        TZDecompressionStream stream(Bytes(raw), raw.size());
        EXPECT_EQ(stream.SourceLimit, 2147483647);
        char first[10];
        EXPECT_EQ(stream.Read(first, 10), 10);
        EXPECT_EQ(stream.SourceCount, static_cast<std::int32_t>(raw.size()));
        EXPECT_LT(stream.SourceUsed(), static_cast<std::int32_t>(raw.size()));
        EXPECT_FALSE(stream.AtEnd());
        EXPECT_EQ(std::string(first, 10) + ReadAll(stream, 77777), data);
        EXPECT_EQ(stream.SourceCount, static_cast<std::int32_t>(raw.size()));
        EXPECT_EQ(stream.SourceUsed(), static_cast<std::int32_t>(raw.size()));
        EXPECT_TRUE(stream.AtEnd());
    }
    {
        TZDecompressionStream stream(Bytes(raw), raw.size());
        stream.SourceLimit = 100000;
        std::string out(data.size(), '\0');
        const std::int32_t got = stream.Read(&out[0], static_cast<std::int32_t>(out.size()));
        EXPECT_GT(got, 0);
        EXPECT_LT(got, static_cast<std::int32_t>(data.size()));
        EXPECT_EQ(out.substr(0, static_cast<std::size_t>(got)), data.substr(0, static_cast<std::size_t>(got)));
        EXPECT_EQ(stream.SourceCount, 100000);
        EXPECT_FALSE(stream.AtEnd());
    }
}

TEST(RawInflate, DamagedDataReadsAsAnError)
{
    const std::string damaged = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
    TZDecompressionStream stream(Bytes(damaged), damaged.size());
    char out[100];
    EXPECT_EQ(stream.Read(out, sizeof out), -1);
}

}  // namespace
