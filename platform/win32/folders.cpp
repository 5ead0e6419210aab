// Folder listing and creation; open folders and the walks down from them.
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

// The bytes of directory records that one call of the listing takes.
constexpr std::size_t kListingBuffer = 64 * 1024;

// What a link that the listing found leads to, opened through it by its
// name in the open folder `folder`; found false when that fails.
TFileStamp StampThroughLink(HANDLE folder, const std::wstring& name)
{
    const TFile target = Win32::OpenRelative(folder, name, FILE_READ_ATTRIBUTES, Win32::kShareAll, 0);
    return target.IsOpen() ? StatOpenFile(target) : TFileStamp();
}

// The entry of one directory record of the folder `folder`, added unless it
// is "." or "..".
void AddRecord(HANDLE folder, const FILE_ID_BOTH_DIR_INFO& record, bool stamped, std::vector<TFolderEntry>& entries)
{
    const std::wstring name(record.FileName, record.FileNameLength / sizeof(wchar_t));
    if (name == L"." || name == L"..")
        return;
    TFolderEntry item;
    item.name = Win32::Utf8(name);
    // A reparse point's record carries its tag in place of the size of its
    // extended attributes.
    const bool link = Win32::IsNameSurrogate(record.FileAttributes, record.EaSize);
    item.isFolder = !link && (record.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (stamped && !item.isFolder) {
        const FILETIME lastWrite{record.LastWriteTime.LowPart, static_cast<DWORD>(record.LastWriteTime.HighPart)};
        item.stamp = link ? StampThroughLink(folder, name)
                          : Win32::StampOf(record.FileAttributes, lastWrite,
                                           static_cast<std::uint64_t>(record.EndOfFile.QuadPart));
    }
    entries.push_back(std::move(item));
}

// Opens the folder `name` of the open folder `folder` as itself: empty, the
// error set, when it is no folder or a link (a name surrogate).
TFile OpenFolderEntry(HANDLE folder, const std::string& name, DWORD share)
{
    if (!Win32::IsOnePart(name))
        return {};
    TFile entry =
        Win32::OpenRelative(folder, Win32::Wide(name), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE,
                            share, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT);
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!entry.IsOpen() || !GetFileInformationByHandleEx(Win32::Handle(entry), FileAttributeTagInfo, &tag, sizeof tag))
        return {};
    if (Win32::IsNameSurrogate(tag.FileAttributes, tag.ReparseTag)) {
        SetLastError(ErrorOf(TErrorKind::NotAFolder).code);
        return {};
    }
    return entry;
}

}  // namespace

namespace Win32 {

bool ListFolder(HANDLE folder, bool stamped, std::vector<TFolderEntry>& entries)
{
    std::vector<std::uint64_t> buffer(kListingBuffer / sizeof(std::uint64_t));  // records are 8-byte aligned
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, kind, buffer.data(), kListingBuffer)) {
        kind = FileIdBothDirectoryInfo;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        for (std::size_t at = 0;;) {
            const auto& record = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + at);
            AddRecord(folder, record, stamped, entries);
            if (record.NextEntryOffset == 0)
                break;
            at += record.NextEntryOffset;
        }
    }
    return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace Win32

bool ReadFolder(const TFolder& folder, std::vector<TFolderEntry>& entries, bool stamped)
{
    return Win32::ListFolder(Win32::Handle(folder), stamped, entries);
}

TFolder OpenFolder(const std::string& path)
{
    TFile folder =
        Win32::Adopt(CreateFileW(Win32::SystemPath(Win32::WithoutSlash(path)).c_str(),
                                 FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE | SYNCHRONIZE,
                                 Win32::kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.IsOpen())
        return {};
    if (!StatOpenFile(folder).isFolder) {
        SetLastError(ErrorOf(TErrorKind::NotAFolder).code);
        return {};
    }
    return TFileAccess::Folder(std::move(folder));
}

TFolder OpenSubfolder(const TFolder& folder, const std::string& name)
{
    // Shared wholly: a walk that packs or lists stops no editor.
    return TFileAccess::Folder(OpenFolderEntry(Win32::Handle(folder), name, Win32::kShareAll));
}

TFile OpenForReadingBelow(const TFolder& folder, const std::string& relative, TFileStamp& stamp)
{
    TFolder below;  // the folder reached so far, when it is not `folder`
    std::size_t start = 0;
    for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', start)) {
        below = OpenSubfolder(below.IsOpen() ? below : folder, relative.substr(start, slash - start));
        if (!below.IsOpen())
            return {};
        start = slash + 1;
    }
    const std::string name = relative.substr(start);
    if (!Win32::IsOnePart(name))
        return {};
    // The file itself through a link, as OpenForReading opens a source.
    TFile file = Win32::OpenRelative(Win32::Handle(below.IsOpen() ? below : folder), Win32::Wide(name),
                                     FILE_GENERIC_READ, Win32::kShareAll, FILE_NON_DIRECTORY_FILE);
    return file.IsOpen() ? Win32::KeepRegular(std::move(file), stamp) : TFile();
}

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
