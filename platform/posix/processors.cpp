// How many processors this process may use.
#include "platform/platform.h"

#include <sched.h>

#include <thread>

namespace Platform {

unsigned ProcessorCount()
{
    // The affinity mask, not the machine's count: taskset and container
    // limits narrow it.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

}  // namespace Platform
