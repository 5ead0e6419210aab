// File times and the clock in local time.
#include "platform/shared/calendar.h"
#include "platform/posix/internal.h"

#include <cerrno>
#include <ctime>

#include <sys/stat.h>

namespace Platform {

namespace {

// A tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes year 2024,
// month 1.
TLocalTime FromTm(const std::tm& tm, int millisecond)
{
    TLocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = millisecond;
    return t;
}

// localtime_r of a time; all zero when the time does not fit the calendar.
TLocalTime Local(std::time_t seconds, long nanoseconds)
{
    std::tm tm{};
    if (!localtime_r(&seconds, &tm))
        return {};
    // The division cuts rather than rounds, so 999999999 ns gives 999 and never carries into the
    // next second.
    return FromTm(tm, static_cast<int>(nanoseconds / 1000000));
}

}  // namespace

TLocalTime ToLocalTime(std::int64_t seconds, std::int32_t nanoseconds)
{
    // A fraction outside one second counts as 0, while the seconds are kept.
    if (nanoseconds < 0 || nanoseconds >= 1000000000)
        nanoseconds = 0;
    return Local(static_cast<std::time_t>(seconds), nanoseconds);
}

TLocalTime NowLocal()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Local(now.tv_sec, now.tv_nsec);
}

bool SetModificationTime(const TFile& file, const TLocalTime& time)
{
    // Checked before mktime, which normalises fields instead of refusing them: 31 April would
    // become 1 May.
    if (!Calendar::IsCalendarTime(time)) {
        errno = EINVAL;
        return false;
    }
    std::tm tm{};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    tm.tm_isdst = -1;  // whichever offset the zone has in force then
    const std::time_t seconds = std::mktime(&tm);
    if (seconds == static_cast<std::time_t>(-1)) {
        errno = EOVERFLOW;
        return false;
    }
    // The first entry is the access time, which UTIME_OMIT leaves as it is; in the second, 250 ms
    // become 250000000 ns.
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, time.millisecond * 1000000L}};
    return futimens(Posix::Fd(file), times) == 0;
}

}  // namespace Platform
