// Wiping: overwrite regular files with zero bytes, flush, then delete.
//
// Every entry is first looked at as itself (FILE_FLAG_OPEN_REPARSE_POINT), so
// a link (a name-surrogate reparse point: symbolic link, junction, mount
// point) is never followed: it is removed as a link. A file is overwritten
// and deleted through one handle that was checked to be the file looked at,
// so a name swapped meanwhile cannot redirect a write or a delete. The file
// is opened without sharing: a file that another program holds open fails
// the open and stays, as does its folder. Each file is flushed before its
// name goes: Windows lets only administrators flush a whole volume at once.
// The wipe stays on the volume of the folder it starts from.
//
// The folders on the way down are held open without delete sharing while the
// walk is inside them, so that none can be renamed or swapped for a link
// under it.
#include "platform/win32/internal.h"
#include "platform/win32/owner.h"

#include <algorithm>

namespace Platform {

namespace {

constexpr std::size_t kWipePiece = 65536;
// A sharing violation may be a scanner or an indexer that lets go at once.
constexpr int kOpenTries = 10;
constexpr DWORD kOpenRetryMilliseconds = 50;

enum class TKind {
    Missing,
    Link,
    Folder,
    Regular,
    OtherVolume  // on another volume than the wipe's: never touched
};

// Which file a handle reaches: its volume and its number there.
struct TFileId {
    DWORD volume = 0;
    std::uint64_t index = 0;
    bool operator==(const TFileId& other) const { return volume == other.volume && index == other.index; }
};

struct TProbe {
    TKind kind = TKind::Missing;
    TFileId id;
    DWORD attributes = 0;
    DWORD links = 0;
};

TFileId IdOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

HANDLE Handle(const TFile& file) { return Win32::Handle(file); }

// Opens the entry itself, never what a link points to.
TFile OpenEntry(const std::wstring& path, DWORD access, DWORD share)
{
    return Win32::Adopt(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool InfoOf(const TFile& file, BY_HANDLE_FILE_INFORMATION& info)
{
    return file.IsOpen() && GetFileInformationByHandle(Handle(file), &info);
}

// True when the open entry is a link: a reparse point whose tag stands for
// another name. Other reparse points (cloud files, deduplicated files) are
// the files and folders they look like.
bool IsLink(const TFile& entry, DWORD attributes)
{
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           GetFileInformationByHandleEx(Handle(entry), FileAttributeTagInfo, &tag, sizeof tag) &&
           IsReparseTagNameSurrogate(tag.ReparseTag);
}

// What the path names itself. With `volume`, an entry elsewhere is OtherVolume.
TProbe Probe(const std::wstring& path, const DWORD* volume)
{
    TProbe probe;
    const TFile entry = OpenEntry(path, FILE_READ_ATTRIBUTES, kShareAll);
    BY_HANDLE_FILE_INFORMATION info;
    if (!InfoOf(entry, info))
        return probe;
    probe.id = IdOf(info);
    probe.attributes = info.dwFileAttributes;
    probe.links = info.nNumberOfLinks;
    if (IsLink(entry, info.dwFileAttributes))
        probe.kind = TKind::Link;
    else if (volume && info.dwVolumeSerialNumber != *volume)
        probe.kind = TKind::OtherVolume;
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        probe.kind = TKind::Folder;
    else
        probe.kind = TKind::Regular;
    return probe;
}

// Deletes the open file or link, read-only or not, through its handle
// (opened with DELETE access): the name goes at once where the file system
// can do that, else when the handle closes.
bool DeleteThrough(const TFile& file)
{
    // FileDispositionInfoEx (Windows 10 1809), which the headers give only
    // for a newer target than ours.
    constexpr auto kDispositionEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
    FILE_DISPOSITION_INFO_EX disposition{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                                         FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE};
    if (SetFileInformationByHandle(Handle(file), kDispositionEx, &disposition, sizeof disposition))
        return true;
    // Before Windows 10 1809 only the plain form, which a read-only file refuses.
    FILE_DISPOSITION_INFO plain{TRUE};
    return SetFileInformationByHandle(Handle(file), FileDispositionInfo, &plain, sizeof plain);
}

// Removes the link that `probe` saw at `path`, as a link.
void RemoveLink(const std::wstring& path, const TProbe& probe)
{
    const TFile link = OpenEntry(path, DELETE | FILE_READ_ATTRIBUTES, kShareAll);
    BY_HANDLE_FILE_INFORMATION info;
    if (InfoOf(link, info) && IdOf(info) == probe.id && IsLink(link, info.dwFileAttributes))
        DeleteThrough(link);
}

// The flags that open the regular file `probe` saw: as itself when it is no
// reparse point, so that a link swapped in is opened as a link and fails the
// identity check; through its reparse point's filter (cloud files,
// deduplication) when it is one, as the data lives there.
DWORD FileFlagsFor(const TProbe& probe)
{
    return (probe.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
}

// True when the read-only file at `path` belongs to the user, the read-only
// attribute is cleared through a handle of the same file.
bool LetOwnerWrite(const std::wstring& path, const TProbe& probe)
{
    const TFile file = Win32::Adopt(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL,
                                                kShareAll, nullptr, OPEN_EXISTING, FileFlagsFor(probe), nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!InfoOf(file, info) || !(IdOf(info) == probe.id) || !Win32::IsOwnedByUser(Handle(file)))
        return false;
    FILE_BASIC_INFO basic{};  // zero times: left as they are
    basic.FileAttributes = info.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(Handle(file), FileBasicInfo, &basic, sizeof basic);
}

// Opens the file for the overwrite and the delete, with no sharing: fails
// while another program holds it open. A sharing violation is tried again
// for a short while.
TFile OpenExclusive(const std::wstring& path, const TProbe& probe)
{
    for (int attempt = 1;; ++attempt) {
        TFile file = Win32::Adopt(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                              OPEN_EXISTING, FileFlagsFor(probe) | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (file.IsOpen() || GetLastError() != ERROR_SHARING_VIOLATION || attempt == kOpenTries)
            return file;
        Sleep(kOpenRetryMilliseconds);
    }
}

// Writes zeros over the whole file from its start, in pieces of kWipePiece.
// A failed write ends the overwrite; wiping reports nothing.
void ZeroFill(const TFile& file, std::uint64_t size)
{
    static const std::uint8_t zeros[kWipePiece] = {};
    std::uint64_t done = 0;
    while (done < size) {
        const DWORD piece = static_cast<DWORD>(std::min<std::uint64_t>(size - done, kWipePiece));
        DWORD written = 0;
        if (!WriteFile(Handle(file), zeros, piece, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

// Wipes the regular file that `probe` saw at `path`: zeros, flushed, then
// deleted; a file with other hard links only deleted, as zeros would reach
// the other names' content. Leaves a file that another program holds open,
// and a read-only one unless `readOnly` says to wipe the user's own.
void WipeRegular(const std::wstring& path, const TProbe& probe, TReadOnlyFiles readOnly)
{
    if ((probe.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        if (readOnly == TReadOnlyFiles::Stay)
            return;
        if (probe.links > 1) {
            // Its attribute is the other names' too: deleted as it stands.
            const TFile file = Win32::Adopt(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                                        kShareAll, nullptr, OPEN_EXISTING, FileFlagsFor(probe), nullptr));
            BY_HANDLE_FILE_INFORMATION info;
            if (InfoOf(file, info) && IdOf(info) == probe.id && Win32::IsOwnedByUser(Handle(file)))
                DeleteThrough(file);
            return;
        }
        if (!LetOwnerWrite(path, probe))
            return;
    }
    const TFile file = OpenExclusive(path, probe);
    BY_HANDLE_FILE_INFORMATION info;
    if (!InfoOf(file, info) || !(IdOf(info) == probe.id) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    if (info.nNumberOfLinks == 1) {
        ZeroFill(file, (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
        FlushFileBuffers(Handle(file));
    }
    DeleteThrough(file);
}

// The volume serial of the folder at `path`; false when it cannot be opened.
bool VolumeOf(const std::wstring& path, DWORD& volume)
{
    const TFile folder = OpenEntry(path, FILE_READ_ATTRIBUTES, kShareAll);
    BY_HANDLE_FILE_INFORMATION info;
    if (!InfoOf(folder, info))
        return false;
    volume = info.dwVolumeSerialNumber;
    return true;
}

// Opens the folder that `probe` saw for the walk, without delete sharing, so
// that it cannot be renamed, removed or swapped for a link while held. Empty
// when it is no longer that folder.
TFile HoldFolder(const std::wstring& path, const TProbe& probe)
{
    TFile folder = OpenEntry(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    BY_HANDLE_FILE_INFORMATION info;
    if (!InfoOf(folder, info) || !(IdOf(info) == probe.id) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        IsLink(folder, info.dwFileAttributes))
        return TFile();
    return folder;
}

// Deletes the regular file that `probe` saw at `path`, as it stands: held
// open elsewhere (with delete sharing) or read-only.
void DeleteRegular(const std::wstring& path, const TProbe& probe)
{
    const TFile file = Win32::Adopt(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                                OPEN_EXISTING, FileFlagsFor(probe), nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (InfoOf(file, info) && IdOf(info) == probe.id && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        DeleteThrough(file);
}

// What becomes of the regular files of a tree.
enum class TFilesEnd { Wiped, Deleted };

// Wipes what is inside the folder `root` (program form, ending in "/") that
// `probe` saw, depth first: files wiped (or only deleted, as `files` says),
// links removed, folders removed once empty, deepest first; whatever lies on
// another volume than `volume` left. An explicit stack rather than
// recursion: the depth has no limit.
void WipeInside(const std::string& root, const TProbe& probe, DWORD volume, TFilesEnd files)
{
    struct TLevel {
        std::string path;  // ending in "/"
        TFile held;
        std::vector<TFolderEntry> entries;
        std::size_t next = 0;
    };
    std::vector<TLevel> levels;
    const auto enter = [&](const std::string& path, const TProbe& folderProbe) {
        TLevel level{path, HoldFolder(Win32::SystemPath(path), folderProbe), {}, 0};
        if (level.held.IsOpen() && ReadFolder(path, level.entries))
            levels.push_back(std::move(level));
    };
    enter(root, probe);
    while (!levels.empty()) {
        TLevel& level = levels.back();
        if (level.next == level.entries.size()) {
            const std::wstring folder = Win32::SystemPath(level.path);
            const bool isRoot = levels.size() == 1;
            levels.pop_back();  // lets go of the folder
            if (!isRoot)
                RemoveDirectoryW(folder.c_str());  // fails while something stays
            continue;
        }
        const std::string path = level.path + level.entries[level.next++].name;
        const std::wstring systemPath = Win32::SystemPath(path);
        const TProbe entry = Probe(systemPath, &volume);
        switch (entry.kind) {
        case TKind::Link:
            RemoveLink(systemPath, entry);
            break;
        case TKind::Regular:
            if (files == TFilesEnd::Wiped)
                WipeRegular(systemPath, entry, TReadOnlyFiles::Wipe);
            else
                DeleteRegular(systemPath, entry);
            break;
        case TKind::Folder:
            enter(path + "/", entry);
            break;
        case TKind::Missing:
        case TKind::OtherVolume:
            break;
        }
    }
}

// A path without the trailing "/" of a folder.
std::string WithoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

void WipeFileAt(const std::string& path, TReadOnlyFiles readOnly)
{
    DWORD volume = 0;
    if (!VolumeOf(Win32::SystemPath(Win32::FolderPartOf(path)), volume))
        return;
    const std::wstring systemPath = Win32::SystemPath(WithoutSlash(path));
    const TProbe probe = Probe(systemPath, &volume);
    if (probe.kind == TKind::Link)
        RemoveLink(systemPath, probe);
    else if (probe.kind == TKind::Regular)
        WipeRegular(systemPath, probe, readOnly);
}

namespace {

// WipeTree and RemoveTree: the tree's files end as `files` says.
void ClearTree(const std::string& folder, TFilesEnd files)
{
    const std::string root = WithoutSlash(folder);
    const std::wstring systemPath = Win32::SystemPath(root);
    // A folder mounted at the root's name is a link (a mount point): it goes
    // as a link, and the volume behind it stays whole.
    const TProbe probe = Probe(systemPath, nullptr);
    if (probe.kind == TKind::Link) {
        RemoveLink(systemPath, probe);
        return;
    }
    if (probe.kind != TKind::Folder)
        return;
    WipeInside(root + "/", probe, probe.id.volume, files);
    RemoveDirectoryW(systemPath.c_str());
}

}  // namespace

void WipeTree(const std::string& folder)
{
    ClearTree(folder, TFilesEnd::Wiped);
}

void RemoveTree(const std::string& folder)
{
    ClearTree(folder, TFilesEnd::Deleted);
}

}  // namespace Platform
