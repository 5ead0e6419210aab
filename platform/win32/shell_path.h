// Paths for the shell and for other programs' command lines; for the
// Windows files of the platform layer, not for callers.
#pragma once

#include <string>

namespace Platform::Win32 {

// The system form of a path (absolute, "\" separators) without the "\\?\"
// prefix when the path is short enough to go without it: the shell and
// many programs do not take the prefix.
std::wstring ShellPath(const std::string& path);
// The same for a path already in the system's form.
std::wstring ShellPath(const std::wstring& systemPath);

}  // namespace Platform::Win32
