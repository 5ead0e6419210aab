// The platform's errors: errno values and their texts.
#include "platform/platform.h"

#include <cerrno>
#include <cstring>

namespace Platform {

namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* PickText(const char* result, const char*)
{
    return result;
}
[[maybe_unused]] const char* PickText(int, const char* buffer)
{
    return buffer;
}

}  // namespace

TError LastError()
{
    return TError{errno};
}

void RestoreLastError(TError error)
{
    errno = error.code;
}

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

bool IsNameTaken(TError error)
{
    return error.code == EEXIST;
}

// The kernel reads the source memory of a write itself: pages that a
// shrunken mapping no longer has make the write fail with EFAULT instead of
// raising a signal.
bool IsUnreadableSourceError(TError error)
{
    return error.code == EFAULT;
}

}  // namespace Platform
