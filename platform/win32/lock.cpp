// Lock files: LockFileEx on a handle that the programs we start never get.
#include "platform/win32/internal.h"

namespace Platform {

TLockResult TLockFile::Take(const std::string& path)
{
    File.Close();
    // Not inheritable (a null SECURITY_ATTRIBUTES), opened as the file
    // itself: a reparse point is not followed.
    TFile file =
        Win32::Adopt(CreateFileW(Win32::SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, Win32::kShareAll,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsOpen())
        return TLockResult::Failed;
    OVERLAPPED whole{};
    if (!LockFileEx(Win32::Handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &whole))
        return GetLastError() == ERROR_LOCK_VIOLATION ? TLockResult::HeldByAnother : TLockResult::Failed;
    File = std::move(file);
    return TLockResult::Taken;
}

}  // namespace Platform
