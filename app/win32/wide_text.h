// Text between the form's UTF-8 and the system's UTF-16: the platform
// layer's own conversions, and paths as a Windows user reads them.
#pragma once

#include "platform/win32/internal.h"

#include <string>

using Platform::Win32::Utf8;
using Platform::Win32::Wide;

// A path of this program ("/" separators) as Windows shows it: "\" separators.
std::wstring ShownPath(const std::string& path);
