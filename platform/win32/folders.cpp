// Folder listing and creation.
#include "platform/win32/internal.h"

namespace Platform {

namespace {

// True for a link: a reparse point whose tag stands for another name
// (symbolic links, junctions, mount points). Other reparse points (cloud
// files, deduplicated files) are the files and folders they look like.
bool IsLink(const WIN32_FIND_DATAW& data)
{
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(data.dwReserved0);
}

std::uint64_t SizeOf(const WIN32_FIND_DATAW& data)
{
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

bool ReadEntries(const std::string& folder, bool stamped, std::vector<TFolderEntry>& entries)
{
    const std::string prefix = Win32::WithSlash(folder);
    std::wstring pattern = Win32::SystemPath(prefix);
    if (pattern.empty() || pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        // Only the root of an empty drive has no "." to find.
        return GetLastError() == ERROR_FILE_NOT_FOUND && StatPath(folder).isFolder;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        TFolderEntry item;
        item.name = Win32::Utf8(name);
        const bool link = IsLink(data);
        item.isFolder = !link && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (stamped && !item.isFolder) {
            // A link's stamp is what it leads to, as for a symbolic link on Linux.
            item.stamp = link ? StatPath(prefix + item.name)
                              : Win32::StampOf(data.dwFileAttributes, data.ftLastWriteTime, SizeOf(data));
        }
        entries.push_back(std::move(item));
    } while (FindNextFileW(find, &data));
    const DWORD error = GetLastError();
    FindClose(find);
    SetLastError(error);
    return error == ERROR_NO_MORE_FILES;
}

}  // namespace

bool ReadFolder(const std::string& folder, std::vector<TFolderEntry>& entries)
{
    return ReadEntries(folder, false, entries);
}

bool ReadFolderStamped(const std::string& folder, std::vector<TFolderEntry>& entries)
{
    return ReadEntries(folder, true, entries);
}

bool MakeFolder(const std::string& path, TFolderAccess)
{
    // OwnerOnly keeps the access list that the new folder inherits. The tool
    // makes such folders in the user's own profile (Documents, AppData),
    // whose lists already admit only the user, the system and the
    // administrators; a list of our own would shut out backup and search
    // tools there for nothing.
    return CreateDirectoryW(Win32::SystemPath(path).c_str(), nullptr) != 0;
}

}  // namespace Platform
