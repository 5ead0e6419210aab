// Finding the end record of a ZIP archive and the central directory it names.
#pragma once

#include <cstdint>

#include "zip/bytes.h"

// What an archive's end record says.
struct TEndRecord {
    std::uint64_t At = 0;             // the record's offset in the image
    std::uint64_t CentralOffset = 0;  // where the central directory begins
    std::uint64_t CentralSize = 0;    // the directory's size, as the record gives it
    std::uint16_t Count = 0;          // the entries, as the record counts them (modulo 65,536)
};

enum class TEndRecordSearch {
    Found,
    None,  // no end record whose central directory lies in front of it
    Zip64  // the end record follows a ZIP64 locator
};

// Looks for the end record nearest the end of the image, at most a full
// comment before it, whose central directory (offset plus size) lies in front
// of it; fills `end` when Found.
TEndRecordSearch FindEndRecord(TByteReader& image, TEndRecord& end);
