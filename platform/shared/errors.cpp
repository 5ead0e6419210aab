// The platform's fixed error texts, the same on every system, and the way
// they name paths.
#include "platform/platform.h"

namespace Platform {

std::string QuotedPath(const std::string& path)
{
    return "\"" + PathForOutside(path) + "\"";
}

EOutOfMemory::EOutOfMemory() : EPlatformError("Out of memory") {}

void RaiseCreateError(const std::string& path)
{
    throw EPlatformError("Cannot create file " + PathForOutside(path));
}

void RaiseOpenError(const std::string& path)
{
    throw EPlatformError("Cannot open file " + PathForOutside(path));
}

void RaiseWriteError(const std::string& path, TError error)
{
    // The caller hands in the error, so calls made after the failure cannot change the cause named
    // here.
    throw EPlatformError("Cannot write file " + PathForOutside(path) + ": " + ErrorText(error));
}

void RaiseFolderCreateError(const std::string& path, TError error)
{
    throw EPlatformError("Cannot create folder " + QuotedPath(path) + ": " + ErrorText(error));
}

void RaiseIniWriteError(const std::string& path)
{
    // No cause is given: WriteIniString also comes here for a name or value it refuses, when no
    // system call need have failed.
    throw EPlatformError("Unable to write to " + PathForOutside(path));
}

}  // namespace Platform
