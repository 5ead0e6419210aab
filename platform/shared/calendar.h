// Whether local-time fields name a moment of the calendar; shared by both
// systems' time files, not for callers.
#pragma once

#include "platform/platform.h"

namespace Platform::Calendar {

// True when the month, day, hour, minute, second and millisecond are in
// their ranges (the day one of that month, leap years counted). The
// system's calls would quietly carry an overflowing field into the next one.
bool IsCalendarTime(const TLocalTime& time);

}  // namespace Platform::Calendar
