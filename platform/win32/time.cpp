// File times and the clock in local time.
#include "platform/shared/calendar.h"
#include "platform/win32/internal.h"

#include <map>
#include <mutex>

namespace Platform {

namespace {

// A FILETIME counts 100-nanosecond ticks since 1601-01-01 (UTC).
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

TLocalTime FromSystemTime(const SYSTEMTIME& time)
{
    TLocalTime t;
    t.year = time.wYear;
    t.month = time.wMonth;
    t.day = time.wDay;
    t.hour = time.wHour;
    t.minute = time.wMinute;
    t.second = time.wSecond;
    t.millisecond = time.wMilliseconds;
    return t;
}

// The current zone's rules as they stood in `year`, so that a time of
// another year gets the offset in force then. The system reads them from the
// registry each time: they are kept once read, for every file time of a
// book, as the C library keeps the zone on Linux.
bool ZoneOfYear(WORD year, TIME_ZONE_INFORMATION& zone)
{
    static std::mutex lock;
    static std::map<WORD, TIME_ZONE_INFORMATION> known;
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = known.find(year);
    if (found != known.end()) {
        zone = found->second;
        return true;
    }
    if (!GetTimeZoneInformationForYear(year, nullptr, &zone))
        return false;
    known.emplace(year, zone);
    return true;
}

// A UTC time in local time; all zero when it does not fit the calendar.
TLocalTime Local(const FILETIME& utcTime)
{
    SYSTEMTIME utc;
    SYSTEMTIME local;
    TIME_ZONE_INFORMATION zone;
    if (!FileTimeToSystemTime(&utcTime, &utc) || !ZoneOfYear(utc.wYear, zone) ||
        !SystemTimeToTzSpecificLocalTime(&zone, &utc, &local))
        return {};
    return FromSystemTime(local);
}

// True when the fields name a moment of the calendar that a SYSTEMTIME holds.
bool IsCalendarTime(const TLocalTime& t)
{
    return t.year >= 1601 && t.year <= 30827 && Calendar::IsCalendarTime(t);
}

}  // namespace

namespace Win32 {

void FromFileTime(const FILETIME& time, std::int64_t& seconds, std::int32_t& nanoseconds)
{
    // Below 2^63: every FILETIME the system gives fits.
    const std::int64_t ticks =
        static_cast<std::int64_t>((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    seconds = ticks / kTicksPerSecond - kSecondsFrom1601To1970;
    nanoseconds = static_cast<std::int32_t>(ticks % kTicksPerSecond) * 100;
}

FILETIME ToFileTime(std::int64_t seconds, std::int32_t nanoseconds)
{
    // Times before 1601 become its start; those past what a FILETIME holds,
    // its end.
    constexpr std::int64_t kMostSeconds = INT64_MAX / kTicksPerSecond - kSecondsFrom1601To1970 - 1;
    std::int64_t ticks = 0;
    if (seconds > kMostSeconds)
        ticks = INT64_MAX;
    else if (seconds >= -kSecondsFrom1601To1970)
        ticks = (seconds + kSecondsFrom1601To1970) * kTicksPerSecond + nanoseconds / 100;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks));
    time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    return time;
}

}  // namespace Win32

TLocalTime ToLocalTime(std::int64_t seconds, std::int32_t nanoseconds)
{
    if (nanoseconds < 0 || nanoseconds >= 1000000000)
        nanoseconds = 0;
    if (seconds < -kSecondsFrom1601To1970)
        return {};
    return Local(Win32::ToFileTime(seconds, nanoseconds));
}

TLocalTime NowLocal()
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return Local(now);
}

bool SetModificationTime(const TFile& file, const TLocalTime& time)
{
    if (!IsCalendarTime(time)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(time.year);
    local.wMonth = static_cast<WORD>(time.month);
    local.wDay = static_cast<WORD>(time.day);
    local.wHour = static_cast<WORD>(time.hour);
    local.wMinute = static_cast<WORD>(time.minute);
    local.wSecond = static_cast<WORD>(time.second);
    local.wMilliseconds = static_cast<WORD>(time.millisecond);
    SYSTEMTIME utc;
    FILETIME lastWrite;
    TIME_ZONE_INFORMATION zone;
    if (!ZoneOfYear(local.wYear, zone) || !TzSpecificLocalTimeToSystemTime(&zone, &local, &utc) ||
        !SystemTimeToFileTime(&utc, &lastWrite))
        return false;
    // Null times stay as they are: only the last-write time changes.
    return SetFileTime(Win32::Handle(file), nullptr, nullptr, &lastWrite) != 0;
}

}  // namespace Platform
