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

TError LastError() { return TError{errno}; }

void RestoreLastError(TError error) { errno = error.code; }

TError ErrorOf(TErrorKind kind)
{
    switch (kind) {
    case TErrorKind::FileTooLarge: return TError{EFBIG};
    case TErrorKind::InvalidName: return TError{EINVAL};
    case TErrorKind::NameTooLong: return TError{ENAMETOOLONG};
    case TErrorKind::OutOfMemory: return TError{ENOMEM};
    case TErrorKind::NotAFolder: return TError{ENOTDIR};
    }
    return TError{EINVAL};
}

void RaiseWriteError(const std::string& path, TError error)
{
    throw EPlatformError("Cannot write file " + path + ": " + ErrorText(error));
}

void RaiseFolderCreateError(const std::string& path, TError error)
{
    throw EPlatformError("Cannot create folder \"" + path + "\": " + ErrorText(error));
}

void RaiseIniWriteError(const std::string& path) { throw EPlatformError("Unable to write to " + path); }

std::string ErrorText(TError error)
{
    char buffer[256] = "";
    return PickText(strerror_r(error.code, buffer, sizeof buffer), buffer);
}

bool IsInUseError(TError error)
{
    // EAGAIN (EWOULDBLOCK): a non-blocking open that would break another
    // process's lease or meet its mandatory lock; ETXTBSY: the file is a
    // running program; EBUSY: a file or device held exclusively.
    return error.code == EAGAIN || error.code == ETXTBSY || error.code == EBUSY;
}

bool IsNameTaken(TError error) { return error.code == EEXIST; }

// The kernel reads the source memory of a write itself: pages that a
// shrunken mapping no longer has make the write fail with EFAULT instead of
// raising a signal.
bool IsUnreadableSourceError(TError error) { return error.code == EFAULT; }

}  // namespace Platform
