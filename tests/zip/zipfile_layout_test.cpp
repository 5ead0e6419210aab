// What TZipFile writes, byte by byte.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/filetime.h"
#include "support/tempdir.h"
#include "support/noise.h"
#include "support/zipbuilder.h"
#include "support/zipcheck.h"
#include "zip/bytes.h"
#include "zip/dostime.h"
#include "zip/zipfile.h"

using namespace TestSupport;

namespace {

// A source file for an entry and what the archive should hold for it.
struct TSource {
    std::string name;
    std::string content;
    bool stored = false;
};

// Writes each source into `dir` and packs them in order into dir/out.zip.
std::string PackSources(const TTempDir& dir, const std::vector<TSource>& sources)
{
    TZipFile zip;
    EXPECT_TRUE(zip.CreateArchive(dir / "out.zip"));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string path = dir / ("source" + std::to_string(i));
        WriteFile(path, sources[i].content);
        zip.StoreOnly = sources[i].stored;
        EXPECT_TRUE(zip.AddFile(path, sources[i].name)) << sources[i].name;
    }
    EXPECT_TRUE(zip.Finish());
    return ReadFile(dir / "out.zip");
}

std::string Text(std::size_t size)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "<p id=\"p" + std::to_string(line) + "\">Line " + std::to_string(line * 7919 % 1000) + "</p>\n";
    text.resize(size);
    return text;
}

// The first bytes of an entry that level 9 tries before it deflates the rest.
constexpr std::size_t kSample = 64 * 1024;

// Deflated data that holds `content` and is no larger than storing it, but for
// the headers of stored blocks (five bytes for each at most 64 KiB, level 9's
// smaller blocks over the sample included).
void ExpectStoredRest(const TZipRecord& r, const std::string& content)
{
    EXPECT_EQ(r.method, 8);
    EXPECT_TRUE(Inflate(r.data) == content) << "the entry does not inflate to its file";
    EXPECT_LE(r.data.size(), content.size() + content.size() / 1000 + 64);
}

}  // namespace

TEST(ZipFileLayout, StoredMimeTypeFirstThenDeflatedEntries)
{
    TTempDir dir;
    const std::string mime = "application/epub+zip";
    const std::string chapter = Text(5000);
    const std::string archive = PackSources(dir, {{"mimetype", mime, true},
                                                  {"OEBPS/Text/ch1.xhtml", chapter},
                                                  {"empty-deflated", ""},
                                                  {"empty-stored", "", true}});

    // The first local header and the text right after it.
    ASSERT_GE(archive.size(), 58u);
    const auto* b = reinterpret_cast<const std::uint8_t*>(archive.data());
    EXPECT_EQ(GetU32(b), 0x04034B50u);
    EXPECT_EQ(GetU16(b + 6), 0);  // flags
    EXPECT_EQ(GetU16(b + 8), 0);  // stored
    EXPECT_EQ(GetU32(b + 14), Crc32(mime));
    EXPECT_EQ(GetU32(b + 18), 20u);
    EXPECT_EQ(GetU32(b + 22), 20u);
    EXPECT_EQ(GetU16(b + 26), 8);
    EXPECT_EQ(GetU16(b + 28), 0);  // no extra field
    EXPECT_EQ(archive.substr(30, 8), "mimetype");
    EXPECT_EQ(archive.substr(38, 20), mime);

    TZipLayout layout;
    ASSERT_TRUE(ReadZipLayout(archive, layout));
    ASSERT_EQ(layout.entries.size(), 4u);
    EXPECT_EQ(layout.totalEntries, 4);
    EXPECT_EQ(layout.diskEntries, 4);

    const TZipRecord& deflated = layout.entries[1];
    EXPECT_EQ(deflated.name, "OEBPS/Text/ch1.xhtml");
    EXPECT_EQ(deflated.flags, 2);
    EXPECT_EQ(deflated.method, 8);
    EXPECT_EQ(deflated.crc, Crc32(chapter));
    EXPECT_EQ(deflated.uncompressedSize, chapter.size());
    EXPECT_EQ(deflated.data, TestSupport::Deflate(chapter));  // level 9, memory level 9, raw
    EXPECT_EQ(Inflate(deflated.data), chapter);

    const TZipRecord& emptyDeflated = layout.entries[2];
    EXPECT_EQ(emptyDeflated.data, std::string("\x03\x00", 2));
    EXPECT_EQ(emptyDeflated.crc, 0u);
    EXPECT_EQ(emptyDeflated.compressedSize, 2u);
    EXPECT_EQ(emptyDeflated.uncompressedSize, 0u);

    const TZipRecord& emptyStored = layout.entries[3];
    EXPECT_EQ(emptyStored.flags, 0);
    EXPECT_EQ(emptyStored.method, 0);
    EXPECT_EQ(emptyStored.crc, 0u);
    EXPECT_EQ(emptyStored.compressedSize, 0u);
    EXPECT_EQ(emptyStored.uncompressedSize, 0u);

    std::uint32_t offset = 0;
    for (const TZipRecord& r : layout.entries) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.localOffset, offset);  // one entry right after the other
        EXPECT_EQ(r.versionMadeBy, Platform::OrdinaryFileZipAttributes().versionMadeBy);
        EXPECT_EQ(r.versionNeeded, 20);
        EXPECT_EQ(r.localVersionNeeded, 20);
        EXPECT_EQ(r.localFlags, r.flags);
        EXPECT_EQ(r.localMethod, r.method);
        EXPECT_EQ(r.localTime, r.time);
        EXPECT_EQ(r.localDate, r.date);
        EXPECT_EQ(r.localCrc, r.crc);
        EXPECT_EQ(r.localCompressedSize, r.compressedSize);
        EXPECT_EQ(r.localUncompressedSize, r.uncompressedSize);
        EXPECT_EQ(r.localName, r.name);
        EXPECT_EQ(r.localExtraLength, 0);
        if (r.method == 0) {
            EXPECT_EQ(r.compressedSize, r.uncompressedSize);
        }
        offset += static_cast<std::uint32_t>(30 + r.name.size() + r.data.size());
    }
    EXPECT_EQ(layout.centralOffset, offset);
    ExpectReadersAccept(dir / "out.zip");
}

TEST(ZipFileLayout, NoEntriesGiveTheEndRecordAlone)
{
    TTempDir dir;
    const std::string archive = PackSources(dir, {});
    EXPECT_EQ(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(ZipFileLayout, DeflatedDataIsZlibsWholeStreamAtEveryBlockBoundary)
{
    TTempDir dir;
    // Around the 256 KiB read block and output buffer, compressible and not:
    // local headers patched in the buffer and in the file.
    const std::size_t block = 256 * 1024;
    // Noise longer than the sample has the rest of it in stored blocks
    // (the entries around the sample: SampleOfLevel9DecidesTheRest).
    const std::vector<std::size_t> sizes = {1, block - 1, block, block + 1, 3 * block + 1, 200000};
    std::vector<TSource> sources;
    for (std::size_t size : sizes) {
        sources.push_back({"text" + std::to_string(size), Text(size)});
        sources.push_back({"random" + std::to_string(size), Noise(size, static_cast<unsigned>(size))});
        sources.push_back({"stored" + std::to_string(size), Noise(size, 7), true});
    }
    TZipLayout layout;
    ASSERT_TRUE(ReadZipLayout(PackSources(dir, sources), layout));
    ASSERT_EQ(layout.entries.size(), sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const TZipRecord& r = layout.entries[i];
        SCOPED_TRACE(r.name);
        const std::string& content = sources[i].content;
        EXPECT_EQ(r.uncompressedSize, content.size());
        EXPECT_EQ(r.crc, Crc32(content));
        EXPECT_EQ(r.localCrc, r.crc);
        EXPECT_EQ(r.localCompressedSize, r.compressedSize);
        if (sources[i].stored)
            EXPECT_EQ(r.data, content);
        else if (r.name.rfind("random", 0) == 0 && content.size() > kSample)
            ExpectStoredRest(r, content);
        else
            EXPECT_TRUE(r.data == TestSupport::Deflate(content)) << "not zlib's whole level-9 stream";
    }
    ExpectReadersAccept(dir / "out.zip");
}

TEST(ZipFileLayout, SampleOfLevel9DecidesTheRest)
{
    // Level 9 is tried on the first 64 KiB of an entry longer than that: what
    // it hardly shrinks has the rest in stored blocks of the same stream;
    // what it shrinks, and any entry no longer than the sample, is zlib's
    // whole level-9 stream. The sample alone decides.
    const std::size_t block = 256 * 1024;
    struct TCase {
        const char* name;
        std::string content;
        bool storedRest;
    };
    const std::vector<TCase> cases = {
        {"noise-sample-less-1", Noise(kSample - 1, 1), false},
        {"noise-sample", Noise(kSample, 2), false},
        {"noise-sample-plus-1", Noise(kSample + 1, 3), true},
        {"noise-300k", Noise(300 * 1024, 4), true},
        {"noise-block-plus-sample", Noise(block + kSample, 5), true},
        {"noise-700k", Noise(700 * 1024 + 3, 6), true},
        {"text-sample-plus-1", Text(kSample + 1), false},
        {"text-then-noise", Text(kSample) + Noise(200000, 7), false},
        {"noise-then-text", Noise(kSample, 8) + Text(200000), true},
    };
    TTempDir dir;
    std::vector<TSource> sources;
    for (const TCase& c : cases)
        sources.push_back({c.name, c.content});
    TZipLayout layout;
    ASSERT_TRUE(ReadZipLayout(PackSources(dir, sources), layout));
    ASSERT_EQ(layout.entries.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TZipRecord& r = layout.entries[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.method, 8);
        EXPECT_EQ(r.uncompressedSize, cases[i].content.size());
        EXPECT_EQ(r.crc, Crc32(cases[i].content));
        if (cases[i].storedRest) {
            ExpectStoredRest(r, cases[i].content);
            EXPECT_FALSE(r.data == TestSupport::Deflate(cases[i].content)) << "the rest was deflated";
        } else
            EXPECT_TRUE(r.data == TestSupport::Deflate(cases[i].content)) << "not zlib's whole level-9 stream";
    }
    ExpectReadersAccept(dir / "out.zip");
}

TEST(ZipFileLayout, StampComesFromTheSource)
{
    TTempDir dir;
    // 2001-09-09 and 1970 (before the DOS range: clamped to 1980-01-01).
    const std::int64_t mtimes[] = {1000000000, 0};
    TZipFile zip;
    ASSERT_TRUE(zip.CreateArchive(dir / "out.zip"));
    for (std::size_t i = 0; i < std::size(mtimes); ++i) {
        const std::string path = dir / ("source" + std::to_string(i));
        WriteFile(path, "x");
        SetModificationTime(path, mtimes[i], 0);
        ASSERT_TRUE(zip.AddFile(path, "entry" + std::to_string(i)));
    }
    ASSERT_TRUE(zip.Finish());
    TZipLayout layout;
    ASSERT_TRUE(ReadZipLayout(ReadFile(dir / "out.zip"), layout));
    ASSERT_EQ(layout.entries.size(), std::size(mtimes));
    for (std::size_t i = 0; i < std::size(mtimes); ++i) {
        const TDosDateTime stamp = DosDateTimeOfFileTime(mtimes[i], 0);
        EXPECT_EQ(layout.entries[i].date, stamp.date) << i;
        EXPECT_EQ(layout.entries[i].time, stamp.time) << i;
    }
    EXPECT_EQ(layout.entries[1].date, (0 << 9) | (1 << 5) | 1);
    EXPECT_EQ(layout.entries[1].time, 0);
}

TEST(ZipFileLayout, NamesAreTheirBytesAndUtf8OnesSayItWithBit11)
{
    TTempDir dir;
    struct Case {
        std::string name;
        std::uint16_t utf8Flag;
    };
    const Case cases[] = {
        {"OEBPS/Text/plain.xhtml", 0},
        {"OEBPS/Text/\xC3\xA9t\xC3\xA9.xhtml", 0x0800},  // "été" in UTF-8
        {"OEBPS/\xE6\x97\xA5\xE6\x9C\xAC.css", 0x0800},  // CJK
        {"legacy-\xE9t\xE9.xhtml", 0},                   // Latin-1 bytes: no valid UTF-8
        {"overlong-\xC0\xAF.css", 0},                    // an overlong "/"
        {"surrogate-\xED\xA0\x80.css", 0},
        {"cut-\xE6\x97.css", 0},
        {std::string(1000, 'n'), 0},  // long names are kept whole
    };
    std::vector<TSource> sources;
    for (const Case& c : cases)
        sources.push_back({c.name, "x"});
    TZipLayout layout;
    ASSERT_TRUE(ReadZipLayout(PackSources(dir, sources), layout));
    ASSERT_EQ(layout.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TZipRecord& r = layout.entries[i];
        EXPECT_EQ(r.name, cases[i].name);
        EXPECT_EQ(r.localName, cases[i].name);
        EXPECT_EQ(r.flags, 2 | cases[i].utf8Flag) << i;
        EXPECT_EQ(r.localFlags, r.flags) << i;
    }
    ExpectReadersAccept(dir / "out.zip");
}

// Names collide as the file system tells them apart, byte for byte, so
// that names differing in case alone are kept; only a root "mimetype" in any
// case collides with the stored entry.
TEST(ZipFileLayout, CollidingNamesGetTheNextFreeNumber)
{
    struct Case {
        std::vector<std::string> added;
        std::string last;  // the name the last one gets
    };
    const bool caseFolds = Platform::CollisionKey("a") == Platform::CollisionKey("A");
    const Case cases[] = {
        {{"a.css", "a.css"}, "a (2).css"},
        {{"mimetype", "MimeType"}, "MimeType (2)"},
        {{"mimetype", "MIMETYPE"}, "MIMETYPE (2)"},
        {{"mimetype", "MimeType", "MimeType"}, "MimeType (3)"},
        {{"mimetype", "OEBPS/MimeType"}, "OEBPS/MimeType"},  // only the root name is the stored entry's
        {{"mimetype", "mimetype.xml"}, "mimetype.xml"},
        {{"README", "README"}, "README (2)"},
        {{"OEBPS/Text/ch1.xhtml", "OEBPS/Text/ch1.xhtml"}, "OEBPS/Text/ch1 (2).xhtml"},
        {{"OEBPS/Text/ch1.xhtml", "OEBPS/Text/ch1.xhtml", "OEBPS/Text/ch1.xhtml"}, "OEBPS/Text/ch1 (3).xhtml"},
        {{"a.css", "a (2).css", "a.css"}, "a (3).css"},
        {{"a.d/x", "a.d/x"}, "a.d/x (2)"},  // the extension comes after the last "/" only
        {{"a.b.c", "a.b.c"}, "a.b (2).c"},
        {{".hidden", ".hidden"}, " (2).hidden"},
        // Case alone makes another file where the file system tells it apart
        // (Linux); on Windows the names collide.
        {{"a.css", "A.css"}, caseFolds ? "A (2).css" : "A.css"},
        {{"OEBPS/Text/ch1.xhtml", "oebps/text/CH1.XHTML"},
         caseFolds ? "oebps/text/CH1 (2).XHTML" : "oebps/text/CH1.XHTML"},
        {{"\xC3\x84.css", "\xC3\xA4.css"}, caseFolds ? "\xC3\xA4 (2).css" : "\xC3\xA4.css"},  // "Ä.css", then "ä.css"
        {{"k.css", "\xE2\x84\xAA.css"}, "\xE2\x84\xAA.css"},  // "k.css", then the Kelvin sign's
        {{"caf\xC3\xA9.css", "caf\xC3\xA9.css"}, "caf\xC3\xA9 (2).css"},
        {{"a.css", "b.css"}, "b.css"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added.back());
        TTempDir dir;
        std::vector<TSource> sources;
        for (const std::string& name : c.added)
            sources.push_back({name, "x"});
        TZipLayout layout;
        ASSERT_TRUE(ReadZipLayout(PackSources(dir, sources), layout));
        ASSERT_EQ(layout.entries.size(), c.added.size());
        EXPECT_EQ(layout.entries.back().name, c.last);
    }
}

TEST(ZipFileCrc, UpdateCrcIsZlibsCrc32OverAnySplit)
{
    const std::string data = Noise(100000, 3);
    EXPECT_EQ(UpdateCrc(0, nullptr, 0), 0u);
    EXPECT_EQ(UpdateCrc(0, "123456789", 9), 0xCBF43926u);  // the CRC-32 check value
    std::uint32_t crc = 0;
    for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 % 7919 + 1)
        crc = UpdateCrc(crc, data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(crc, Crc32(data));
}
