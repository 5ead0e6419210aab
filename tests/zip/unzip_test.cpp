// Archive extraction: what lands on disk for good archives, hostile names and
// broken or lying archives.
#include "zip/unzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"
#include "zip/bytes.h"
#include "zip/files.h"
#include "zip/zipformat.h"

namespace {

using TestSupport::TZipBuilder;
using TestSupport::TZipEntry;
using Tree = std::map<std::string, std::string>;

// `size` bytes that no compressor can shrink, the same on every run.
std::string Incompressible(std::size_t size)
{
    std::mt19937 random(20240611);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Text that deflates well, larger than one input piece of the stream.
std::string Chapter()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html><body>\n";
    for (int i = 0; i < 4000; ++i)
        text += "<p>Paragraph " + std::to_string(i) + " of the first chapter.</p>\n";
    return text + "</body></html>\n";
}

class Unzip : public ::testing::Test {
protected:
    TestSupport::TTempDir dir;

    std::string Out() const { return dir / "out/"; }
    // Writes the bytes as the book and unpacks it into Out().
    bool Run(const std::string& bytes)
    {
        TestSupport::WriteFile(dir / "book.epub", bytes);
        const Platform::TFile book = Platform::OpenBook(dir / "book.epub");
        EXPECT_TRUE(book.IsOpen());
        return UnzipToFolder(book, Out());
    }
    Tree Result() const { return TestSupport::ReadTree(Out()); }
    // Whatever the extraction left beside its target folder.
    Tree Beside() const
    {
        Tree beside;
        for (const auto& [path, content] : TestSupport::ReadTree(dir.Path()))
            if (path != "book.epub" && path.rfind("out/", 0) != 0)
                beside[path] = content;
        return beside;
    }
};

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

    EXPECT_TRUE(Run(zip.Build()));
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
    EXPECT_EQ(InflateWindowBits, 15);
}

TEST_F(Unzip, NoEntriesCreatesNothing)
{
    TZipBuilder zip;
    zip.Stored("a.txt", "a");
    zip.totalEntries = 0;
    EXPECT_TRUE(Run(zip.Build()));
    EXPECT_FALSE(Platform::PathExists(Out()));
}

// Entries that compress as far as DEFLATE goes still pass the size check.
TEST_F(Unzip, TakesTheMostCompressibleData)
{
    const std::string zeros(16 << 20, '\0');
    TZipBuilder zip;
    zip.Deflated("zeros.bin", zeros);
    EXPECT_TRUE(Run(zip.Build()));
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
        EXPECT_TRUE(UnzipToFolder(Platform::OpenBook(fresh / "book"), fresh / "out/")) << c.label;
        EXPECT_EQ(TestSupport::ReadFile(fresh / "out/a.txt"), "a") << c.label;
    }
}

// Every name lands inside the target folder, or the archive is refused.
TEST_F(Unzip, HostileNames)
{
    struct Case {
        std::string name;
        bool result;
        Tree tree;
    };
    const std::vector<Case> cases = {
        {"/etc/x", true, {{"etc/", ""}, {"etc/x", "data"}}},
        {"C:\\x", true, {{"C:/", ""}, {"C:/x", "data"}}},
        {"C:x", true, {{"C:x", "data"}}},
        {"/", true, {}},
        {"", true, {}},
        {"//a//b", true, {{"a/", ""}, {"a/b", "data"}}},
        {"\\\\server\\share\\f", true, {{"server/", ""}, {"server/share/", ""}, {"server/share/f", "data"}}},
        {"./a/./b", true, {{"a/", ""}, {"a/b", "data"}}},
        {"a/.", true, {{"a/", ""}}},
        {"...", true, {{"...", "data"}}},
        {"..a/b..", true, {{"..a/", ""}, {"..a/b..", "data"}}},
        {"../x.txt", false, {}},
        {"..\\x.txt", false, {}},
        {"a/../../x.txt", false, {}},
        {"a\\..\\x.txt", false, {}},
        {"..", false, {}},
        {"a/..", false, {}},
        {std::string("a\0b", 3), false, {}},
        {std::string("ok.txt\0/../../x", 15), false, {}},
    };
    for (const Case& c : cases) {
        TestSupport::TTempDir fresh;
        TZipBuilder zip;
        zip.Stored(c.name, "data");
        TestSupport::WriteFile(fresh / "book", zip.Build());
        const bool result = UnzipToFolder(Platform::OpenBook(fresh / "book"), fresh / "out/");
        EXPECT_EQ(result, c.result) << c.name;
        Tree all = TestSupport::ReadTree(fresh.Path());
        all.erase("book");
        Tree expected;
        if (c.result)
            expected["out/"] = "";
        for (const auto& [path, content] : c.tree)
            expected["out/" + path] = content;
        EXPECT_EQ(all, expected) << c.name;
    }
}

// A book that lies or is cut short is refused; entries before the bad one
// stay, a damaged deflated entry stays empty, and nothing lands elsewhere.
TEST_F(Unzip, RefusesBadArchives)
{
    const Tree none;
    const Tree first = {{"first.txt", "1"}};
    const Tree firstAndEmpty = {{"first.txt", "1"}, {"bad.txt", ""}};
    // A good archive with one entry before the bad one.
    auto withFirst = [](const std::function<void(TZipBuilder&)>& addBad) {
        TZipBuilder zip;
        zip.Stored("first.txt", "1");
        addBad(zip);
        return zip.Build();
    };
    // A one-entry archive with a number patched at a place in its bytes.
    auto patched = [](const std::function<std::size_t(const std::string&)>& where, std::uint32_t value,
                      int width) {
        TZipBuilder zip;
        zip.Stored("only.txt", "some data");
        std::string bytes = zip.Build();
        std::uint8_t* at = reinterpret_cast<std::uint8_t*>(&bytes[where(bytes)]);
        width == 2 ? PutU16(at, static_cast<std::uint16_t>(value)) : PutU32(at, value);
        return bytes;
    };
    auto central = [](const std::string& bytes) {
        return static_cast<std::size_t>(
            GetU32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size() - kEndRecordSize +
                   kEndCentralOffsetOffset));
    };
    TZipBuilder good;
    good.Deflated("chapter.xhtml", Chapter());
    const std::string whole = good.Build();
    const std::size_t centralStart = central(whole);

    struct Case {
        std::string label;
        std::string bytes;
        Tree tree;
    };
    std::vector<Case> cases = {
        {"zero length", "", none},
        {"not a ZIP", "This is a plain text file, not an archive.", none},
        {"end record only", TZipBuilder().Build(), none},
        {"encrypted", withFirst([](TZipBuilder& z) { z.Stored("bad.txt", "x").flags = kFlagEncrypted; }), first},
        {"method 12", withFirst([](TZipBuilder& z) { z.Stored("bad.txt", "x").method = 12; }), first},
        {"damaged deflate data",
         withFirst([](TZipBuilder& z) { z.Deflated("bad.txt", "text").rawData = "\xFF\xFF\xFF\xFF\xFF\xFF"; }),
         firstAndEmpty},
        {"deflate data cut short",
         withFirst([](TZipBuilder& z) {
             TZipEntry& e = z.Deflated("bad.txt", Chapter());
             const std::string raw = TestSupport::Deflate(Chapter());
             e.rawData = raw.substr(0, raw.size() / 2);
         }),
         firstAndEmpty},
        {"declared larger than the data yields",
         withFirst([](TZipBuilder& z) { z.Deflated("bad.txt", "hello").uncompressedSize = 9; }), firstAndEmpty},
        {"declared smaller than the data yields",
         withFirst([](TZipBuilder& z) { z.Deflated("bad.txt", "hello world").uncompressedSize = 5; }),
         firstAndEmpty},
        {"declared far larger than any data could yield",
         withFirst([](TZipBuilder& z) { z.Deflated("bad.txt", "hello").uncompressedSize = 1000000; }), first},
        {"declared 4 GiB on a tiny entry",
         withFirst([](TZipBuilder& z) { z.Deflated("bad.txt", "hello").uncompressedSize = 0xFFFFFFFF; }), first},
        {"stored sizes that differ",
         withFirst([](TZipBuilder& z) { z.Stored("bad.txt", "abc").uncompressedSize = 2; }), first},
        {"an entry of 2 GiB",
         withFirst([](TZipBuilder& z) {
             TZipEntry& e = z.Stored("bad.txt", "x");
             e.compressedSize = e.uncompressedSize = 0x80000000u;
         }),
         first},
        {"data past the end",
         withFirst([](TZipBuilder& z) {
             TZipEntry& e = z.Stored("bad.txt", "x");
             e.compressedSize = e.uncompressedSize = 100000;
         }),
         first},
        {"local header past the end",
         withFirst([](TZipBuilder& z) { z.Stored("bad.txt", "x").localHeaderOffset = 0xFFFFFFF0u; }), first},
        {"local header in the end record",
         patched([&](const std::string& b) { return central(b) + kCentralLocalHeaderOffset; },
                 static_cast<std::uint32_t>(TZipBuilder().Build().size()) + 90, 4),
         none},
        {"more entries counted than recorded", withFirst([](TZipBuilder& z) { z.totalEntries = 2; }), first},
        {"ZIP64 locator", withFirst([](TZipBuilder& z) { z.zip64Locator = true; }), none},
        {"central directory past the end", withFirst([](TZipBuilder& z) { z.centralOffset = 0xFFFFFF00u; }),
         none},
        {"central directory larger than the file", withFirst([](TZipBuilder& z) { z.centralSize = 0xFFFF; }),
         none},
        {"end record hidden behind more than a comment",
         withFirst([](TZipBuilder& z) {
             z.comment = std::string(70000, 'c');
             z.commentLength = 0;
         }),
         none},
        {"local name length past the end", patched([](const std::string&) { return kLocalNameLengthOffset; },
                                                   0xFFFF, 2),
         none},
        {"local extra length past the end", patched([](const std::string&) { return kLocalExtraLengthOffset; },
                                                    0xFFFF, 2),
         none},
        {"central name length past the end",
         patched([&](const std::string& b) { return central(b) + kCentralNameLengthOffset; }, 0xFFFF, 2), none},
        {"central comment length past the end",
         patched([&](const std::string& b) { return central(b) + kCentralCommentLengthOffset; }, 0x8000, 2),
         none},
        {"central record without its signature",
         patched([&](const std::string& b) { return central(b) + kCentralSignatureOffset; }, 0, 4), none},
    };
    for (const std::size_t cut : {std::size_t{4}, std::size_t{20}, kLocalHeaderSize + 5, centralStart / 2,
                                  centralStart, centralStart + 30, whole.size() - kEndRecordSize + 10,
                                  whole.size() - 1})
        cases.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut), none});

    for (const Case& c : cases) {
        TestSupport::TTempDir fresh;
        TestSupport::WriteFile(fresh / "book", c.bytes);
        const Platform::TFile book = Platform::OpenBook(fresh / "book");
        EXPECT_FALSE(UnzipToFolder(book, fresh / "out/")) << c.label;
        EXPECT_EQ(TestSupport::ReadTree(fresh / "out/"), c.tree) << c.label;
        Tree all = TestSupport::ReadTree(fresh.Path());
        EXPECT_EQ(all.erase("book"), 1u) << c.label;
        for (const auto& [path, content] : all)
            EXPECT_EQ(path.rfind("out/", 0), 0u) << c.label << ": " << path;
        EXPECT_EQ(InflateWindowBits, 15) << c.label;
    }
}

TEST_F(Unzip, ThousandsOfEntries)
{
    TZipBuilder zip;
    for (int i = 0; i < 5000; ++i)
        zip.Deflated("f" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".xhtml",
                     "<p>" + std::to_string(i) + "</p>");
    EXPECT_TRUE(Run(zip.Build()));
    const Tree tree = Result();
    EXPECT_EQ(tree.size(), 5000u + 97u);
    EXPECT_EQ(tree.at("f3/file100.xhtml"), "<p>100</p>");
}

// A name the file system refuses, or a file where a folder must go, raises
// the platform's creation error with the full path; the window bits are
// put back all the same.
TEST_F(Unzip, RaisesWhenAFileCannotBeCreated)
{
    const std::string longName(300, 'n');
    struct Case {
        std::vector<std::string> names;
        std::string failing;
    };
    const Case cases[] = {
        {{longName + ".xhtml"}, longName + ".xhtml"},
        {{"a", "a/b.txt"}, "a/b.txt"},
    };
    for (const Case& c : cases) {
        TestSupport::TTempDir fresh;
        TZipBuilder zip;
        for (const std::string& name : c.names)
            zip.Deflated(name, "content");
        TestSupport::WriteFile(fresh / "book", zip.Build());
        try {
            UnzipToFolder(Platform::OpenBook(fresh / "book"), fresh / "out/");
            ADD_FAILURE() << "no error for " << c.failing;
        } catch (const Platform::EPlatformError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create file " + fresh / "out/" + c.failing);
        }
        EXPECT_EQ(InflateWindowBits, 15);
    }
}

int FullDisk(Platform::TFaultPoint point, std::size_t& count)
{
    if (point != Platform::TFaultPoint::Write)
        return 0;
    count /= 2;
    return ENOSPC;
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
                      "Cannot write file " + fresh / "out/ch.xhtml" + ": " + std::strerror(ENOSPC));
        }
        Platform::SetFaultHook(nullptr);
        EXPECT_EQ(InflateWindowBits, 15);
    }
}

// ---------------------------------------------------------------- the inflate stream

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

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

TEST(ZDecompressionStream, ReadsZlibDataAtRest)
{
    ASSERT_EQ(InflateWindowBits, 15);
    const std::string text = Chapter();
    std::string wrapped(compressBound(text.size()), '\0');
    uLongf length = wrapped.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&wrapped[0]), &length, Bytes(text), text.size(), 9), Z_OK);
    wrapped.resize(length);
    TZDecompressionStream stream(Bytes(wrapped), wrapped.size());
    EXPECT_EQ(stream.SourceLimit, 2147483647);
    EXPECT_EQ(ReadAll(stream, 1000), text);
    EXPECT_TRUE(stream.AtEnd());
}

class RawInflate : public ::testing::Test {
protected:
    void SetUp() override { InflateWindowBits = -15; }
    void TearDown() override { InflateWindowBits = 15; }
};

// Input is taken in pieces of 65,536 bytes, never past SourceLimit.
TEST_F(RawInflate, TakesTheSourceInPiecesUpToTheLimit)
{
    const std::string data = Incompressible(300000);
    const std::string raw = TestSupport::Deflate(data);
    {
        TZDecompressionStream stream(Bytes(raw), raw.size());
        char first[10];
        EXPECT_EQ(stream.Read(first, 10), 10);
        EXPECT_EQ(stream.SourceCount, 65536);
        EXPECT_EQ(std::string(first, 10) + ReadAll(stream, 77777), data);
        EXPECT_EQ(stream.SourceCount, static_cast<std::int32_t>(raw.size()));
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

TEST_F(RawInflate, DamagedDataReadsAsAnError)
{
    const std::string damaged = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
    TZDecompressionStream stream(Bytes(damaged), damaged.size());
    char out[100];
    EXPECT_EQ(stream.Read(out, sizeof out), -1);
}

}  // namespace
