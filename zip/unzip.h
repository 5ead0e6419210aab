// Archive extraction: a whole ZIP archive into a folder on disk.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"

// The window-bits argument with which a TZDecompressionStream starts zlib's
// inflate. 15 (zlib-wrapped data, 32 KiB window) at rest; UnzipToFolder makes
// it -15 (raw DEFLATE data) for its own run and puts 15 back on every way
// out, an exception included.
extern int InflateWindowBits;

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
// True: every entry that the end record counts was written. False, with no
// message, for an empty file or one that is no ZIP archive, a ZIP64 archive,
// any number that points outside the file, an encrypted entry, a method other
// than stored or deflated, a name with a NUL byte or a ".." part, an entry of
// 2 GiB or more, sizes that no data could yield (checked before any memory is
// reserved for them), entries that share bytes with an earlier one, deflated data that does not inflate to exactly its
// uncompressed size (its file is left empty), and a file that shrank while it
// was read. Entries written before a failure stay on disk.
//
// Raises the platform's errors unchanged: "Cannot create file <path>" when an
// output file cannot be made, "Cannot write file <path>: <reason>" when it
// cannot be written whole, "Out of memory".
bool UnzipToFolder(const Platform::TFile& archive, const std::string& folder);

// An input-only stream that inflates data taken from a range of bytes in
// memory (the archive image), in pieces of at most 65,536 bytes, never more
// than SourceLimit bytes in all. The bytes are read where they lie, not copied.
class TZDecompressionStream {
public:
    // Starts zlib's inflate with InflateWindowBits over the `size` bytes at
    // `source`, which must outlive the stream. Raises "Out of memory" when
    // zlib cannot get its state.
    TZDecompressionStream(const std::uint8_t* source, std::uint64_t size);
    ~TZDecompressionStream();
    TZDecompressionStream(const TZDecompressionStream&) = delete;
    TZDecompressionStream& operator=(const TZDecompressionStream&) = delete;

    // Delivers up to `count` inflated bytes into `buffer`. Returns `count`
    // when it filled it; fewer when the source, SourceLimit or the compressed
    // data ran out first (AtEnd() tells the last); -1 when the data is damaged.
    std::int32_t Read(void* buffer, std::int32_t count);
    // True once zlib has met the end of the compressed data.
    bool AtEnd() const { return atEnd_; }

    std::int32_t SourceLimit = 2147483647;  // the most bytes taken from the source
    std::int32_t SourceCount = 0;           // bytes taken so far

private:
    // Points zlib's input at the next piece of the source; false when none is left.
    bool Refill();

    const std::uint8_t* source_;
    std::uint64_t sourceSize_;
    z_stream zstream_{};
    bool started_ = false;
    bool atEnd_ = false;
};
