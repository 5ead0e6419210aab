// Helpers shared by the Windows files of the platform layer; not for callers.
#pragma once

#include "platform/platform.h"
#include "platform/shared/utf16.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

// A TFile's handle is a Windows HANDLE here.
struct TFileAccess {
    static HANDLE Handle(const TFile& file) { return reinterpret_cast<HANDLE>(file.SystemHandle); }
    static TFile Adopt(HANDLE handle)
    {
        TFile file;
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
            file.SystemHandle = reinterpret_cast<std::intptr_t>(handle);
        return file;
    }
    // Gives the handle up without closing it.
    static HANDLE Release(TFile& file)
    {
        const HANDLE handle = Handle(file);
        file.SystemHandle = TFile::kNoHandle;
        return handle;
    }

    // The open file behind a TFolder, and a TFolder that owns one.
    static TFile& File(TFolder& folder) { return folder.SystemHandle; }
    static const TFile& File(const TFolder& folder) { return folder.SystemHandle; }
    static TFolder Folder(TFile file)
    {
        TFolder folder;
        folder.SystemHandle = std::move(file);
        return folder;
    }

    // The parts of a THeldFolder.
    static THeldFolder Held(TFolder parent, TFolder folder, std::string path, std::string name)
    {
        THeldFolder held;
        held.ParentFolder = std::move(parent);
        held.OpenFolder = std::move(folder);
        held.FolderPath = std::move(path);
        held.NameInParent = std::move(name);
        return held;
    }
    static TFolder& Parent(THeldFolder& held) { return held.ParentFolder; }
    static TFolder& Folder(THeldFolder& held) { return held.OpenFolder; }
    static const std::string& Name(const THeldFolder& held) { return held.NameInParent; }
};

}  // namespace Platform

namespace Platform::Win32 {

// The handle of an open file (INVALID_HANDLE_VALUE when none).
inline HANDLE Handle(const TFile& file)
{
    return TFileAccess::Handle(file);
}
// A TFile that owns `handle` (empty for INVALID_HANDLE_VALUE or null).
inline TFile Adopt(HANDLE handle)
{
    return TFileAccess::Adopt(handle);
}

// The handle of an open folder.
inline HANDLE Handle(const TFolder& folder)
{
    return TFileAccess::Handle(TFileAccess::File(folder));
}

// Sharing that lets others read, write, rename and delete: for looking at a
// file, or reading one that is not ours.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Which file a handle reaches: its volume and its number there.
struct TFileId {
    DWORD volume = 0;
    std::uint64_t index = 0;
    bool operator==(const TFileId& other) const { return volume == other.volume && index == other.index; }
};
TFileId IdOf(const BY_HANDLE_FILE_INFORMATION& info);
// The identity of an open file; false when the system cannot tell it.
bool IdOf(HANDLE file, TFileId& id);

// Opens `name`, one part of a path, below the open folder `folder` by the
// native call (NtCreateFile with the folder as the root of the name), never
// through a path, so a folder on the way renamed or replaced meanwhile cannot
// lead elsewhere. `access`, `share`, `options` (FILE_OPEN_REPARSE_POINT,
// FILE_DIRECTORY_FILE, ...) and `disposition` (FILE_OPEN, FILE_CREATE) are
// NtCreateFile's; the handle is always synchronous. Empty TFile, the
// system's Win32 error set, when that fails.
TFile OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG options,
                   ULONG disposition = FILE_OPEN);

// True when `name` is one part of a path that a relative open may take: not
// empty, not "." nor "..", no separator, no stream (":"), no zero; otherwise
// false with ERROR_INVALID_NAME set.
bool IsOnePart(const std::string& name);

// The entries of the open folder `folder` (ReadFolder of a TFolder), read
// through its handle from the start.
bool ListFolder(HANDLE folder, bool stamped, std::vector<TFolderEntry>& entries);

// Keeps `file` (the stamp in `stamp`) only when it is a regular file on a
// disk: no folder, device or pipe. Empty TFile, an error set, otherwise.
TFile KeepRegular(TFile file, TFileStamp& stamp);

// UTF-8 to UTF-16 and back (platform/shared/utf16.h).
using Platform::Utf8;
using Platform::Wide;

// A path of this program (UTF-8, "/" separators) as the system takes it:
// UTF-16, "\" separators, and the "\\?\" prefix on an absolute path so that
// no length limit and no name rewriting (trailing dots, device names) apply.
// A relative path is made absolute first.
std::wstring SystemPath(const std::string& path);
// A path the system gave (UTF-16, "\" separators, perhaps "\\?\") as this
// program keeps it: UTF-8, "/" separators, no prefix.
std::string ProgramPath(const std::wstring& path);

// True for a reparse point that stands for another name (a symbolic link, a
// junction): a link, listed but never followed nor entered by a wipe. Other
// reparse points (cloud files, deduplication) are ordinary files and folders.
bool IsNameSurrogate(DWORD attributes, DWORD reparseTag);

// Opens what `path` names only to look at it (attributes, times, identity),
// whatever it is, a folder too, sharing everything: through links when
// `followLinks`, else the link itself. Empty TFile when nothing is there.
TFile OpenToLookAt(const std::string& path, bool followLinks);

// One argument as it goes into a command line, so that the splitting rules
// of CommandLineToArgvW (and of the C runtime) give it back unchanged.
std::wstring QuotedArgument(const std::wstring& argument);

// Asks the test hook, when one is set, whether this write, flush or rename may
// go ahead: ERROR_SUCCESS yes, else the error to fail with (see SetFaultHook).
DWORD AskFaultHook(TFaultPoint point, std::size_t& count);

// Seconds and nanoseconds since 1970 (UTC) of a FILETIME, and back.
void FromFileTime(const FILETIME& time, std::int64_t& seconds, std::int32_t& nanoseconds);
FILETIME ToFileTime(std::int64_t seconds, std::int32_t nanoseconds);

// A stamp from what the system told of a file (found).
TFileStamp StampOf(DWORD attributes, const FILETIME& lastWrite, std::uint64_t size);

// The folder part of a path as Platform::FolderPartOf gives it, but a drive's
// root stays "C:/" (a bare "C:" names the drive's current folder).
std::string FolderPartOf(const std::string& path);

// The Program Files folder ("/"-ending program form); empty when Windows
// names none.
std::string ProgramFilesFolder();

// A path without the trailing "/" of a folder; a root ("C:/") keeps it.
std::string WithoutSlash(std::string path);

// The path helpers that both systems share.
using Platform::NamePartOf;
using Platform::WithSlash;

}  // namespace Platform::Win32
