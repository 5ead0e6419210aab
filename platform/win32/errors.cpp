// The platform's errors: GetLastError() values and their texts.
#include "platform/win32/internal.h"

namespace Platform {

TError LastError()
{
    return TError{static_cast<int>(GetLastError())};
}

void RestoreLastError(TError error)
{
    SetLastError(static_cast<DWORD>(error.code));
}

TError ErrorOf(TErrorKind kind)
{
    switch (kind) {
    case TErrorKind::FileTooLarge: return TError{ERROR_FILE_TOO_LARGE};
    case TErrorKind::InvalidName: return TError{ERROR_INVALID_NAME};
    case TErrorKind::NameTooLong: return TError{ERROR_FILENAME_EXCED_RANGE};
    case TErrorKind::OutOfMemory: return TError{ERROR_NOT_ENOUGH_MEMORY};
    case TErrorKind::NotAFolder: return TError{ERROR_DIRECTORY};
    }
    return TError{ERROR_INVALID_PARAMETER};
}

std::string ErrorText(TError error)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error.code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0)
        return "Error " + std::to_string(static_cast<DWORD>(error.code));
    std::wstring text(buffer, length);
    LocalFree(buffer);
    // The system's texts end with ".\r\n"; callers add their own full stop.
    while (!text.empty() &&
           (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return Win32::Utf8(text);
}

bool IsInUseError(TError error)
{
    return error.code == ERROR_SHARING_VIOLATION || error.code == ERROR_LOCK_VIOLATION;
}

bool IsNameTaken(TError error)
{
    return error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS;
}

// The open book cannot shrink (it is open without write sharing), so a write
// from its mapped image always reads its source.
bool IsUnreadableSourceError(TError)
{
    return false;
}

}  // namespace Platform
