// The compressed entries of a book that a packing may copy as they stand
// instead of compressing their content again, each checked to hold exactly
// that content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "zip/dostime.h"
#include "zip/files.h"
#include "zip/unzip.h"

// An entry of a book and the file that holds its content.
struct TKeptEntry {
    std::uint16_t Method = 0;  // stored (0) or deflated (8)
    std::uint32_t Crc = 0;
    std::uint32_t CompressedSize = 0;
    std::uint32_t Size = 0;
    std::uint64_t DataAt = 0;  // where its compressed bytes begin in the book
    // The CRC-32 of those bytes, taken as they were inflated into the file
    // (an open) or made of it (a save); 0 when unknown (a repack's).
    std::uint32_t DataCrc = 0;
    TDosDateTime Time;  // the entry's
    // The file's stamp when it held exactly the entry's content (not found:
    // there is no such file; the entry stands alone).
    Platform::TFileStamp FileStamp;
};

// Kept entries (deflated ones, but for a repack) by the path of their file below the folder packed ("/"
// between folders): TPackSource::EntryName.
using TKeptEntries = std::unordered_map<std::string, TKeptEntry>;

// The book whose entries a packing may copy: how it stood when they were
// taken (Platform::IdentityOfOpenFile) and the entries. A packing copies
// none unless the book is that very file, unchanged, before and after.
struct TKeptBook {
    Platform::TFileIdentity Identity;
    TKeptEntries Entries;
};

// The kept book that a packing copies entries from: open, its image taken,
// and looked at again once they are copied.
class TLentBook {
public:
    // Opens the file at `path` and takes its image, when it is the book of
    // `kept`, unchanged (its identity, size, modification and change times).
    // False otherwise, or when it cannot be read: nothing is lent then, and
    // the file is not held.
    bool Open(const std::string& path, const TKeptBook& kept);
    // The kept entry's compressed bytes in the image; null when they do not
    // lie within it.
    const std::uint8_t* DataOf(const TKeptEntry& entry) const;
    // True while the file is still the kept book, unchanged, and no read of
    // its image met pages that it no longer has.
    bool Unchanged() const;
    // Closes the file and lets its image go, so that the file can be
    // replaced; nothing is lent any more.
    void Release();

private:
    Platform::TFile File;
    Platform::TFileImage Image;
    Platform::TFileIdentity Identity;
};

// The kept entries of a book just unpacked into `folder` (ending with "/"):
// its deflated `files`, each with the stamp that `listing`, taken right
// after the unpacking, gives its file. Files the listing lacks are left out.
TKeptEntries KeptEntriesOf(const std::vector<TArchiveFile>& files, const std::string& folder,
                           const TFolderListing& listing);

// How a kept entry's compressed bytes inflate.
enum class TInflated {
    Itself,        // exactly its size, its CRC-32, its last compressed byte the stream's end
    OtherContent,  // whole, but not the content the entry claims
    Damaged        // not exactly its size, or no deflate data: unpacking refuses it
};

// Inflates the `entry.CompressedSize` bytes at `data` whole, through
// `buffer`.
TInflated InflateKept(const TKeptEntry& entry, const std::uint8_t* data, std::vector<std::uint8_t>& buffer);
