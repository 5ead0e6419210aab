#include "support/clock.h"

#include <windows.h>

#include <thread>

namespace TestSupport {

// NTFS stamps changes with the system time of the last tick, which
// GetSystemTimeAsFileTime gives (100 ns since 1601).
void WaitForTheChangeClockToPass(std::int64_t seconds, std::int32_t nanoseconds)
{
    constexpr std::int64_t kFrom1601To1970 = 116444736000000000LL;
    const std::int64_t after = seconds * 10000000LL + nanoseconds / 100 + kFrom1601To1970;
    for (;;) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        const std::int64_t ticks = static_cast<std::int64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
        if (ticks > after)
            return;
        std::this_thread::yield();
    }
}

}  // namespace TestSupport
