// A book's archive as the checks read it: its central directory, each
// entry's local header, and each entry's data a piece at a time, from a
// read-only image of the file. Nothing is unpacked to disk, and the data of
// an entry passes through one fixed buffer, whatever its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zip/bytes.h"

// One entry as its central record and its local header tell it.
struct TBookEntry {
    std::string Name;          // the central record's name, as its bytes
    std::uint16_t Flags = 0;   // the central record's
    std::uint16_t Method = 0;  // the central record's
    std::uint32_t Crc = 0;
    std::uint32_t CompressedSize = 0;
    std::uint32_t UncompressedSize = 0;
    std::uint16_t CentralExtraLength = 0;
    std::uint16_t LocalExtraLength = 0;  // 0 when there is no local header
    bool HasLocalHeader = false;         // a local header signature where the record points, whole
    std::uint64_t DataOffset = 0;        // where the data begins in the image (with HasLocalHeader)
};

// Reads every central record of the archive `image` into `entries`, in the
// directory's order, and looks up each one's local header. The directory is
// walked over the whole size the end record gives, whatever its 16-bit count
// says. False, with `why` in the project's words, when there is no end
// record, the archive is ZIP64, or the directory does not hold whole records.
bool ReadBookEntries(TByteReader image, std::vector<TBookEntry>& entries, std::string& why);

// Hands the entry's content (stored bytes taken as they are, deflated ones
// inflated) to `onPiece` in pieces of at most 64 KiB, in order. True when
// the whole content came out as the record says: its size and CRC-32. False,
// with `why` in the project's words, for an encrypted entry, a method other
// than stored or deflated, data outside the image, or damaged data.
bool ReadEntryContent(TByteReader image, const TBookEntry& entry,
                      const std::function<void(const std::uint8_t*, std::size_t)>& onPiece, std::string& why);
