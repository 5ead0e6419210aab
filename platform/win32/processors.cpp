// How many processors this process may use.
#include "platform/win32/internal.h"

#include <bitset>

namespace Platform {

unsigned ProcessorCount()
{
    // The process's affinity within its processor group, as start /affinity
    // and job objects set it.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::bitset<sizeof process * 8>(process).count());
    return 1;
}

}  // namespace Platform
