// File times set to order, so that no test sleeps to move them.
#pragma once

#include <cstdint>
#include <string>

namespace TestSupport {

// Sets the modification time of the file at `path` (through links) to
// `seconds` since 1970 (UTC) and `nanoseconds` (Windows keeps them to 100 ns);
// the access time stays. Fails the test (ADD_FAILURE) when it cannot.
void SetModificationTime(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds);

}  // namespace TestSupport
