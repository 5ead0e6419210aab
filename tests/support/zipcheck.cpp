/*
 * Parses a ZIP archive held in memory into plain records, and unpacks raw DEFLATE data, so that
 * tests can compare both with what they expect. ReadZipLayout starts from the end record in the
 * last bytes, takes the central directory's place from it and walks that directory once, while
 * ReadEntry follows each central record to its local header and data. Fields are copied as found,
 * so differences between the two headers are left for the caller to compare. Entry data stays
 * compressed until a caller passes it to Inflate.
 */
#include "support/zipcheck.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include "zip/bytes.h"
#include "zip/zipformat.h"

namespace TestSupport {

namespace {

const std::uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Reads the central record at the reader's cursor and the local header it
// points to.
bool ReadEntry(TByteReader& central, TByteReader& archive, TZipRecord& r)
{
    if (central.U32() != kCentralHeaderSignature)
        return false;
    r.versionMadeBy = central.U16();
    r.versionNeeded = central.U16();
    r.flags = central.U16();
    r.method = central.U16();
    r.time = central.U16();
    r.date = central.U16();
    r.crc = central.U32();
    r.compressedSize = central.U32();
    r.uncompressedSize = central.U32();
    const std::uint16_t nameLength = central.U16();
    const std::uint16_t extraLength = central.U16();
    const std::uint16_t commentLength = central.U16();
    // These four bytes must still be stepped over, or each later field would be read from the
    // wrong place.
    central.Skip(4);  // disk number, internal attributes
    r.externalAttributes = central.U32();
    r.localOffset = central.U32();
    TByteReader name = central.Take(nameLength);
    central.Skip(extraLength + commentLength);
    if (!central.Ok())
        return false;
    r.name.assign(reinterpret_cast<const char*>(name.Data()), nameLength);

    // The local header's length depends on its own name and extra field, so the range runs to the
    // archive's end.
    TByteReader local = archive.Range(r.localOffset, archive.Size() - r.localOffset);
    if (!archive.Ok() || local.U32() != kLocalHeaderSignature)
        return false;
    r.localVersionNeeded = local.U16();
    r.localFlags = local.U16();
    r.localMethod = local.U16();
    r.localTime = local.U16();
    r.localDate = local.U16();
    r.localCrc = local.U32();
    r.localCompressedSize = local.U32();
    r.localUncompressedSize = local.U32();
    const std::uint16_t localNameLength = local.U16();
    r.localExtraLength = local.U16();
    TByteReader localName = local.Take(localNameLength);
    local.Skip(r.localExtraLength);
    // The size comes from the central record, because a local header followed by a data descriptor
    // may hold 0.
    TByteReader data = local.Take(r.compressedSize);
    if (!local.Ok())
        return false;
    r.localName.assign(reinterpret_cast<const char*>(localName.Data()), localNameLength);
    r.data.assign(reinterpret_cast<const char*>(data.Data()), r.compressedSize);
    return true;
}

}  // namespace

bool ReadZipLayout(const std::string& bytes, TZipLayout& layout)
{
    layout = TZipLayout();
    TByteReader archive(Bytes(bytes), bytes.size());
    // Checked before the subtraction below, which is unsigned: 10 - 22 would wrap to a huge
    // offset.
    if (bytes.size() < kEndRecordSize) {
        ADD_FAILURE() << "no room for an end record";
        return false;
    }
    TByteReader end = archive.Range(bytes.size() - kEndRecordSize, kEndRecordSize);
    if (end.U32() != kEndRecordSignature || end.U16() != 0 || end.U16() != 0) {
        ADD_FAILURE() << "no end record at the end";
        return false;
    }
    layout.diskEntries = end.U16();
    layout.totalEntries = end.U16();
    layout.centralSize = end.U32();
    layout.centralOffset = end.U32();
    // The sum is made in 64 bits, so large values cannot wrap round to a match. A directory of 50
    // bytes at offset 100 needs an archive of 100 + 50 + 22 = 172 bytes.
    if (end.U16() != 0 ||
        static_cast<std::uint64_t>(layout.centralOffset) + layout.centralSize + kEndRecordSize != bytes.size()) {
        ADD_FAILURE() << "the central directory does not end where the end record starts";
        return false;
    }
    TByteReader central = archive.Range(layout.centralOffset, layout.centralSize);
    for (std::uint32_t i = 0; i < layout.totalEntries; ++i) {
        TZipRecord record;
        if (!ReadEntry(central, archive, record)) {
            ADD_FAILURE() << "entry " << i << " is unreadable";
            return false;
        }
        layout.entries.push_back(record);
    }
    // Bytes are left here when the directory holds more than the counted records, such as two
    // records with a count of 1.
    if (central.Remaining() != 0) {
        ADD_FAILURE() << "bytes after the last central record";
        return false;
    }
    return true;
}

std::string Inflate(const std::string& raw)
{
    z_stream stream{};
    // Negative window bits mean raw data without zlib's header and trailer; 15 allows the full 32
    // KB window.
    if (inflateInit2(&stream, -15) != Z_OK) {
        ADD_FAILURE() << "inflateInit2 failed";
        return "";
    }
    std::string out;
    char buffer[65536];
    stream.next_in = const_cast<Bytef*>(Bytes(raw));
    stream.avail_in = static_cast<uInt>(raw.size());
    int result = Z_OK;
    // Each round empties one buffer: 70,000 bytes come out as 65,536 and then 4,464. Input cut
    // short ends the loop with Z_BUF_ERROR.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    // Input left over after the stream's end also counts as a failure.
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole)
        ADD_FAILURE() << "not one whole DEFLATE stream";
    return out;
}

}  // namespace TestSupport
