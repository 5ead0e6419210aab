/*
 * Sets a file's modification time with utimensat and reports a failure to the running test.
 */
#include "support/filetime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace TestSupport {

void SetModificationTime(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds)
{
    // Access time comes first, modification time second; UTIME_OMIT leaves the first untouched.
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        ADD_FAILURE() << "cannot set the time of " << path << ": " << std::strerror(errno);
}

}  // namespace TestSupport
