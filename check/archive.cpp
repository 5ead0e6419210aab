/*
 * Lists the entries of a ZIP book held in memory and streams one entry's content while checking it
 * against its record. ReadBookEntries walks the central directory and adds to each entry where its
 * data begins, as its local header tells. ReadEntryContent then needs that entry with the same
 * image, since the entry holds an offset and not the data. Sizes, method and CRC come from the
 * central record; the local header's own values for them are not compared.
 */
#include "check/archive.h"

#include <zlib.h>

#include <algorithm>

#include "zip/end_record.h"
#include "zip/zipformat.h"

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
// zlib's window bits for raw DEFLATE data with a 32 KiB window.
constexpr int kRawDeflateWindowBits = -15;

// The central directory as a range of the image, from its start up to the
// end record; false, with `why`, when there is none to read.
bool FindCentralDirectory(TByteReader& image, TByteReader& central, std::string& why)
{
    TEndRecord end;
    switch (FindEndRecord(image, end)) {
    // The directory is taken to fill all bytes up to the end record: an offset of 900 and an end
    // record at 1000 give 100 bytes.
    case TEndRecordSearch::Found: central = image.Range(end.CentralOffset, end.At - end.CentralOffset); return true;
    case TEndRecordSearch::Zip64:
        why = "the book is a ZIP64 archive, which readers of EPUB books need not read (PKG-004)";
        return false;
    case TEndRecordSearch::None: break;
    }
    why = "the book is not a ZIP archive (PKG-004)";
    return false;
}

// Reads the next central record into `entry` and steps past it. False when
// it does not fit or is no central record.
bool ReadCentralRecord(TByteReader& central, TBookEntry& entry, std::uint32_t& localOffset)
{
    TByteReader fixed = central.Take(kCentralHeaderSize);
    if (fixed.U32At(kCentralSignatureOffset) != kCentralHeaderSignature)
        return false;
    entry.Flags = fixed.U16At(kCentralFlagsOffset);
    entry.Method = fixed.U16At(kCentralMethodOffset);
    entry.Crc = fixed.U32At(kCentralCrcOffset);
    entry.CompressedSize = fixed.U32At(kCentralCompressedSizeOffset);
    entry.UncompressedSize = fixed.U32At(kCentralUncompressedSizeOffset);
    entry.CentralExtraLength = fixed.U16At(kCentralExtraLengthOffset);
    localOffset = fixed.U32At(kCentralLocalHeaderOffset);
    const TByteReader name = central.Take(fixed.U16At(kCentralNameLengthOffset));
    central.Skip(std::uint64_t{entry.CentralExtraLength} + fixed.U16At(kCentralCommentLengthOffset));
    // The reads above are judged together here, before the name's bytes are touched.
    if (!fixed.Ok() || !central.Ok())
        return false;
    entry.Name.assign(reinterpret_cast<const char*>(name.Data()), static_cast<std::size_t>(name.Size()));
    return true;
}

// Fills the entry's local header fields from the header at `offset`, when a
// whole one is there.
void ReadLocalHeader(TByteReader image, std::uint64_t offset, TBookEntry& entry)
{
    TByteReader fixed = image.Range(offset, kLocalHeaderSize);
    if (fixed.U32At(kLocalSignatureOffset) != kLocalHeaderSignature || !fixed.Ok())
        return;
    const std::uint64_t nameLength = fixed.U16At(kLocalNameLengthOffset);
    const std::uint16_t extraLength = fixed.U16At(kLocalExtraLengthOffset);
    // A header at 0 with an 8-byte name and no extra field puts the data at 30 + 8 = 38. The local
    // lengths are needed, as the central extra field may differ in length.
    const std::uint64_t dataOffset = offset + kLocalHeaderSize + nameLength + extraLength;
    // Length 0 tests just where the data starts; ReadEntryContent tests the whole range.
    if (!RangeFits(image.Size(), dataOffset, 0))
        return;
    entry.HasLocalHeader = true;
    entry.LocalExtraLength = extraLength;
    entry.DataOffset = dataOffset;
}

// Owner of a zlib inflate stream of raw DEFLATE data.
class TInflater {
public:
    TInflater() { Ready = inflateInit2(&Stream, kRawDeflateWindowBits) == Z_OK; }
    ~TInflater()
    {
        if (Ready)
            inflateEnd(&Stream);
    }
    // A copy would share zlib's state and end it twice.
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Inflates `source` whole, handing each piece of output on. False unless
    // the stream ends exactly at the end of `source` (Z_STREAM_END); false
    // as soon as the output passes `limit` bytes.
    bool Run(TByteReader source, std::uint64_t limit,
             const std::function<void(const std::uint8_t*, std::size_t)>& onPiece)
    {
        if (!Ready)
            return false;
        std::vector<std::uint8_t> piece(kPieceSize);
        // The stream is not reset here, so one TInflater serves one Run.
        Stream.next_in = const_cast<Bytef*>(source.Data());
        Stream.avail_in = static_cast<uInt>(source.Size());
        for (;;) {
            Stream.next_out = piece.data();
            Stream.avail_out = static_cast<uInt>(piece.size());
            const int result = inflate(&Stream, Z_NO_FLUSH);
            const std::size_t made = piece.size() - Stream.avail_out;
            // Tested before the piece goes out: with a limit of 100000, the first 65536 bytes
            // pass, but a second full piece makes 131072 and ends the run without reaching
            // `onPiece`.
            if (Stream.total_out > limit)
                return false;
            if (made > 0)
                onPiece(piece.data(), made);
            if (result == Z_STREAM_END)
                return Stream.avail_in == 0;
            // Input cut short ends here: once it is used up, the next call makes nothing and
            // returns Z_BUF_ERROR.
            if (result != Z_OK && !(result == Z_BUF_ERROR && made > 0))
                return false;
        }
    }

private:
    z_stream Stream{};
    bool Ready = false;
};

}  // namespace

bool ReadBookEntries(TByteReader image, std::vector<TBookEntry>& entries, std::string& why)
{
    TByteReader central;
    if (!FindCentralDirectory(image, central, why))
        return false;
    // Runs on the bytes left, not on a count of entries, so stray bytes before the end record
    // count as damage. Entries read before a failure stay in `entries`.
    while (central.Remaining() > 0) {
        TBookEntry entry;
        std::uint32_t localOffset = 0;
        if (!ReadCentralRecord(central, entry, localOffset)) {
            why = "the book's central directory is damaged after " + std::to_string(entries.size()) +
                  " entries (PKG-004)";
            return false;
        }
        ReadLocalHeader(image, localOffset, entry);
        entries.push_back(std::move(entry));
    }
    return true;
}

// Pieces reach `onPiece` before the final size and CRC are tested, so a caller must not rely on
// them until this returns true. Inflated pieces share one reused buffer, so their pointer holds
// only during the call.
bool ReadEntryContent(TByteReader image, const TBookEntry& entry,
                      const std::function<void(const std::uint8_t*, std::size_t)>& onPiece, std::string& why)
{
    if (entry.Flags & kFlagEncrypted) {
        why = "the entry is encrypted, which the tool cannot read (PKG-008)";
        return false;
    }
    if (entry.Method != kMethodStored && entry.Method != kMethodDeflated) {
        why = "the entry is compressed by method " + std::to_string(entry.Method) +
              ", which the tool cannot read (PKG-008)";
        return false;
    }
    TByteReader data = image.Range(entry.DataOffset, entry.CompressedSize);
    if (!entry.HasLocalHeader || !data.Ok()) {
        why = "the entry's data lies outside the book (PKG-008)";
        return false;
    }
    std::uint64_t size = 0;
    uLong crc = crc32(0, nullptr, 0);
    const auto take = [&](const std::uint8_t* bytes, std::size_t count) {
        size += count;
        crc = crc32(crc, bytes, static_cast<uInt>(count));
        onPiece(bytes, count);
    };
    bool whole = true;
    if (entry.Method == kMethodStored) {
        // 150000 stored bytes go out as 65536, 65536 and 18928.
        for (std::uint64_t at = 0; at < data.Size(); at += kPieceSize)
            take(data.Data() + at, static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, data.Size() - at)));
    } else {
        whole = TInflater().Run(data, entry.UncompressedSize, take);
    }
    // For a stored entry the size test also catches a record whose compressed and uncompressed
    // sizes differ.
    if (!whole || size != entry.UncompressedSize || crc != entry.Crc) {
        why = "the entry's data is damaged (PKG-008)";
        return false;
    }
    return true;
}
