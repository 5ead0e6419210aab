// The platform's fixed error texts, the same on every system.
#include "platform/platform.h"

namespace Platform {

// Derives from EPlatformError, so a handler that must tell lack of memory apart has to catch it
// first.
EOutOfMemory::EOutOfMemory() : EPlatformError("Out of memory") {}

void RaiseCreateError(const std::string& path) { throw EPlatformError("Cannot create file " + path); }

void RaiseOpenError(const std::string& path) { throw EPlatformError("Cannot open file " + path); }

// The caller passes the cause in, taken right after the failure, because later calls of this layer
// may replace what LastError() gives.
void RaiseWriteError(const std::string& path, TError error)
{
    throw EPlatformError("Cannot write file " + path + ": " + ErrorText(error));
}

void RaiseFolderCreateError(const std::string& path, TError error)
{
    throw EPlatformError("Cannot create folder \"" + path + "\": " + ErrorText(error));
}

void RaiseIniWriteError(const std::string& path) { throw EPlatformError("Unable to write to " + path); }

}  // namespace Platform
