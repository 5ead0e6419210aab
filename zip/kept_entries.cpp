/*
 * Lets a new archive reuse compressed bytes of an old one. KeptEntriesOf records where each
 * deflated entry lies, with its checksums and file stamp; TLentBook opens the old archive against
 * a remembered identity and hands out ranges of its image; InflateKept checks that such a range
 * still unpacks to the recorded content.
 */
#include "zip/kept_entries.h"

#include <algorithm>

#include "zip/entry_maker.h"
#include "zip/zipformat.h"

bool TLentBook::Open(const std::string& path, const TKeptBook& kept)
{
    File = Platform::OpenForReading(path);
    Identity = kept.Identity;
    // Identity must be set before Unchanged compares it, and the image is loaded only once the
    // open file has proved to be the expected one.
    if (File.IsOpen() && Unchanged() && Image.Load(File))
        return true;
    Release();
    return false;
}

const std::uint8_t* TLentBook::DataOf(const TKeptEntry& entry) const
{
    const std::uint64_t size = Image.Size();
    // Compared by subtraction because DataAt plus CompressedSize could overflow; the first test
    // keeps the difference from wrapping. With size 100 and DataAt 90, a CompressedSize of 20
    // exceeds the 10 left and gives null.
    if (entry.DataAt > size || entry.CompressedSize > size - entry.DataAt)
        return nullptr;
    return Image.Data() + entry.DataAt;
}

bool TLentBook::Unchanged() const
{
    return Platform::SameFileUnchanged(Platform::IdentityOfOpenFile(File), Identity) && !Image.Damaged();
}

void TLentBook::Release()
{
    Image.Release();
    File.Close();
}

TKeptEntries KeptEntriesOf(const std::vector<TArchiveFile>& files, const std::string& folder,
                           const TFolderListing& listing)
{
    std::unordered_map<std::string, const Platform::TFileStamp*> stamps;
    for (std::size_t index = 0; index < listing.Files.size(); ++index)
        stamps[listing.Files[index]] = &listing.Stamps[index];
    TKeptEntries kept;
    for (const TArchiveFile& file : files) {
        const auto stamp = stamps.find(folder + file.Path);
        // An entry stored otherwise, or whose file was not listed or not found, is simply not
        // kept.
        if (file.Method != kMethodDeflated || stamp == stamps.end() || !stamp->second->found)
            continue;
        kept[file.Path] = {file.Method, file.Crc,     file.CompressedSize, file.Size,
                           file.DataAt, file.DataCrc, file.Time,           *stamp->second};
    }
    return kept;
}

TInflated InflateKept(const TKeptEntry& entry, const std::uint8_t* data, std::vector<std::uint8_t>& buffer)
{
    TZDecompressionStream stream(data, entry.CompressedSize);
    stream.SourceLimit = static_cast<std::int32_t>(entry.CompressedSize);
    std::uint32_t crc = 0;
    // The buffer must not be empty: a piece of 0 bytes would never lower left.
    for (std::uint32_t left = entry.Size; left > 0;) {
        const auto piece = static_cast<std::int32_t>(std::min<std::size_t>(left, buffer.size()));
        if (stream.Read(buffer.data(), piece) != piece)
            return TInflated::Damaged;
        crc = UpdateCrc(crc, buffer.data(), static_cast<std::size_t>(piece));
        left -= static_cast<std::uint32_t>(piece);
    }
    // Asks for one byte more than the recorded size, to catch a stream that runs on; an entry of
    // size 0 comes straight here.
    std::uint8_t beyond;
    if (stream.Read(&beyond, 1) != 0 || !stream.AtEnd())
        return TInflated::Damaged;
    // Compressed bytes left unused, or another checksum, mean a readable stream that is not the
    // entry as recorded, so it counts as other content rather than damage.
    const bool whole = stream.SourceUsed() == static_cast<std::int32_t>(entry.CompressedSize);
    return whole && crc == entry.Crc ? TInflated::Itself : TInflated::OtherContent;
}
