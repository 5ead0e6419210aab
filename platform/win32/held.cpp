// Held folders: made by the tool and held open, with the folder they were
// made in, from their making to their wipe (the wipe is in wipe.cpp).
//
// The folder is held with sharing for reading and writing but not for
// deleting, so no one can open it with DELETE access: no one can rename, move
// or remove it while it is held. Its parent may still be renamed; every walk
// goes down from the handles.
//
// The handle itself asks for no DELETE access. Windows checks an open against
// the access of every handle already open on the same file or folder, and the
// system opens the target folder of a rename (to put the new name there), as
// it opens a program's current folder, sharing reading and writing only: such
// an open fails while a handle of that folder has DELETE access. Without it,
// renames inside the held folder (an editor that saves by renaming a new copy
// over the file) and a command prompt in it work as in any folder. Wine
// refuses such an open as Windows does (a test holds to that); that a
// rename's target folder is opened so is reasoned from the system's rules,
// not testable under Wine, whose renames open no target folder. The wipe
// removes the folder through a handle that it opens for that once this one
// is let go.
#include "platform/win32/internal.h"

namespace Platform {

namespace {

constexpr ACCESS_MASK kHeldAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE;
constexpr ULONG kHeldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE HeldHandle(const THeldFolder& folder)
{
    return Win32::Handle(folder.Folder());
}

}  // namespace

// MakeHeldFolder, and HoldFolder when not `make`.
static THeldFolder HeldFolderIn(const std::string& parent, const std::string& name, bool make)
{
    if (!Win32::IsOnePart(name))
        return {};
    TFolder above = OpenFolder(parent);
    if (!above.IsOpen())
        return {};
    // Made and opened in one step, in the folder held above, so that nothing
    // can take its place in between. It gets the access list that its parent
    // passes on, as MakeFolder's OwnerOnly folders do (see there).
    TFile folder = Win32::OpenRelative(Win32::Handle(above), Win32::Wide(name), kHeldAccess, kHeldSharing,
                                       FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT,
                                       make ? FILE_CREATE : FILE_OPEN);
    if (!folder.IsOpen())
        return {};
    return TFileAccess::Held(std::move(above), TFileAccess::Folder(std::move(folder)),
                             Win32::WithSlash(parent) + name + "/", name);
}

THeldFolder MakeHeldFolder(const std::string& parent, const std::string& name)
{
    return HeldFolderIn(parent, name, true);
}

THeldFolder HoldFolder(const std::string& parent, const std::string& name)
{
    return HeldFolderIn(parent, name, false);
}

bool StillAtPath(const THeldFolder& folder)
{
    const TFile there = Win32::OpenToLookAt(Win32::WithoutSlash(folder.Path()), true);
    Win32::TFileId seen, held;
    return there.IsOpen() && Win32::IdOf(Win32::Handle(there), seen) && Win32::IdOf(HeldHandle(folder), held) &&
           seen == held;
}

std::string PresentPath(const THeldFolder& folder)
{
    // Its handle shares no deleting: the folder itself cannot be gone.
    if (StillAtPath(folder))
        return folder.Path();
    constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    const DWORD size = GetFinalPathNameByHandleW(HeldHandle(folder), nullptr, 0, kFlags);
    if (size == 0)
        return folder.Path();
    std::wstring path(size, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(HeldHandle(folder), path.data(), size, kFlags);
    if (length == 0 || length >= size)
        return folder.Path();
    path.resize(length);
    return Win32::WithSlash(Win32::ProgramPath(path));
}

}  // namespace Platform
