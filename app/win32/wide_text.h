// Text between the form's UTF-8 and the system's UTF-16: the platform
// layer's own conversions.
#pragma once

#include "platform/shared/utf16.h"

#include <string>

using Platform::Utf8;
using Platform::Wide;
