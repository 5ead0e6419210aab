/*
 * Turns one look at a file into a coarse stamp, which is returned, and the exact size and time in
 * `detail`, which SameDetail compares.
 */
#include "app/core/file_stamp.h"

#include "platform/platform.h"
#include "zip/dostime.h"

double FileWriteTime(const std::string& path, TFileDetail& detail)
{
    return FileWriteTimeOf(Platform::StatPath(path), detail);
}

double FileWriteTimeOf(const Platform::TFileStamp& stamp, TFileDetail& detail)
{
    // Cleared first, so that a reused `detail` keeps nothing from an earlier look.
    detail = TFileDetail{};
    if (!stamp.found)
        return DateTimeFromLocal(Platform::NowLocal());
    detail.found = true;
    detail.size = stamp.size;
    detail.mtimeSeconds = stamp.mtimeSeconds;
    detail.mtimeNanoseconds = stamp.mtimeNanoseconds;
    return DateTimeFromDos(DosDateTimeOfFileTime(stamp.mtimeSeconds, stamp.mtimeNanoseconds));
}

bool SameDetail(const TFileDetail& a, const TFileDetail& b)
{
    return a.found && b.found && a.size == b.size && a.mtimeSeconds == b.mtimeSeconds &&
           a.mtimeNanoseconds == b.mtimeNanoseconds;
}
