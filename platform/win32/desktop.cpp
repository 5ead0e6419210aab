// The shell's programs: Notepad as the editor, the registered EPUB reader,
// and the shell's "open" on a book, a folder or an address.
#include "platform/desktop.h"

#include "platform/shared/file_uri.h"
#include "platform/win32/internal.h"
#include "platform/win32/shell_path.h"

#include <shellapi.h>
#include <shlwapi.h>

namespace Platform {

namespace {

const wchar_t* const EpubExtension = L".epub";

// True when two system paths name the same file as Windows compares names.
bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The executable registered to open EPUB books; empty when none is. Without
// ASSOCF_INIT_IGNOREUNKNOWN Windows would answer with its "Open with" box.
std::wstring RegisteredReader()
{
    DWORD length = 0;
    if (AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, EpubExtension, nullptr, nullptr, &length) !=
            S_FALSE ||
        length == 0)
        return {};
    std::wstring reader(length, L'\0');
    if (AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, EpubExtension, nullptr, reader.data(),
                          &length) != S_OK)
        return {};
    reader.resize(wcslen(reader.c_str()));  // without the closing zero
    return reader;
}

// Asks the shell to "open" `target` (a path or an address); true when a
// program started. `extension`, when given, picks the program registered for
// that extension.
bool ShellOpen(const std::wstring& target, const wchar_t* extension)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No box of the shell's own: a failure is ours to tell. Not asynchronous:
    // the answer says whether the program started.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC | (extension ? SEE_MASK_CLASSNAME : 0);
    info.lpVerb = L"open";
    info.lpFile = target.c_str();
    info.lpClass = extension;
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) && reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
}

// True for "C:/..." and "//server/share/...", the paths that stand alone.
bool IsAbsolute(const std::string& path)
{
    const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && path[2] == '/';
    return drive || path.rfind("//", 0) == 0;
}

// The local path of a file:// URI ("C:/a b", "//server/share/a"); false for
// any other address.
bool LocalPathOf(const std::string& uri, std::string& path)
{
    std::string decoded;
    if (!Uris::PathOfFileUri(uri, decoded))
        return false;
    // "/C:/a" is the drive path "C:/a"; "//server/share/a" stays a share's.
    path = decoded.size() >= 2 && decoded[0] == '/' && IsAbsolute(decoded.substr(1)) ? decoded.substr(1) : decoded;
    return IsAbsolute(path);
}

}  // namespace

std::string DefaultTextEditor()
{
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return "";
    const std::string notepad = Win32::ProgramPath(std::wstring(windows, length)) + "/notepad.exe";
    return StatPath(notepad).isRegular ? notepad : "";
}

std::string EpubReader()
{
    const std::wstring reader = RegisteredReader();
    // This tool opens a book for editing, not for reading.
    if (reader.empty() || SamePath(Win32::ShellPath(reader), Win32::ShellPath(ExecutablePath())))
        return "";
    return Win32::ProgramPath(reader);
}

bool StartApplication(const std::string& appId, const std::string& uri)
{
    std::string path;
    return !appId.empty() && LocalPathOf(uri, path) && ShellOpen(Win32::ShellPath(path), EpubExtension);
}

bool OpenWithDefaultApplication(const std::string& uri)
{
    std::string path;
    return ShellOpen(LocalPathOf(uri, path) ? Win32::ShellPath(path) : Win32::Wide(uri), nullptr);
}

TProgramChoice ProgramChoice()
{
    return {"Executable files", "*.exe", Win32::ProgramFilesFolder()};
}

bool IsProgramFile(const std::string& path)
{
    const std::string extension = ".exe";
    return StatPath(path).isRegular && path.size() > extension.size() &&
           SameText(path.substr(path.size() - extension.size()), extension);
}

std::string FileUri(const std::string& path)
{
    return IsAbsolute(path) ? Uris::FileUriOfPath(path) : "";
}

std::string PathOrAddress(const std::string& uri)
{
    std::string path;
    return LocalPathOf(uri, path) ? PathForOutside(path) : uri;
}

}  // namespace Platform
