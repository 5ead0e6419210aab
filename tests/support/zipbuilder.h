// Archives made in code for the tests: honest ones, and every way of lying
// that a hostile or broken book may use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace TestSupport {

// Appends a 16-bit or 32-bit number to `out`, little-endian, as ZIP writes them.
void AppendU16(std::string& out, std::uint16_t value);
void AppendU32(std::string& out, std::uint32_t value);

// One entry. By default its two headers agree with its data; each optional
// field, when set, overrides what the builder would write.
struct TZipEntry {
    std::string name;             // the central record's name
    std::string data;             // the entry's content before compression
    std::uint16_t method = 0;     // 0 stored, 8 deflated (data is then deflated), anything else stored as is
    std::uint16_t flags = 0;      // general purpose flags of both headers
    bool dataDescriptor = false;  // flag bit 3: local CRC and sizes 0, a signed descriptor after the data
    std::uint16_t time = 0;       // DOS time of both headers: 00:00:00
    std::uint16_t date = 0x21;    // DOS date of both headers: 1980-01-01

    std::optional<std::string> localName;             // the local header's name
    std::optional<std::string> rawData;               // the bytes written as entry data instead of data (compressed)
    std::optional<std::uint32_t> crc;                 // CRC-32 of both headers
    std::optional<std::uint32_t> compressedSize;      // the central record's compressed size
    std::optional<std::uint32_t> uncompressedSize;    // the central record's uncompressed size
    std::optional<std::uint32_t> localHeaderOffset;   // the central record's pointer to the local header
    std::optional<std::uint32_t> localSizes;          // the local header's compressed and uncompressed sizes
    std::optional<std::uint32_t> externalAttributes;  // the central record's; a Unix regular file 0644 by default
    std::string localExtra;
    std::string centralExtra;
    std::string comment;  // the central record's file comment
};

// Lays out entries as local header, name, extra field, data (and descriptor)
// one after another, then the central directory and the end record.
class TZipBuilder {
public:
    // Adds a stored or deflated entry and returns it for further changes.
    TZipEntry& Stored(const std::string& name, const std::string& data);
    TZipEntry& Deflated(const std::string& name, const std::string& data);
    TZipEntry& Add(const TZipEntry& entry);

    std::string comment;                         // the archive comment
    std::optional<std::uint16_t> totalEntries;   // the end record's count
    std::optional<std::uint32_t> centralOffset;  // the end record's central directory offset
    std::optional<std::uint32_t> centralSize;    // the end record's central directory size
    std::optional<std::uint16_t> commentLength;  // the end record's comment length
    bool zip64Locator = false;                   // a ZIP64 locator right before the end record

    // The archive's bytes.
    std::string Build() const;

private:
    std::deque<TZipEntry> Entries;  // a deque: returned references stay valid
};

// A book of `count` entries: a stored "mimetype" of "application/epub+zip",
// then tiny stored files "e/1", "e/2", ... Left as it is, the end record
// keeps the count as its 16 bits do: 65,537 entries are counted as 1.
TZipBuilder ManyEntriesBook(std::uint32_t count);

// Offsets in the bytes of a built archive, read back from its end record
// and central directory as a reader finds them: where the directory begins,
// where its record `index` (from 0) begins, and where that entry's local
// header and data begin. The records read must be there.
std::uint64_t CentralDirectoryAt(const std::string& bytes);
std::uint64_t CentralRecordAt(const std::string& bytes, std::size_t index);
std::uint64_t LocalHeaderAt(const std::string& bytes, std::size_t index);
std::uint64_t EntryDataAt(const std::string& bytes, std::size_t index);

// Raw DEFLATE data (no zlib header or trailer) of `data` at `level`.
std::string Deflate(const std::string& data, int level = 9);
// zlib's CRC-32 of `data`.
std::uint32_t Crc32(const std::string& data);

}  // namespace TestSupport
