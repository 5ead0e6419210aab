// Wiping: overwrite regular files with zero bytes, flush, then delete.
//
// Every entry is reached by its name relative to the open handle of its
// folder (NtCreateFile), never by a path, and first looked at as itself
// (FILE_OPEN_REPARSE_POINT), so a link (a name-surrogate reparse point:
// symbolic link, junction, mount point) is never followed: it is removed as a
// link. A file is overwritten and deleted through one handle that was checked
// to be the file looked at, so a name swapped meanwhile cannot redirect a
// write or a delete. The file is opened without sharing: a file that another
// program holds open fails the open and stays, as does its folder. Each file
// is flushed before its name goes: Windows lets only administrators flush a
// whole volume at once. The wipe stays on the volume of the folder it starts
// from.
//
// The folders on the way down are held open without delete sharing while the
// walk is inside them, so that none can be renamed or swapped for a link
// under it; each is removed once empty, through a handle opened for that by
// its name in the folder above and checked to be the same folder.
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

using Win32::kShareAll;
using Win32::TFileId;

// An entry where the walk stands: the open folder it is in and its name there.
struct TPlace {
    HANDLE folder;
    std::wstring name;
};

struct TProbe {
    TKind kind = TKind::Missing;
    TFileId id;
    DWORD attributes = 0;
    DWORD links = 0;
};

HANDLE Handle(const TFile& file)
{
    return Win32::Handle(file);
}

// Opens the entry at `place`; `options` as NtCreateFile takes them.
TFile OpenAt(const TPlace& place, ACCESS_MASK access, ULONG share, ULONG options)
{
    return Win32::OpenRelative(place.folder, place.name, access, share, options);
}

// What opens the entry itself, never what a link points to, a folder too.
constexpr ULONG kAsItself = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT;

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
           Win32::IsNameSurrogate(attributes, tag.ReparseTag);
}

// What the entry at `place` is itself. With `volume`, an entry elsewhere is
// OtherVolume.
TProbe Probe(const TPlace& place, const DWORD* volume)
{
    TProbe probe;
    const TFile entry = OpenAt(place, FILE_READ_ATTRIBUTES, kShareAll, kAsItself);
    BY_HANDLE_FILE_INFORMATION info;
    if (!InfoOf(entry, info))
        return probe;
    probe.id = Win32::IdOf(info);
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

// Deletes the open file, link or empty folder, read-only or not, through its
// handle (opened with DELETE access): the name goes at once where the file
// system can do that, else when the handle closes. A folder that is not
// empty stays.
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

// Removes the link that `probe` saw at `place`, as a link.
void RemoveLink(const TPlace& place, const TProbe& probe)
{
    const TFile link = OpenAt(place, DELETE | FILE_READ_ATTRIBUTES, kShareAll, kAsItself);
    BY_HANDLE_FILE_INFORMATION info;
    if (InfoOf(link, info) && Win32::IdOf(info) == probe.id && IsLink(link, info.dwFileAttributes))
        DeleteThrough(link);
}

// Removes the folder `id` at `place` once it is empty; anything else that
// has its name now stays.
void RemoveFolder(const TPlace& place, const TFileId& id)
{
    const TFile folder = OpenAt(place, DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_DIRECTORY_FILE | kAsItself);
    BY_HANDLE_FILE_INFORMATION info;
    if (InfoOf(folder, info) && Win32::IdOf(info) == id && !IsLink(folder, info.dwFileAttributes))
        DeleteThrough(folder);
}

// The options that open the regular file `probe` saw: as itself when it is
// no reparse point, so that a link swapped in is opened as a link and fails
// the identity check; through its reparse point's filter (cloud files,
// deduplication) when it is one, as the data lives there.
ULONG FileOptionsFor(const TProbe& probe)
{
    return (probe.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? 0 : FILE_OPEN_REPARSE_POINT;
}

// Opens the regular file that `probe` saw at `place` and keeps it when it is
// still that file.
TFile OpenSameFile(const TPlace& place, const TProbe& probe, ACCESS_MASK access)
{
    TFile file = OpenAt(place, access, kShareAll, FileOptionsFor(probe));
    BY_HANDLE_FILE_INFORMATION info;
    return InfoOf(file, info) && Win32::IdOf(info) == probe.id ? std::move(file) : TFile();
}

// True when the read-only file at `place` belongs to the user, the read-only
// attribute is cleared through a handle of the same file.
bool LetOwnerWrite(const TPlace& place, const TProbe& probe)
{
    const TFile file = OpenSameFile(place, probe, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL);
    if (!file.IsOpen() || !Win32::IsOwnedByUser(Handle(file)))
        return false;
    FILE_BASIC_INFO basic{};  // zero times: left as they are
    basic.FileAttributes = probe.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(Handle(file), FileBasicInfo, &basic, sizeof basic);
}

// Opens the file for the overwrite and the delete, with no sharing: fails
// while another program holds it open. A sharing violation is tried again
// for a short while.
TFile OpenExclusive(const TPlace& place, const TProbe& probe)
{
    for (int attempt = 1;; ++attempt) {
        TFile file = OpenAt(place, FILE_GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0,
                            FileOptionsFor(probe) | FILE_SEQUENTIAL_ONLY);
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

// Wipes the regular file that `probe` saw at `place`: zeros, flushed, then
// deleted; a file with other hard links only deleted, as zeros would reach
// the other names' content. Leaves a file that another program holds open,
// and a read-only one unless `readOnly` says to wipe the user's own.
void WipeRegular(const TPlace& place, const TProbe& probe, TReadOnlyFiles readOnly)
{
    if ((probe.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        if (readOnly == TReadOnlyFiles::Stay)
            return;
        if (probe.links > 1) {
            // Its attribute is the other names' too: deleted as it stands.
            const TFile file = OpenSameFile(place, probe, DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL);
            if (file.IsOpen() && Win32::IsOwnedByUser(Handle(file)))
                DeleteThrough(file);
            return;
        }
        if (!LetOwnerWrite(place, probe))
            return;
    }
    const TFile file = OpenExclusive(place, probe);
    BY_HANDLE_FILE_INFORMATION info;
    if (!InfoOf(file, info) || !(Win32::IdOf(info) == probe.id) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    if (info.nNumberOfLinks == 1) {
        ZeroFill(file, (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
        FlushFileBuffers(Handle(file));
    }
    DeleteThrough(file);
}

// Opens the folder that `probe` saw at `place` for the walk, without delete
// sharing, so that it cannot be renamed, removed or swapped for a link while
// held. Empty when it is no longer that folder.
TFile HoldFolder(const TPlace& place, const TProbe& probe)
{
    TFile folder = OpenAt(place, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_DIRECTORY_FILE | kAsItself);
    BY_HANDLE_FILE_INFORMATION info;
    if (!InfoOf(folder, info) || !(Win32::IdOf(info) == probe.id) || IsLink(folder, info.dwFileAttributes))
        return TFile();
    return folder;
}

// Deletes the regular file that `probe` saw at `place`, as it stands: held
// open elsewhere (with delete sharing) or read-only.
void DeleteRegular(const TPlace& place, const TProbe& probe)
{
    const TFile file = OpenSameFile(place, probe, DELETE | FILE_READ_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION info;
    if (InfoOf(file, info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        DeleteThrough(file);
}

// What becomes of the regular files of a tree.
enum class TFilesEnd { Wiped, Deleted };

// Clears what is inside the open folder `root`, depth first: files wiped
// (or only deleted, as `files` says), links removed, folders removed once
// empty, deepest first; whatever lies on another volume than `volume` left.
// An explicit stack rather than recursion: the depth has no limit.
void WipeBelow(HANDLE root, DWORD volume, TFilesEnd files)
{
    struct TLevel {
        TFile held;  // empty for the root, which the caller holds
        HANDLE folder;
        TFileId id;
        std::wstring name;  // in the folder above
        std::vector<TFolderEntry> entries;
        std::size_t next = 0;
    };
    std::vector<TLevel> levels;
    const auto enter = [&](TFile held, HANDLE folder, const TFileId& id, std::wstring name) {
        TLevel level{std::move(held), folder, id, std::move(name), {}, 0};
        if (Win32::ListFolder(folder, false, level.entries))
            levels.push_back(std::move(level));
    };
    enter(TFile(), root, {}, {});
    while (!levels.empty()) {
        TLevel& level = levels.back();
        if (level.next == level.entries.size()) {
            const TFileId id = level.id;
            const std::wstring name = std::move(level.name);
            levels.pop_back();  // lets go of the folder
            if (!levels.empty())
                RemoveFolder({levels.back().folder, name}, id);
            continue;
        }
        const TPlace place{level.folder, Win32::Wide(level.entries[level.next++].name)};
        const TProbe entry = Probe(place, &volume);
        switch (entry.kind) {
        case TKind::Link: RemoveLink(place, entry); break;
        case TKind::Regular:
            if (files == TFilesEnd::Wiped)
                WipeRegular(place, entry, TReadOnlyFiles::Wipe);
            else
                DeleteRegular(place, entry);
            break;
        case TKind::Folder: {
            TFile held = HoldFolder(place, entry);
            if (held.IsOpen()) {
                const HANDLE folder = Handle(held);
                enter(std::move(held), folder, entry.id, place.name);
            }
            break;
        }
        case TKind::Missing:
        case TKind::OtherVolume: break;
        }
    }
}

}  // namespace

void WipeFileAt(const std::string& path, TReadOnlyFiles readOnly)
{
    const std::string name = Win32::NamePartOf(path);
    const TFolder folder = OpenFolder(Win32::FolderPartOf(Win32::WithoutSlash(path)));
    TFileId folderId;
    if (name.empty() || !folder.IsOpen() || !Win32::IdOf(Win32::Handle(folder), folderId))
        return;
    const TPlace place{Win32::Handle(folder), Win32::Wide(name)};
    const TProbe probe = Probe(place, &folderId.volume);
    if (probe.kind == TKind::Link)
        RemoveLink(place, probe);
    else if (probe.kind == TKind::Regular)
        WipeRegular(place, probe, readOnly);
}

namespace {

// WipeTree and RemoveTree: the tree's files end as `files` says.
void ClearTree(const std::string& folder, TFilesEnd files)
{
    const std::string root = Win32::WithoutSlash(folder);
    const std::string name = Win32::NamePartOf(root);
    const TFolder parent = OpenFolder(Win32::FolderPartOf(root));
    if (name.empty() || !parent.IsOpen())
        return;
    const TPlace place{Win32::Handle(parent), Win32::Wide(name)};
    // A folder mounted at the root's name is a link (a mount point): it goes
    // as a link, and the volume behind it stays whole.
    const TProbe probe = Probe(place, nullptr);
    if (probe.kind == TKind::Link) {
        RemoveLink(place, probe);
        return;
    }
    if (probe.kind != TKind::Folder)
        return;
    TFile held = HoldFolder(place, probe);
    if (!held.IsOpen())
        return;
    WipeBelow(Handle(held), probe.id.volume, files);
    held.Close();
    RemoveFolder(place, probe.id);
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

void WipeHeldFolder(THeldFolder& folder)
{
    TFile& held = TFileAccess::File(TFileAccess::Folder(folder));
    TFolder& parent = TFileAccess::Parent(folder);
    TFileId id;
    if (held.IsOpen() && Win32::IdOf(Handle(held), id)) {
        WipeBelow(Handle(held), id.volume, TFilesEnd::Wiped);
        // The held handle shares no deleting, so the folder's name is still
        // where it was made, in the folder held above; the removal opens it
        // by that name once the handle is let go, and checks it.
        held.Close();
        RemoveFolder({Win32::Handle(parent), Win32::Wide(TFileAccess::Name(folder))}, id);
    }
    held.Close();
    TFileAccess::File(parent).Close();
}

}  // namespace Platform
