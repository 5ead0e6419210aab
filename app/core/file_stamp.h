// What the change check records of each file of the work folder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

// Besides the two-second stamp, the change check keeps each file's size and
// full-resolution last-write time: a rewrite within the same two-second step
// changes one of them, and must not go unseen (it would be lost at Close).
struct TFileDetail {
    bool found = false;  // false: the file could not be looked up
    std::int64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int32_t mtimeNanoseconds = 0;
};

// Looks the file up once: returns its stamp, the last-write time in local
// time cut to DOS date and time (two-second steps) as a date-time value (days
// since 30 December 1899), and fills `detail`. A file that cannot be looked up
// gets the current local date and time, to the millisecond, and
// detail.found false.
double FileWriteTime(const std::string& path, TFileDetail& detail);
// As FileWriteTime, from what a look at the file (stat) already told.
double FileWriteTimeOf(const Platform::TFileStamp& stamp, TFileDetail& detail);

// True when two looks at a file saw the same file: both found it, with the
// same size and full-resolution last-write time. A file that could not be
// looked up always reads as changed.
bool SameDetail(const TFileDetail& a, const TFileDetail& b);
