/*
 * Polls the coarse clock until it reads strictly later, as an equal reading could still stamp the
 * same change time.
 */
#include "support/clock.h"

#include <sched.h>
#include <time.h>

namespace TestSupport {

void WaitForTheChangeClockToPass(std::int64_t seconds, std::int32_t nanoseconds)
{
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > seconds || (now.tv_sec == seconds && now.tv_nsec > nanoseconds))
            return;
        sched_yield();
    }
}

}  // namespace TestSupport
