/*
 * Builds ZIP archives in memory, field by field, so that a test can make a header disagree with
 * the data, and finds offsets inside finished archives. Entries are collected first; Build then
 * writes the local headers with their payloads, the central directory and the end record, taking
 * an override wherever one is set and the computed value elsewhere. The offset helpers work
 * backwards from the end record to the central directory, a local header and the entry's data.
 */
#include "support/zipbuilder.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

#include "zip/bytes.h"
#include "zip/zipformat.h"

namespace TestSupport {

void AppendU16(std::string& out, std::uint16_t value)
{
    std::uint8_t bytes[2];
    PutU16(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void AppendU32(std::string& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    PutU32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

namespace {

// Keeps the low 16 bits: a length of 70000 is written as 4464.
std::uint16_t Length16(const std::string& s)
{
    return static_cast<std::uint16_t>(s.size());
}
std::uint32_t Length32(const std::string& s)
{
    return static_cast<std::uint32_t>(s.size());
}

}  // namespace

TZipEntry& TZipBuilder::Stored(const std::string& name, const std::string& data)
{
    TZipEntry entry;
    entry.name = name;
    entry.data = data;
    entry.method = kMethodStored;
    return Add(entry);
}

TZipEntry& TZipBuilder::Deflated(const std::string& name, const std::string& data)
{
    TZipEntry entry;
    entry.name = name;
    entry.data = data;
    entry.method = kMethodDeflated;
    return Add(entry);
}

// The reference is to the stored copy, so a caller can still change the entry's fields before
// Build reads them.
TZipEntry& TZipBuilder::Add(const TZipEntry& entry)
{
    Entries.push_back(entry);
    return Entries.back();
}

std::string TZipBuilder::Build() const
{
    std::string out;
    std::vector<std::uint32_t> localOffsets;
    std::vector<std::string> payloads;
    for (const TZipEntry& e : Entries) {
        // rawData goes in as it is, whatever the method says, while the CRC and the uncompressed
        // size still come from data unless overridden.
        const std::string payload = e.rawData ? *e.rawData : e.method == kMethodDeflated ? Deflate(e.data) : e.data;
        const std::string& localName = e.localName ? *e.localName : e.name;
        const std::uint32_t crc = e.crc ? *e.crc : Crc32(e.data);
        const std::uint16_t flags = e.dataDescriptor ? e.flags | kFlagDataDescriptor : e.flags;
        // Taken before the header is appended, so it is where this entry's local header starts;
        // the central directory points back to it.
        localOffsets.push_back(static_cast<std::uint32_t>(out.size()));
        payloads.push_back(payload);

        AppendU32(out, kLocalHeaderSignature);
        AppendU16(out, kVersionNeeded);
        AppendU16(out, flags);
        AppendU16(out, e.method);
        AppendU16(out, e.time);
        AppendU16(out, e.date);
        // With a data descriptor the CRC and both sizes are zero here and follow the payload
        // instead; localSizes then has no effect. Without one, localSizes replaces both sizes with
        // the same number.
        AppendU32(out, e.dataDescriptor ? 0 : crc);
        AppendU32(out, e.dataDescriptor ? 0 : e.localSizes ? *e.localSizes : Length32(payload));
        AppendU32(out, e.dataDescriptor ? 0 : e.localSizes ? *e.localSizes : Length32(e.data));
        AppendU16(out, Length16(localName));
        AppendU16(out, Length16(e.localExtra));
        out += localName;
        out += e.localExtra;
        out += payload;
        if (e.dataDescriptor) {
            AppendU32(out, kDataDescriptorSignature);
            AppendU32(out, crc);
            // The descriptor carries the computed sizes; compressedSize and uncompressedSize
            // change only the central record.
            AppendU32(out, Length32(payload));
            AppendU32(out, Length32(e.data));
        }
    }

    const std::uint32_t centralStart = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const TZipEntry& e = Entries[i];
        AppendU32(out, kCentralHeaderSignature);
        // The high byte names the host system, which tells readers how to take the external
        // attributes below.
        AppendU16(out, static_cast<std::uint16_t>(kHostUnix << 8 | kVersionNeeded));
        AppendU16(out, kVersionNeeded);
        AppendU16(out, e.dataDescriptor ? e.flags | kFlagDataDescriptor : e.flags);
        AppendU16(out, e.method);
        AppendU16(out, e.time);
        AppendU16(out, e.date);
        AppendU32(out, e.crc ? *e.crc : Crc32(e.data));
        AppendU32(out, e.compressedSize ? *e.compressedSize : Length32(payloads[i]));
        AppendU32(out, e.uncompressedSize ? *e.uncompressedSize : Length32(e.data));
        AppendU16(out, Length16(e.name));
        AppendU16(out, Length16(e.centralExtra));
        AppendU16(out, Length16(e.comment));
        AppendU16(out, 0);  // disk number start
        AppendU16(out, 0);  // internal attributes
        // The Unix mode sits in the high 16 bits: 0100644, a regular file with rw-r--r--, gives
        // 0x81A40000.
        AppendU32(out, e.externalAttributes ? *e.externalAttributes : 0100644u << 16);
        AppendU32(out, e.localHeaderOffset ? *e.localHeaderOffset : localOffsets[i]);
        out += e.name;
        out += e.centralExtra;
        out += e.comment;
    }
    // Taken before the locator is written, so the directory size in the end record leaves the
    // locator out.
    const std::uint32_t centralEnd = static_cast<std::uint32_t>(out.size());

    // Only the locator is written, pointing at offset 0; no ZIP64 end record goes with it.
    if (zip64Locator) {
        AppendU32(out, kZip64LocatorSignature);
        AppendU32(out, 0);  // disk of the ZIP64 end record
        AppendU32(out, 0);  // its offset (low)
        AppendU32(out, 0);  // its offset (high)
        AppendU32(out, 1);  // total disks
    }
    // Wraps at 65536 entries, which would be written as 0; totalEntries replaces both counts in
    // the end record.
    const std::uint16_t count = static_cast<std::uint16_t>(Entries.size());
    AppendU32(out, kEndRecordSignature);
    AppendU16(out, 0);
    AppendU16(out, 0);
    AppendU16(out, totalEntries ? *totalEntries : count);
    AppendU16(out, totalEntries ? *totalEntries : count);
    AppendU32(out, centralSize ? *centralSize : centralEnd - centralStart);
    AppendU32(out, centralOffset ? *centralOffset : centralStart);
    // commentLength changes only the stated length; the comment itself is still written whole.
    AppendU16(out, commentLength ? *commentLength : Length16(comment));
    out += comment;
    return out;
}

// The mimetype entry is part of the count: 3 gives "mimetype", "e/1" and "e/2". A count of 0 still
// gives the mimetype entry.
TZipBuilder ManyEntriesBook(std::uint32_t count)
{
    TZipBuilder zip;
    zip.Stored("mimetype", "application/epub+zip");
    for (std::uint32_t i = 1; i < count; ++i)
        zip.Stored("e/" + std::to_string(i), "x");
    return zip;
}

namespace {

// The 16- or 32-bit number at `offset` of the bytes.
std::uint16_t U16In(const std::string& bytes, std::uint64_t offset)
{
    return GetU16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}
std::uint32_t U32In(const std::string& bytes, std::uint64_t offset)
{
    return GetU32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

}  // namespace

// Takes the end record to be the last kEndRecordSize bytes, so the archive must have no comment,
// and the offset is the one stated there, even if overridden.
std::uint64_t CentralDirectoryAt(const std::string& bytes)
{
    return U32In(bytes, bytes.size() - kEndRecordSize + kEndCentralOffsetOffset);
}

std::uint64_t CentralRecordAt(const std::string& bytes, std::size_t index)
{
    std::uint64_t at = CentralDirectoryAt(bytes);
    // Records vary in length, so each earlier one is stepped over: an 8-byte name without extra
    // field or comment moves on by kCentralHeaderSize + 8. The index is not checked against the
    // number of entries.
    for (std::size_t i = 0; i < index; ++i)
        at += kCentralHeaderSize + U16In(bytes, at + kCentralNameLengthOffset) +
              U16In(bytes, at + kCentralExtraLengthOffset) + U16In(bytes, at + kCentralCommentLengthOffset);
    return at;
}

std::uint64_t LocalHeaderAt(const std::string& bytes, std::size_t index)
{
    return U32In(bytes, CentralRecordAt(bytes, index) + kCentralLocalHeaderOffset);
}

std::uint64_t EntryDataAt(const std::string& bytes, std::size_t index)
{
    // The lengths come from the local header, because its name and extra field may differ from the
    // central record's.
    const std::uint64_t header = LocalHeaderAt(bytes, index);
    return header + kLocalHeaderSize + U16In(bytes, header + kLocalNameLengthOffset) +
           U16In(bytes, header + kLocalExtraLengthOffset);
}

std::string Deflate(const std::string& data, int level)
{
    z_stream stream{};
    // Negative window bits give a raw deflate stream without zlib's header and checksum, which is
    // the form ZIP entries hold.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound is the most the output can take, so a single deflate call with Z_FINISH can
    // complete; the string is cut to the real length afterwards.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Frees zlib's state before the check, so the throw does not leak it.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return out;
}

// Starts from 0, zlib's initial value, so empty data gives 0.
std::uint32_t Crc32(const std::string& data)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

}  // namespace TestSupport
