// The ZIP format's numbers: signatures, record sizes and field offsets.
//
// Offsets are counted from the first byte of their record. Every number in a
// record is little-endian; read and write them with zip/bytes.h.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- signatures

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;

// ---------------------------------------------------------------- methods, flags

constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

constexpr std::uint16_t kFlagEncrypted = 0x0001;       // bit 0
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;  // bit 3: sizes follow the data
constexpr std::uint16_t kFlagUtf8Name = 0x0800;        // bit 11: the name is UTF-8

// "Version needed to extract" of plain deflated entries (2.0).
constexpr std::uint16_t kVersionNeeded = 20;
// The host number of Unix in the high byte of "version made by".
constexpr std::uint16_t kHostUnix = 3;

// ---------------------------------------------------------------- local file header

constexpr std::size_t kLocalHeaderSize = 30;  // then name, extra field, data
constexpr std::size_t kLocalSignatureOffset = 0;
constexpr std::size_t kLocalVersionNeededOffset = 4;
constexpr std::size_t kLocalFlagsOffset = 6;
constexpr std::size_t kLocalMethodOffset = 8;
constexpr std::size_t kLocalTimeOffset = 10;
constexpr std::size_t kLocalDateOffset = 12;
constexpr std::size_t kLocalCrcOffset = 14;
constexpr std::size_t kLocalCompressedSizeOffset = 18;
constexpr std::size_t kLocalUncompressedSizeOffset = 22;
constexpr std::size_t kLocalNameLengthOffset = 26;
constexpr std::size_t kLocalExtraLengthOffset = 28;

// ---------------------------------------------------------------- data descriptor

// Signature, CRC-32, compressed size, uncompressed size.
constexpr std::size_t kDataDescriptorSize = 16;

// ---------------------------------------------------------------- central directory file header

constexpr std::size_t kCentralHeaderSize = 46;  // then name, extra field, comment
constexpr std::size_t kCentralSignatureOffset = 0;
constexpr std::size_t kCentralVersionMadeByOffset = 4;
constexpr std::size_t kCentralVersionNeededOffset = 6;
constexpr std::size_t kCentralFlagsOffset = 8;
constexpr std::size_t kCentralMethodOffset = 10;
constexpr std::size_t kCentralTimeOffset = 12;
constexpr std::size_t kCentralDateOffset = 14;
constexpr std::size_t kCentralCrcOffset = 16;
constexpr std::size_t kCentralCompressedSizeOffset = 20;
constexpr std::size_t kCentralUncompressedSizeOffset = 24;
constexpr std::size_t kCentralNameLengthOffset = 28;
constexpr std::size_t kCentralExtraLengthOffset = 30;
constexpr std::size_t kCentralCommentLengthOffset = 32;
constexpr std::size_t kCentralDiskStartOffset = 34;
constexpr std::size_t kCentralInternalAttributesOffset = 36;
constexpr std::size_t kCentralExternalAttributesOffset = 38;
constexpr std::size_t kCentralLocalHeaderOffset = 42;

// ---------------------------------------------------------------- end of central directory record

constexpr std::size_t kEndRecordSize = 22;  // then the archive comment
constexpr std::size_t kEndSignatureOffset = 0;
constexpr std::size_t kEndDiskOffset = 4;
constexpr std::size_t kEndCentralDiskOffset = 6;
constexpr std::size_t kEndDiskEntriesOffset = 8;
constexpr std::size_t kEndTotalEntriesOffset = 10;
constexpr std::size_t kEndCentralSizeOffset = 12;
constexpr std::size_t kEndCentralOffsetOffset = 16;
constexpr std::size_t kEndCommentLengthOffset = 20;

// The longest archive comment (a 16-bit length).
constexpr std::size_t kMaxCommentLength = 65535;

// ---------------------------------------------------------------- ZIP64 end of central directory locator

// Lies right before the end record of a ZIP64 archive.
constexpr std::size_t kZip64LocatorSize = 20;

// ---------------------------------------------------------------- what the writer makes

// The largest source the writer packs: entries stay below 2 GiB (no ZIP64).
constexpr std::int64_t kMaxSourceSize = 0x7FFFFFFF;
