/*
 * Searches an archive image backwards for its end record and reports where the central directory
 * lies, or that a ZIP64 locator precedes the record.
 */
#include "zip/end_record.h"

#include "zip/zipformat.h"

TEndRecordSearch FindEndRecord(TByteReader& image, TEndRecord& end)
{
    if (image.Size() < kEndRecordSize)
        return TEndRecordSearch::None;
    const std::uint64_t last = image.Size() - kEndRecordSize;
    const std::uint64_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
    // The test precedes the decrement, so the body sees last down to first inclusive; with both 0
    // it runs once, at 0.
    for (std::uint64_t at = last + 1; at-- > first;) {
        if (GetU32(image.Data() + at) != kEndRecordSignature)
            continue;
        TByteReader record = image.Range(at, kEndRecordSize);
        const std::uint64_t centralOffset = record.U32At(kEndCentralOffsetOffset);
        const std::uint64_t centralSize = record.U32At(kEndCentralSizeOffset);
        // Signature bytes can also occur inside a comment; a match whose directory would run past
        // it is skipped.
        if (centralOffset + centralSize > at)  // 64-bit sums of 32-bit numbers: no overflow
            continue;
        if (at >= kZip64LocatorSize && GetU32(image.Data() + at - kZip64LocatorSize) == kZip64LocatorSignature)
            return TEndRecordSearch::Zip64;
        end = {at, centralOffset, centralSize, record.U16At(kEndTotalEntriesOffset)};
        return TEndRecordSearch::Found;
    }
    return TEndRecordSearch::None;
}
