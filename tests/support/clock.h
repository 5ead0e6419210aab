// The clock that file systems stamp changes with.
#pragma once

#include <cstdint>

namespace TestSupport {

// Returns once a change made from now on gets a change time later than
// `seconds`.`nanoseconds`. File systems stamp changes with a coarse clock
// that ticks every few milliseconds, and a change time cannot be set as
// utimensat sets a modification time: so a test that must see the change
// time move waits for that clock to pass the old one, no longer.
void WaitForTheChangeClockToPass(std::int64_t seconds, std::int32_t nanoseconds);

}  // namespace TestSupport
