// Helpers shared by the Windows files of the platform layer; not for callers.
#pragma once

#include "platform/path_parts.h"
#include "platform/platform.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform {

// A TFile's handle is a Windows HANDLE here.
struct TFileAccess {
    static HANDLE Handle(const TFile& file) { return reinterpret_cast<HANDLE>(file.handle_); }
    static TFile Adopt(HANDLE handle)
    {
        TFile file;
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
            file.handle_ = reinterpret_cast<std::intptr_t>(handle);
        return file;
    }
    // Gives the handle up without closing it.
    static HANDLE Release(TFile& file)
    {
        const HANDLE handle = Handle(file);
        file.handle_ = TFile::kNoHandle;
        return handle;
    }
};

}  // namespace Platform

namespace Platform::Win32 {

// The handle of an open file (INVALID_HANDLE_VALUE when none).
inline HANDLE Handle(const TFile& file) { return TFileAccess::Handle(file); }
// A TFile that owns `handle` (empty for INVALID_HANDLE_VALUE or null).
inline TFile Adopt(HANDLE handle) { return TFileAccess::Adopt(handle); }

// UTF-8 to UTF-16 and back. Invalid UTF-8 becomes U+FFFD.
std::wstring Wide(const std::string& text);
std::string Utf8(const wchar_t* text, std::size_t length);
inline std::string Utf8(const std::wstring& text) { return Utf8(text.data(), text.size()); }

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

// The folder part of a path as Paths::FolderPartOf gives it, but a drive's
// root stays "C:/" (a bare "C:" names the drive's current folder).
std::string FolderPartOf(const std::string& path);

// The Program Files folder ("/"-ending program form); empty when Windows
// names none.
std::string ProgramFilesFolder();

// The path helpers that both systems share.
using Paths::NamePartOf;
using Paths::WithSlash;

}  // namespace Platform::Win32
