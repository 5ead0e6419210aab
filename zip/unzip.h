// Archive extraction: a whole ZIP archive into a folder on disk.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "zip/dostime.h"
#include "zip/jobs.h"

// An entry that an archive must hold, checked before anything is written and
// itself never written: a file entry whose path (as unpacked) is `Path` and
// whose data begins with the bytes `Head`. Only those first bytes are read
// (inflated if need be), however large the entry; the last file entry of
// that path is the one checked. An empty Path requires nothing.
struct TRequiredEntry {
    std::string Path;
    std::string_view Head;
};

enum class TUnzipResult {
    Unzipped,         // every entry but the required one was written
    Failed,           // the archive was refused: Reason says why
    RequiredMissing,  // no such entry, or it does not begin with the bytes; nothing was written
    NameNotKept,      // an entry's name cannot be a file here; nothing was written
    TooManyEntries    // the directory holds the end record's count and a whole number of
                      // 65,536 more: more entries than its 16-bit count can say; nothing
                      // was written
};

struct TUnzipOutcome {
    TUnzipResult Result = TUnzipResult::Failed;
    // NameNotKept: the entry (its path as unpacked) and why its name cannot
    // be kept: the part at fault in quotes and the reason
    // ("\"CON.html\" is the name of a device").
    std::string Entry;
    std::string Problem;
    // Failed and TooManyEntries: why, as one sentence about the archive,
    // naming the entry (QuotedName) or the byte of the file where the reader
    // found the fault: "It is not a ZIP archive.", "The entry \"../x\" would
    // be written outside the book's folder.".
    std::string Reason;
};

// One file of an archive as unpacking writes it: the last file entry of its
// path.
struct TArchiveFile {
    std::string Path;          // below the folder, "/" between folders, as unpacked
    std::string Name;          // the entry's name, as its bytes
    std::uint16_t Method = 0;  // stored (0) or deflated (8)
    TDosDateTime Time;
    std::uint32_t Crc = 0;  // as the central record says: unpacking does not test it
    std::uint32_t CompressedSize = 0;
    std::uint32_t Size = 0;
    std::uint64_t DataAt = 0;  // where its data begins in the archive
    // The CRC-32 of its data as it lies in the archive; UnzipToFolder's
    // `written` only.
    std::uint32_t DataCrc = 0;
};

// Unpacks every entry of the archive in `archive` (an open, readable file;
// it is neither closed nor moved) below `folder` (a path ending with "/"; it
// and every folder on an entry's path are made as needed).
//
// Entries are stored or deflated, unencrypted; names are kept as their bytes,
// "/" and "\" both separate folders, empty and "." parts and leading
// separators are dropped, so everything lands inside `folder`. A name ending
// with a separator names a folder. Each file gets its entry's DOS date and
// time (local time) as its modification time, unless that names no moment of
// the calendar. No CRC-32 is tested; no mode or attribute is restored.
//
// The central directory is walked over the whole size that the end record
// gives, and its records are counted: the count must be the end record's.
// Once the directory has proved sound, `required` is checked (unless its
// Path is empty); then every entry's path is checked against the file
// system (a part it cannot keep, Platform::NameProblem, or two paths that are
// one file there, Platform::CollisionKey); then every entry but those of the
// required path is written.
//
// Unzipped: every entry was written. Failed, with its Reason, for a file that
// cannot be read, of 4 GiB or more, empty or no ZIP archive, a ZIP64
// archive, a directory that cannot be found, whose records are not as many as
// the end record counts (more than 65,535 among them: TooManyEntries) or that
// holds bytes that are no record, any number that points outside the file, an
// encrypted entry, a method other than stored or deflated, a name with a NUL
// byte or a ".." part, an entry of 2 GiB or more, sizes that no data could
// yield, entries that share bytes with an earlier one, data that does not
// give exactly its uncompressed size (its file is left empty), a file that
// shrank while it was read, and a stop asked for through `work`. Every entry
// is looked at before the first is written, so only damaged data (and a file
// that shrank, and a stop) leaves entries written before it on disk.
//
// Raises the platform's errors unchanged: "Cannot create file <path>" when an
// output file cannot be made, "Cannot write file <path>: <reason>" when it
// cannot be written whole, "Out of memory".
//
// `work` says how many entries are inflated and written at once (the result
// and its Reason never depend on it: every check that the directory allows is
// made before the first entry is written, and damage found while inflating
// stops the others and is the first in the directory's order), where the
// bytes written are counted, and when to stop taking entries.
//
// Memory stays bounded whatever the entries' sizes: each worker inflates or
// copies its entry into the file a piece at a time through a buffer of its
// own, and the pages of the archive's image that were read are let go
// behind the reader (Platform::TFileImage::ReleasePages).
//
// When Unzipped and `written` is given, it receives the files written, in the
// directory's order, with the CRC-32 of each one's data as the archive holds
// it (taken as it is written).
TUnzipOutcome UnzipToFolder(const Platform::TFile& archive, const std::string& folder,
                            const TRequiredEntry& required = {}, const TJobOptions& work = {},
                            std::vector<TArchiveFile>* written = nullptr);

// Takes the image of `archive` into `image` and makes every check of
// UnzipToFolder that comes before the first file is written, and gives the
// files it would write. Unzipped (and `files` filled) when they all pass;
// else the result and reason UnzipToFolder would give. Nothing is written.
TUnzipOutcome ListArchiveFiles(const Platform::TFile& archive, const TRequiredEntry& required,
                               Platform::TFileImage& image, std::vector<TArchiveFile>& files);

// An input-only stream that inflates raw DEFLATE data (no zlib header or
// trailer, as ZIP entries hold it) taken from a range of bytes in memory (the
// archive image), never more than SourceLimit bytes in all. The bytes are
// read where they lie, not copied.
class TZDecompressionStream {
public:
    // Starts zlib's inflate over the `size` bytes at `source`, which must
    // outlive the stream. Raises "Out of memory" when zlib cannot get its
    // state.
    TZDecompressionStream(const std::uint8_t* source, std::uint64_t size);
    ~TZDecompressionStream();
    TZDecompressionStream(const TZDecompressionStream&) = delete;
    TZDecompressionStream& operator=(const TZDecompressionStream&) = delete;

    // Delivers up to `count` inflated bytes into `buffer`. Returns `count`
    // when it filled it; fewer when the source, SourceLimit or the compressed
    // data ran out first (AtEnd() tells the last); -1 when the data is damaged.
    std::int32_t Read(void* buffer, std::int32_t count);
    // True once zlib has met the end of the compressed data.
    bool AtEnd() const { return ReachedEnd; }
    // The bytes of the source that zlib has read so far: SourceCount less
    // those it was given and has not read yet.
    std::int32_t SourceUsed() const { return SourceCount - static_cast<std::int32_t>(Zstream.avail_in); }

    std::int32_t SourceLimit = 2147483647;  // the most bytes taken from the source
    std::int32_t SourceCount = 0;           // bytes taken so far

private:
    // Points zlib's input at the next piece of the source; false when none is left.
    bool Refill();

    const std::uint8_t* Source;
    std::uint64_t SourceSize;
    z_stream Zstream{};
    bool StartedAny = false;
    bool ReachedEnd = false;
};
