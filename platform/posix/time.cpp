// File times and the clock in local time.
#include "platform/platform.h"

#include <ctime>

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

}  // namespace Platform
