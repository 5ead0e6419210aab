// Whose a file is, for the Windows files of the platform layer; not for callers.
#pragma once

#include <windows.h>

namespace Platform::Win32 {

// True when the owner of the open file (`file` opened with READ_CONTROL) is
// the user this process runs as, or the Administrators group while that user
// is one of its members: Windows gives files that an administrator makes
// with full rights to the group instead of the user, and such a file is
// still the user's own. False when the owner is anyone else or cannot be read.
bool IsOwnedByUser(HANDLE file);

}  // namespace Platform::Win32
