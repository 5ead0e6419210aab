// DOS date and time: the two-second stamps of ZIP headers and of the change check.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct TDosDateTime {
    std::uint16_t date = 0;  // bits 9-15 years since 1980, 5-8 month, 0-4 day
    std::uint16_t time = 0;  // bits 11-15 hour, 5-10 minute, 0-4 seconds / 2
};

// Cuts a local time to DOS form; times outside the DOS range are clamped to
// 1980-01-01 00:00:00 or 2107-12-31 23:59:58.
TDosDateTime ToDosDateTime(const Platform::TLocalTime& t);
// True when `a` names a later local date and time than `b`, field by field.
inline bool LaterDosStamp(const TDosDateTime& a, const TDosDateTime& b)
{
    return (std::uint32_t{a.date} << 16 | a.time) > (std::uint32_t{b.date} << 16 | b.time);
}
// The DOS stamp of a file time (seconds since 1970 UTC) in local time.
TDosDateTime DosDateTimeOfFileTime(std::int64_t seconds, std::int32_t nanoseconds);
// The local date and time that a DOS stamp holds, field by field (seconds =
// twice the stored value), unchecked: a damaged stamp may hold month 0.
Platform::TLocalTime LocalTimeOfDos(const TDosDateTime& dos);
// The date-time value of a DOS stamp: days since 30 December 1899 plus the
// fraction of the day, seconds = twice the stored value.
double DateTimeFromDos(const TDosDateTime& dos);
// The date-time value of a local time, to the millisecond.
double DateTimeFromLocal(const Platform::TLocalTime& t);
