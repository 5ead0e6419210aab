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

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }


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
        {"winter.txt", DosDate(2021, 1, 10), DosTime(8, 0, 0), 1610262000},         // 07:00:00 UTC
        {"summer.txt", DosDate(2021, 7, 15), DosTime(13, 45, 58), 1626349558},      // 11:45:58 UTC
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
        {"a false end record inside the comment",
         std::string("PK\x05\x06", 4) + std::string(18, '\xFF') + "tail", 26},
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

// The bad books: hostile names, lies and cuts. Each lands inside the target
// folder with exactly the files listed, is refused with its reason leaving
// only what the entries before the bad one wrote (a damaged deflated entry
// stays empty), or raises the platform's creation error with the full path.
// Nothing ever lands beside the target folder, and the window bits are put
// back.
enum class TOutcome { Extracted, Refused, Raised };

struct TBadBook {
    std::string label;
    std::string bytes;
    TOutcome outcome;
    Tree tree;         // what out/ holds afterwards
    std::string said;  // Refused: the reason; Raised: the failing path below out/
};

// A one-entry archive of a stored entry with this name.
std::string Named(const std::string& name)
{
    TZipBuilder zip;
    zip.Stored(name, "data");
    return zip.Build();
}

// A good archive with one entry before the bad one that `addBad` adds.
std::string WithFirst(const std::function<void(TZipBuilder&)>& addBad)
{
    TZipBuilder zip;
    zip.Stored("first.txt", "1");
    addBad(zip);
    return zip.Build();
}

// The bad book `bytes`, refused for the reason that `reason` gives for them
// (an offset in them, say), leaving `tree`.
TBadBook RefusedFor(std::string label, std::string bytes, const std::function<std::string(const std::string&)>& reason,
                    Tree tree = {})
{
    std::string said = reason(bytes);
    return {std::move(label), std::move(bytes), TOutcome::Refused, std::move(tree), std::move(said)};
}

// The reasons of the table with an offset: the entry `name` damaged at the
// offset that `at` finds in the book's bytes; its data, as `index`'s is;
// the directory at the offset `at` finds.
std::function<std::string(const std::string&)> EntryDamagedAt(const std::string& name,
                                                               std::function<std::uint64_t(const std::string&)> at)
{
    return [=](const std::string& bytes) {
        return "The entry \"" + name + "\" is damaged at byte " + GroupedNumber(at(bytes)) + ".";
    };
}
std::function<std::string(const std::string&)> DataDamaged(const std::string& name, std::size_t index)
{
    return [=](const std::string& bytes) {
        return "The data of the entry \"" + name + "\", which begins at byte " +
               GroupedNumber(TestSupport::EntryDataAt(bytes, index)) + ", is damaged.";
    };
}
std::function<std::string(const std::string&)> DirectoryDamagedAt(std::function<std::uint64_t(const std::string&)> at)
{
    return [=](const std::string& bytes) {
        return "Its directory is damaged at byte " + GroupedNumber(at(bytes)) + ".";
    };
}
// The offset of central record `index`.
std::function<std::uint64_t(const std::string&)> Record(std::size_t index)
{
    return [=](const std::string& bytes) { return TestSupport::CentralRecordAt(bytes, index); };
}
// The offset of the field at `offset` of the first central record.
std::function<std::uint64_t(const std::string&)> FirstRecordField(std::size_t offset)
{
    return [=](const std::string& bytes) { return TestSupport::CentralDirectoryAt(bytes) + offset; };
}

// A two-entry archive whose central directory, by the size the end record
// gives, holds `extra` bytes after its records, or ends `shorter` bytes
// before their end.
std::string DirectoryWith(const std::string& extra, std::uint32_t shorter = 0)
{
    TZipBuilder zip;
    zip.Stored("first.txt", "1");
    zip.Stored("second.txt", "2");
    std::string bytes = zip.Build();
    const std::size_t end = bytes.size() - kEndRecordSize;
    auto* size = reinterpret_cast<std::uint8_t*>(&bytes[end + kEndCentralSizeOffset]);
    PutU32(size, GetU32(size) + static_cast<std::uint32_t>(extra.size()) - shorter);
    return bytes.insert(end, extra);
}

// A one-entry archive with the number at `where(bytes)` patched to `value`.
template <typename TWhere>
std::string Patched(TWhere where, std::uint32_t value, int width)
{
    std::string bytes = Named("only.txt");
    std::uint8_t* at = reinterpret_cast<std::uint8_t*>(&bytes[where(bytes)]);
    width == 2 ? PutU16(at, static_cast<std::uint16_t>(value)) : PutU32(at, value);
    return bytes;
}

// `book` where the file system keeps `part` as a name; where it cannot
// (Platform::NameProblem) the book is refused before anything is written,
// for a name not kept rather than a reason.
TBadBook WhereKept(const std::string& part, TBadBook book)
{
    if (!Platform::NameProblem(part).empty()) {
        book.outcome = TOutcome::Refused;
        book.tree.clear();
        book.said.clear();
    }
    return book;
}

std::vector<TBadBook> BadBooks()
{
    const Tree none;
    // Every entry is looked at before the first is written: only damaged data
    // and a failing write leave earlier entries behind.
    const Tree first = {{"first.txt", "1"}};
    const Tree firstAndEmpty = {{"first.txt", "1"}, {"bad.txt", ""}};
    const TOutcome extracted = TOutcome::Extracted, refused = TOutcome::Refused, raised = TOutcome::Raised;
    const auto outside = [](const std::string& shown) {
        return "The entry " + shown + " would be written outside the book's folder.";
    };
    const std::string noDirectory = "Its directory cannot be found: the file may be cut short or damaged.";
    const std::string badSizes = "The entry \"bad.txt\" claims a size that its data cannot give.";
    const std::string tooLarge = "The entry \"bad.txt\" is larger than Quorl EPUB can read (2 GiB).";
    std::vector<TBadBook> books = {
        // Names: all land inside, or the book is refused.
        {"absolute name", Named("/etc/x"), extracted, {{"etc/", ""}, {"etc/x", "data"}}, ""},
        WhereKept("C:", {"drive name", Named("C:\\x"), extracted, {{"C:/", ""}, {"C:/x", "data"}}, ""}),
        WhereKept("C:x", {"drive-relative name", Named("C:x"), extracted, {{"C:x", "data"}}, ""}),
        {"only a separator", Named("/"), extracted, none, ""},
        {"empty name", Named(""), extracted, none, ""},
        {"doubled separators", Named("//a//b"), extracted, {{"a/", ""}, {"a/b", "data"}}, ""},
        {"network name", Named("\\\\server\\share\\f"), extracted,
         {{"server/", ""}, {"server/share/", ""}, {"server/share/f", "data"}}, ""},
        {"dot parts", Named("./a/./b"), extracted, {{"a/", ""}, {"a/b", "data"}}, ""},
        {"ending in a dot part", Named("a/."), extracted, {{"a/", ""}}, ""},
        WhereKept("b..", {"dots that are names", Named("..a/b../..."), extracted,
                          {{"..a/", ""}, {"..a/b../", ""}, {"..a/b../...", "data"}}, ""}),
        {"parent part", Named("../x.txt"), refused, none, outside("\"../x.txt\"")},
        {"parent part after a backslash", Named("..\\x.txt"), refused, none, outside("\"..\\x.txt\"")},
        {"parent part deeper down", Named("a/../../x.txt"), refused, none, outside("\"a/../../x.txt\"")},
        {"parent part between backslashes", Named("a\\..\\x.txt"), refused, none, outside("\"a\\..\\x.txt\"")},
        {"only a parent part", Named(".."), refused, none, outside("\"..\"")},
        {"NUL byte", Named(std::string("a\0b", 3)), refused, none,
         "The entry \"a\\x00b\" has a NUL byte in its name."},
        {"NUL byte hiding a parent part", Named(std::string("ok.txt\0/../../x", 15)), refused, none,
         "The entry \"ok.txt\\x00/../../x\" has a NUL byte in its name."},
        {"very long name", Named(std::string(300, 'n') + ".xhtml"), raised, none, std::string(300, 'n') + ".xhtml"},
        {"file where a folder must go",
         WithFirst([](TZipBuilder& z) { z.Stored("first.txt/x", "x"); }), raised, first, "first.txt/x"},

        // Not an archive, or cut short anywhere.
        {"zero length", "", refused, none, "It is an empty file."},
        {"not a ZIP", "This is a plain text file, not an archive.", refused, none, "It is not a ZIP archive."},
        {"end record only", TZipBuilder().Build(), refused, none, "It is an empty ZIP archive."},

        // Entries the reader does not take.
        {"encrypted", WithFirst([](TZipBuilder& z) { z.Stored("bad.txt", "x").flags = kFlagEncrypted; }), refused,
         none, "The entry \"bad.txt\" is encrypted, which Quorl EPUB cannot read."},
        {"method 12", WithFirst([](TZipBuilder& z) { z.Stored("bad.txt", "x").method = 12; }), refused, none,
         "The entry \"bad.txt\" is compressed by method 12, which Quorl EPUB cannot read."},
        RefusedFor("damaged deflate data",
                   WithFirst([](TZipBuilder& z) {
                       z.Deflated("bad.txt", "text").rawData = "\xFF\xFF\xFF\xFF\xFF\xFF";
                   }),
                   DataDamaged("bad.txt", 1), firstAndEmpty),
        RefusedFor("deflate data cut short",
                   WithFirst([](TZipBuilder& z) {
                       const std::string raw = TestSupport::Deflate(Chapter());
                       z.Deflated("bad.txt", Chapter()).rawData = raw.substr(0, raw.size() / 2);
                   }),
                   DataDamaged("bad.txt", 1), firstAndEmpty),

        RefusedFor("deflate data cut short after a piece of it was written",
                   WithFirst([](TZipBuilder& z) {
                       const std::string raw = TestSupport::Deflate(Incompressible(600000));
                       z.Deflated("bad.txt", Incompressible(600000)).rawData = raw.substr(0, raw.size() * 2 / 3);
                   }),
                   DataDamaged("bad.txt", 1), firstAndEmpty),

        // Sizes that lie.
        RefusedFor("declared larger than the data yields",
                   WithFirst([](TZipBuilder& z) { z.Deflated("bad.txt", "hello").uncompressedSize = 9; }),
                   DataDamaged("bad.txt", 1), firstAndEmpty),
        RefusedFor("declared smaller than the data yields",
                   WithFirst([](TZipBuilder& z) { z.Deflated("bad.txt", "hello world").uncompressedSize = 5; }),
                   DataDamaged("bad.txt", 1), firstAndEmpty),
        // Refused before any file is made, so before any memory is reserved.
        {"declared 1 GiB on a tiny entry",
         WithFirst([](TZipBuilder& z) { z.Deflated("bad.txt", "hello").uncompressedSize = 1u << 30; }), refused,
         none, badSizes},
        {"declared 4 GiB on a tiny entry",
         WithFirst([](TZipBuilder& z) { z.Deflated("bad.txt", "hello").uncompressedSize = 0xFFFFFFFFu; }),
         refused, none, tooLarge},
        {"stored sizes that differ",
         WithFirst([](TZipBuilder& z) { z.Stored("bad.txt", "abc").uncompressedSize = 2; }), refused, none,
         badSizes},
        {"an entry of 2 GiB",
         WithFirst([](TZipBuilder& z) {
             TZipEntry& e = z.Stored("bad.txt", "x");
             e.compressedSize = e.uncompressedSize = 0x80000000u;
         }),
         refused, none, tooLarge},

        // Numbers that point outside the file: the record that holds them is
        // the damaged one.
        RefusedFor("data past the end",
                   WithFirst([](TZipBuilder& z) {
                       TZipEntry& e = z.Stored("bad.txt", "x");
                       e.compressedSize = e.uncompressedSize = 100000;
                   }),
                   EntryDamagedAt("bad.txt", Record(1))),
        RefusedFor("local header past the end",
                   WithFirst([](TZipBuilder& z) { z.Stored("bad.txt", "x").localHeaderOffset = 0xFFFFFFF0u; }),
                   EntryDamagedAt("bad.txt", Record(1))),
        RefusedFor("local header reaching past the end",
                   Patched(FirstRecordField(kCentralLocalHeaderOffset),
                           static_cast<std::uint32_t>(Named("only.txt").size() - 10), 4),
                   EntryDamagedAt("only.txt", Record(0))),
        {"more entries counted than recorded", WithFirst([](TZipBuilder& z) { z.totalEntries = 2; }), refused,
         none, "Its directory holds 1 entry, but its end record counts 2."},
        // The directory is walked over its whole size: every byte of it must
        // belong to a record, and the records must be as many as counted.
        {"fewer entries counted than recorded", WithFirst([](TZipBuilder& z) {
             z.Stored("second.txt", "2");
             z.totalEntries = 1;
         }),
         refused, none, "Its directory holds 2 entries, but its end record counts 1."},
        RefusedFor("a stray byte inside the directory", DirectoryWith("x"), DirectoryDamagedAt(Record(2))),
        RefusedFor("zero bytes inside the directory", DirectoryWith(std::string(46, '\0')),
                   DirectoryDamagedAt(Record(2))),
        RefusedFor("a directory size that cuts its last record", DirectoryWith("", 1),
                   DirectoryDamagedAt(Record(1))),
        {"a directory size that leaves out its last record",
         DirectoryWith("", static_cast<std::uint32_t>(kCentralHeaderSize + std::string("second.txt").size())),
         refused, none, "Its directory holds 1 entry, but its end record counts 2."},
        {"ZIP64 locator", WithFirst([](TZipBuilder& z) { z.zip64Locator = true; }), refused, none,
         "It is a ZIP64 archive, which Quorl EPUB cannot read."},
        {"central directory past the end", WithFirst([](TZipBuilder& z) { z.centralOffset = 0xFFFFFF00u; }),
         refused, none, noDirectory},
        {"central directory larger than the file", WithFirst([](TZipBuilder& z) { z.centralSize = 0xFFFF; }),
         refused, none, noDirectory},
        {"end record hidden behind more than a comment",
         WithFirst([](TZipBuilder& z) {
             z.comment = std::string(70000, 'c');
             z.commentLength = 0;
         }),
         refused, none, noDirectory},
        {"local name length past the end", Patched([](const std::string&) { return kLocalNameLengthOffset; },
                                                   0xFFFF, 2),
         refused, none, "The entry \"only.txt\" is damaged at byte 0."},
        {"local extra length past the end", Patched([](const std::string&) { return kLocalExtraLengthOffset; },
                                                    0xFFFF, 2),
         refused, none, "The entry \"only.txt\" is damaged at byte 0."},
        RefusedFor("central name length past the end",
                   Patched(FirstRecordField(kCentralNameLengthOffset), 0xFFFF, 2),
                   DirectoryDamagedAt(Record(0))),
        RefusedFor("central comment length past the end",
                   Patched(FirstRecordField(kCentralCommentLengthOffset), 0x8000, 2),
                   DirectoryDamagedAt(Record(0))),
        RefusedFor("central record without its signature",
                   Patched(FirstRecordField(kCentralSignatureOffset), 0, 4),
                   DirectoryDamagedAt(Record(0))),
    };

    TZipBuilder good;
    good.Deflated("chapter.xhtml", Chapter());
    const std::string whole = good.Build();
    const std::size_t central = TestSupport::CentralDirectoryAt(whole);
    const std::pair<const char*, std::size_t> cuts[] = {
        {"in the first signature", 2},
        {"in the local header", 20},
        {"in the name", kLocalHeaderSize + 5},
        {"in the data", central / 2},
        {"at the central directory", central},
        {"in the central directory", central + 30},
        {"in the end record", whole.size() - kEndRecordSize + 10},
        {"before the last byte", whole.size() - 1},
    };
    for (const auto& [where, size] : cuts)
        books.push_back({std::string("cut ") + where, whole.substr(0, size), refused, none,
                         size < 4 ? "It is not a ZIP archive." : noDirectory});

    TZipBuilder thousands;
    Tree many;
    for (int i = 0; i < 5000; ++i) {
        const std::string folder = "f" + std::to_string(i % 97) + "/";
        const std::string name = folder + "file" + std::to_string(i) + ".xhtml";
        const std::string content = "<p>" + std::to_string(i) + "</p>";
        thousands.Deflated(name, content);
        many[folder] = "";
        many[name] = content;
    }
    books.push_back({"thousands of entries", thousands.Build(), extracted, many, ""});
    return books;
}

TEST(UnzipBadBooks, LandInsideOrAreRefused)
{
    for (const TBadBook& book : BadBooks()) {
        TestSupport::TTempDir fresh;
        const std::string out = fresh / "out/";
        TestSupport::WriteFile(fresh / "book", book.bytes);
        const Platform::TFile file = Platform::OpenBook(fresh / "book");
        ASSERT_TRUE(file.IsOpen());
        TOutcome outcome = TOutcome::Raised;
        try {
            const TUnzipOutcome unzipped = UnzipToFolder(file, out);
            outcome = unzipped.Result == TUnzipResult::Unzipped ? TOutcome::Extracted : TOutcome::Refused;
            if (outcome == TOutcome::Refused) {
                EXPECT_EQ(unzipped.Reason, book.said) << book.label;
            }
        } catch (const Platform::EPlatformError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create file " + Platform::PathForOutside(out + book.said)) << book.label;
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
            EXPECT_EQ(std::string(error.what()),
                      "Cannot write file " + Platform::PathForOutside(fresh / "out/ch.xhtml") + ": " +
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
