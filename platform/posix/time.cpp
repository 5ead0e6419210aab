// File times and the clock in local time.
#include "platform/posix/internal.h"

#include <cerrno>
#include <ctime>

#include <sys/stat.h>

namespace Platform {

namespace {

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
    return FromTm(tm, static_cast<int>(nanoseconds / 1000000));
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// True when the fields name a moment of the calendar; mktime would quietly
// carry the overflow of a field into the next one instead.
bool IsCalendarTime(const TLocalTime& t)
{
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 &&
           t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60 &&
           t.millisecond >= 0 && t.millisecond < 1000;
}

}  // namespace

TLocalTime ToLocalTime(std::int64_t seconds, std::int32_t nanoseconds)
{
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
    if (!IsCalendarTime(time)) {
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
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, time.millisecond * 1000000L}};
    return futimens(Posix::Fd(file), times) == 0;
}

}  // namespace Platform
