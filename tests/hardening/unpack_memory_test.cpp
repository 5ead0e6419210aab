// qepub unpack's memory, measured on the program itself: its peak resident
// set stays within a fixed bound above that of `qepub --help`, however large
// the book's entries and however many jobs run. Deflated entries are inflated
// a piece at a time into their files, stored ones copied a piece at a time,
// and the pages of the book read go again behind the reader.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/platform.h"
#include "support/tempdir.h"
#include "support/zipbuilder.h"
#include "zip/bytes.h"
#include "zip/zipformat.h"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// What unpacking may hold above the program's own start-up and end.
constexpr std::uint64_t kBound = 64 * kMiB;

// An entry of zeros of a big book.
struct TBigEntry {
    std::string name;
    std::uint32_t size = 0;
    bool deflated = false;
};

using TestSupport::AppendU16;
using TestSupport::AppendU32;

// Calls `take` with `size` zero bytes, a mebibyte at a time; `last` is true
// with the last piece.
template <typename TTake> void ForZeros(std::uint64_t size, TTake take)
{
    static const std::string zeros(kMiB, '\0');
    std::uint64_t left = size;
    do {
        const std::uint64_t piece = left < kMiB ? left : kMiB;
        left -= piece;
        take(zeros.data(), static_cast<std::size_t>(piece), left == 0);
    } while (left > 0);
}

// Raw DEFLATE data of `size` zero bytes, made a mebibyte at a time.
std::string DeflatedZeros(std::uint64_t size)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out;
    std::vector<Bytef> buffer(kMiB);
    ForZeros(size, [&](const char* data, std::size_t piece, bool last) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = static_cast<uInt>(piece);
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    });
    deflateEnd(&stream);
    return out;
}

// Writes books entry by entry, the stored data streamed to the file, so
// that the test never holds a big entry in memory.
class TBookWriter {
public:
    explicit TBookWriter(const std::string& path) : File(path, std::ios::binary | std::ios::trunc) {}

    // A stored entry of `content`.
    void Add(const std::string& name, const std::string& content)
    {
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
        Header(name, kMethodStored, crc, content.size(), content.size());
        File << content;
    }

    // An entry of zeros, deflated or stored.
    void Add(const TBigEntry& entry)
    {
        uLong crc = crc32(0, nullptr, 0);
        ForZeros(entry.size, [&](const char* zeros, std::size_t piece, bool) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros), static_cast<uInt>(piece));
        });
        if (entry.deflated) {
            const std::string data = DeflatedZeros(entry.size);
            Header(entry.name, kMethodDeflated, crc, data.size(), entry.size);
            File << data;
        } else {
            Header(entry.name, kMethodStored, crc, entry.size, entry.size);
            ForZeros(entry.size, [&](const char* zeros, std::size_t piece, bool) { File.write(zeros, piece); });
        }
    }

    // Writes the central directory and the end record; false when the file
    // could not be written.
    bool Finish()
    {
        std::string end;
        AppendU32(end, kEndRecordSignature);
        AppendU32(end, 0);  // disks
        AppendU16(end, Count);
        AppendU16(end, Count);
        AppendU32(end, static_cast<std::uint32_t>(Central.size()));
        AppendU32(end, static_cast<std::uint32_t>(Offset));
        AppendU16(end, 0);  // comment
        File << Central << end;
        File.close();
        return !File.fail();
    }

private:
    // Writes the local header and adds the central record.
    void Header(const std::string& name, std::uint16_t method, uLong crc, std::uint64_t compressed, std::uint64_t size)
    {
        std::string fields;  // what the local header and the central record share
        AppendU16(fields, kVersionNeeded);
        AppendU16(fields, 0);  // flags
        AppendU16(fields, method);
        AppendU16(fields, 0);     // time: 00:00:00
        AppendU16(fields, 0x21);  // date: 1980-01-01
        AppendU32(fields, static_cast<std::uint32_t>(crc));
        AppendU32(fields, static_cast<std::uint32_t>(compressed));
        AppendU32(fields, static_cast<std::uint32_t>(size));
        AppendU16(fields, static_cast<std::uint16_t>(name.size()));
        AppendU16(fields, 0);  // extra field
        std::string local;
        AppendU32(local, kLocalHeaderSignature);
        File << local << fields << name;

        AppendU32(Central, kCentralHeaderSignature);
        AppendU16(Central, static_cast<std::uint16_t>(kHostUnix << 8 | kVersionNeeded));
        Central += fields;
        AppendU16(Central, 0);  // comment
        AppendU16(Central, 0);  // disk
        AppendU16(Central, 0);  // internal attributes
        AppendU32(Central, 0100644u << 16);
        AppendU32(Central, static_cast<std::uint32_t>(Offset));
        Central += name;
        Offset += kLocalHeaderSize + name.size() + compressed;
        ++Count;
    }

    std::ofstream File;
    std::string Central;
    std::uint64_t Offset = 0;
    std::uint16_t Count = 0;
};

// Runs a program to its end: how it ended and its peak memory.
Hardening::TChildResult Measure(const std::vector<std::string>& arguments)
{
    const int pid = Hardening::StartProgram(arguments);
    EXPECT_GT(pid, 0) << arguments[0];
    return Hardening::WaitForProgram(pid);
}

TEST(UnpackMemory, StaysBoundedWhateverTheEntriesAndTheJobs)
{
    if (!Hardening::PeakMemoryTellsUse())
        GTEST_SKIP() << "a sanitizer's own memory counts in the peak";
    const std::string qepub = QUORL_BINARY_DIR "/qepub";
    const Hardening::TChildResult help = Measure({qepub, "--help"});
    ASSERT_TRUE(help.Finished()) << help.How();

    struct Book {
        std::string label;
        std::vector<TBigEntry> entries;
    };
    const std::vector<Book> books = {
        {"two deflated entries of 500 MB", {{"OEBPS/a.bin", 500000000, true}, {"OEBPS/b.bin", 500000000, true}}},
        {"three stored entries of 300 MB",
         {{"OEBPS/a.bin", 300000000, false}, {"OEBPS/b.bin", 300000000, false}, {"c.bin", 300000000, false}}},
    };
    TestSupport::TTempDir dir;
    for (const Book& book : books) {
        const std::string path = dir / "book.epub";
        TBookWriter writer(path);
        writer.Add("mimetype", "application/epub+zip");
        for (const TBigEntry& entry : book.entries)
            writer.Add(entry);
        ASSERT_TRUE(writer.Finish()) << path;
        for (const char* jobs : {"1", "2", "8"}) {
            SCOPED_TRACE(book.label + ", -j " + jobs);
            const std::string out = dir / "out/";
            const Hardening::TChildResult unpack = Measure({qepub, "unpack", "-j", jobs, path, out});
            EXPECT_TRUE(unpack.Finished()) << unpack.How();
            const std::uint64_t above = unpack.peakResidentBytes > help.peakResidentBytes
                                            ? unpack.peakResidentBytes - help.peakResidentBytes
                                            : 0;
            EXPECT_LE(above, kBound) << "peak " << unpack.peakResidentBytes / kMiB << " MiB, --help "
                                     << help.peakResidentBytes / kMiB << " MiB";
            for (const TBigEntry& entry : book.entries)
                EXPECT_EQ(Platform::StatPath(out + entry.name).size, entry.size) << entry.name;
            TestSupport::RemoveTree(out);
        }
    }
}

}  // namespace
