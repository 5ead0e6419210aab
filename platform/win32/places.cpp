// Where things live: the temporary, documents and settings folders, the
// executable, the owner of a file.
#include "platform/shared/folder_chain.h"
#include "platform/win32/internal.h"
#include "platform/win32/owner.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace Platform {

using Win32::WithSlash;

namespace {

// The value of an environment variable; empty when it is not set.
std::wstring EnvironmentValue(const wchar_t* name)
{
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length < value.size()) {
            value.resize(length);  // 0 when it is not set
            return value;
        }
        value.resize(length);  // the size it needs, with the closing zero
    }
}

// The folder that an environment variable names, made absolute, in program
// form and ending in "/"; empty when the variable is not set or empty.
std::string FolderFromEnvironment(const wchar_t* name)
{
    const std::wstring value = EnvironmentValue(name);
    if (value.empty())
        return "";
    // Either separator is taken; a relative folder counts from the current one.
    return WithSlash(Win32::ProgramPath(Win32::SystemPath(Win32::ProgramPath(value))));
}

// A known folder of the user ("/"-ending program form), created when
// missing when `create`; empty when Windows has none.
std::string KnownFolder(REFKNOWNFOLDERID id, bool create)
{
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, create ? DWORD{KF_FLAG_CREATE} : DWORD{0}, nullptr, &path);
    std::string folder = SUCCEEDED(result) && path ? WithSlash(Win32::ProgramPath(path)) : "";
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::string EnvironmentVariable(const char* name)
{
    return Win32::Utf8(EnvironmentValue(Win32::Wide(name).c_str()));
}

std::string TempFolder()
{
    // GetTempPathW reads TMP, then TEMP, then USERPROFILE, then gives the
    // Windows folder; the path ends in "\".
    std::wstring path(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD length = GetTempPathW(static_cast<DWORD>(path.size()), path.data());
        if (length == 0)
            return "";
        if (length < path.size()) {
            path.resize(length);
            return WithSlash(Win32::ProgramPath(path));
        }
        path.resize(length);
    }
}

std::string DocumentsFolder()
{
    // QUORL_EPUB_DOCUMENTS, when set, names the documents folder instead of
    // the user's known folder: Wine links Documents to the home folder, so
    // tests (and anyone who keeps books elsewhere) give the folder here.
    std::string folder = FolderFromEnvironment(L"QUORL_EPUB_DOCUMENTS");
    if (folder.empty())
        folder = KnownFolder(FOLDERID_Documents, true);
    if (folder.empty() || !Folders::MakeFolderChain(folder, TFolderAccess::Default))
        return "";
    return folder;
}

std::string SettingsFolder()
{
    // QUORL_EPUB_CONFIG, when set, stands for the user's application data
    // folder (%APPDATA%), as XDG_CONFIG_HOME does on Linux.
    std::string base = FolderFromEnvironment(L"QUORL_EPUB_CONFIG");
    if (base.empty())
        base = KnownFolder(FOLDERID_RoamingAppData, false);
    return base.empty() ? "" : base + "quorl_epub/";
}

std::string StateFolder()
{
    // QUORL_EPUB_STATE, when set, stands for the user's local application
    // data folder (%LOCALAPPDATA%), as XDG_STATE_HOME does on Linux.
    std::string base = FolderFromEnvironment(L"QUORL_EPUB_STATE");
    if (base.empty())
        base = KnownFolder(FOLDERID_LocalAppData, false);
    return base.empty() ? "" : base + "quorl_epub/";
}

std::string ExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return "";
        if (length < path.size()) {
            path.resize(length);
            return Win32::ProgramPath(path);
        }
        path.resize(path.size() * 2);  // cut short: try a larger buffer
    }
}

std::string ExecutableFolder()
{
    const std::string executable = ExecutablePath();
    return executable.empty() ? "" : Win32::FolderPartOf(executable);
}

bool IsOwnFile(const std::string& path)
{
    const TFile entry =
        Win32::Adopt(CreateFileW(Win32::SystemPath(path).c_str(), READ_CONTROL,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return entry.IsOpen() && Win32::IsOwnedByUser(Win32::Handle(entry));
}

bool IsOwnPrivateFolder(const std::string& path)
{
    // A work folder's access list is the user's own (MakeHeldFolder); its
    // owner is what can be told apart here.
    const TFileStamp entry = StatEntry(path);
    return entry.isFolder && IsOwnFile(path);
}

}  // namespace Platform

std::string Platform::Win32::ProgramFilesFolder()
{
    return KnownFolder(FOLDERID_ProgramFiles, false);
}
