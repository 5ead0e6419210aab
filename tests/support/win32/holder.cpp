/*
 * Holds a file open for the life of a THolder, and probes whether a file is held open by anyone.
 */
#include "support/holder.h"

#include "support/win32/wide.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace TestSupport {

THolder::THolder(const std::string& path)
{
    // Without FILE_SHARE_DELETE, others can read and write the file but not delete or rename it
    // meanwhile.
    const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << "the holder could not open " << path << ": " << GetLastError();
    Holder = reinterpret_cast<std::intptr_t>(file);
}

THolder::~THolder()
{
    const HANDLE file = reinterpret_cast<HANDLE>(Holder);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

bool HeldOpen(const std::string& path)
{
    // Sharing nothing makes this open clash with another open handle; other failures, such as a
    // missing file, count as not held.
    const HANDLE file =
        CreateFileW(WidePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}

}  // namespace TestSupport
