// The platform's errors and their fixed texts.
#include "platform/platform.h"

#include <cstring>

namespace Platform {

namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* PickText(const char* result, const char*) { return result; }
[[maybe_unused]] const char* PickText(int, const char* buffer) { return buffer; }

}  // namespace

EOutOfMemory::EOutOfMemory() : EPlatformError("Out of memory") {}

void RaiseCreateError(const std::string& path) { throw EPlatformError("Cannot create file " + path); }

void RaiseOpenError(const std::string& path) { throw EPlatformError("Cannot open file " + path); }

void RaiseWriteError(const std::string& path, int errorNumber)
{
    throw EPlatformError("Cannot write file " + path + ": " + ErrorText(errorNumber));
}

void RaiseFolderCreateError(const std::string& path, int errorNumber)
{
    throw EPlatformError("Cannot create folder \"" + path + "\": " + ErrorText(errorNumber));
}

void RaiseIniWriteError(const std::string& path) { throw EPlatformError("Unable to write to " + path); }

std::string ErrorText(int errorNumber)
{
    char buffer[256] = "";
    return PickText(strerror_r(errorNumber, buffer, sizeof buffer), buffer);
}

}  // namespace Platform
