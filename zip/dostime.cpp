/*
 * Converts between file times, local times, packed DOS stamps and date-time values in days. File
 * times become local time first and are then packed; stamps are unpacked to local fields before
 * they become day values, so both routes to a day value share one calculation.
 */
#include "zip/dostime.h"

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years start in March here, so the leap day is the last of its year; January and February
    // belong to the year before. 1970-01-01 becomes year 1969, day 306, and the last line gives
    // 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// 30 December 1899, the day the date-time value counts from, is 25,569 days
// before 1 January 1970.
constexpr double kUnixEpochDay = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

double DayNumber(int year, int month, int day)
{
    return kUnixEpochDay +
           static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
}

}  // namespace

TDosDateTime ToDosDateTime(const Platform::TLocalTime& t)
{
    if (t.year < 1980)
        return {(0 << 9) | (1 << 5) | 1, 0};
    if (t.year > 2107)
        return {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};
    TDosDateTime dos;
    dos.date = static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
    // Odd seconds round down: 59 is stored as 29 and reads back as 58.
    dos.time = static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
    return dos;
}

TDosDateTime DosDateTimeOfFileTime(std::int64_t seconds, std::int32_t nanoseconds)
{
    return ToDosDateTime(Platform::ToLocalTime(seconds, nanoseconds));
}

Platform::TLocalTime LocalTimeOfDos(const TDosDateTime& dos)
{
    Platform::TLocalTime t;
    t.year = 1980 + (dos.date >> 9);
    t.month = (dos.date >> 5) & 0x0F;
    t.day = dos.date & 0x1F;
    t.hour = (dos.time >> 11) & 0x1F;
    t.minute = (dos.time >> 5) & 0x3F;
    t.second = (dos.time & 0x1F) * 2;
    return t;
}

double DateTimeFromDos(const TDosDateTime& dos)
{
    return DateTimeFromLocal(LocalTimeOfDos(dos));
}

double DateTimeFromLocal(const Platform::TLocalTime& t)
{
    const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
    // Noon on 1970-01-01 gives 25569 + 43200 / 86400 = 25569.5.
    return DayNumber(t.year, t.month, t.day) + seconds / kSecondsPerDay;
}
