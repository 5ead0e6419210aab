// Text between the form's UTF-8 and the system's UTF-16: the platform
// layer's own conversions.
#pragma once

#include "platform/win32/internal.h"

#include <string>

using Platform::Win32::Utf8;
using Platform::Win32::Wide;
