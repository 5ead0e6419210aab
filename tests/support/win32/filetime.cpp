/*
 * Sets a file's last-write time from Unix seconds and nanoseconds, converted to FILETIME ticks.
 */
#include "support/filetime.h"

#include "support/win32/wide.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace TestSupport {

void SetModificationTime(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds)
{
    constexpr std::int64_t kFrom1601To1970 = 116444736000000000LL;  // in 100 ns
    // For example, 1 s and 500 ns give 10000000 + 5 ticks after 1970; a remainder below 100 ns is
    // dropped.
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds * 10000000LL + nanoseconds / 100 + kFrom1601To1970);
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // FILE_FLAG_BACKUP_SEMANTICS lets the call open folders as well.
    const HANDLE file = CreateFileW(WidePath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool set = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &time);
    // Read before CloseHandle, which could replace the error.
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!set)
        ADD_FAILURE() << "cannot set the time of " << path << ": error " << error;
}

}  // namespace TestSupport
