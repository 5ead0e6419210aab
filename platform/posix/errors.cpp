// The platform's errors and their fixed texts.
#include "platform/platform.h"

#include <cerrno>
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

bool IsInUseError(int errorNumber)
{
    // EAGAIN (EWOULDBLOCK): a non-blocking open that would break another
    // process's lease or meet its mandatory lock; ETXTBSY: the file is a
    // running program; EBUSY: a file or device held exclusively.
    return errorNumber == EAGAIN || errorNumber == ETXTBSY || errorNumber == EBUSY;
}

}  // namespace Platform
