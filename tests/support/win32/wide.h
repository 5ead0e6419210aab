// UTF-8 and UTF-16 for the Windows helpers of the tests.
#pragma once

#include "platform/win32/internal.h"

#include <string>

namespace TestSupport {

// UTF-8 to UTF-16 and back, as the W functions take and give text: the
// platform layer's own.
using Platform::Utf8;
using Platform::Wide;

// A path of the tests (UTF-8, "/" or "\" separators) as the W functions
// take it: UTF-16 with "\" separators.
std::wstring WidePath(const std::string& path);

}  // namespace TestSupport
