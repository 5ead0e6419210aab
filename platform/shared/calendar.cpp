/*
 * Checks local-time fields against the Gregorian calendar, where 2000 is a leap year and 1900 is
 * not.
 */
#include "platform/shared/calendar.h"

namespace Platform::Calendar {

namespace {

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

bool IsCalendarTime(const TLocalTime& t)
{
    // The month is checked before DaysInMonth, which would index outside its table for month 0 or
    // 13.
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 &&
           t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60 && t.millisecond >= 0 &&
           t.millisecond < 1000;
}

}  // namespace Platform::Calendar
