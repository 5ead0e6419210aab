// Waiting for a file that a started program writes.
#pragma once

#include "platform/platform.h"

#include <windows.h>

#include <string>

namespace TestSupport {

// Waits for `path` to appear, at most 30 s: a program started detached, or
// by the shell, cannot be waited for otherwise.
inline bool AppearsSoon(const std::string& path)
{
    for (int i = 0; i < 600 && !Platform::StatPath(path).found; ++i)
        Sleep(50);
    return Platform::StatPath(path).found;
}

}  // namespace TestSupport
