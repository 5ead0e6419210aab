// Wiping: overwrite regular files with zero bytes, flush, then delete.
//
// Every entry is reached through the descriptor of its folder with O_NOFOLLOW,
// and its type is taken from a descriptor, so a symbolic link is never
// followed, and a name swapped meanwhile cannot redirect a write. Only regular
// files are opened for writing, without blocking. The wipe stays on the file
// system of the folder it starts from: whatever is mounted inside is left.
#include "platform/posix/internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr std::size_t kWipePiece = 65536;

enum class TKind {
    Missing,
    Link,
    Folder,
    Regular,
    Other,
    Mounted  // on another file system, or mounted over its name: never touched
};

using TFileId = std::pair<dev_t, ino_t>;

struct TProbe {
    TKind kind = TKind::Missing;
    TFileId id;
    mode_t mode = 0;
    uid_t owner = 0;
    nlink_t links = 0;
};

// The device of an open folder; 0 when fstat fails.
dev_t DeviceOf(int folderFd)
{
    struct stat st;
    return fstat(folderFd, &st) == 0 ? st.st_dev : 0;
}

// Whether an entry is the root of a mount, as statx tells where the kernel
// knows it.
enum class TMountRoot { Yes, No, Unknown };

TMountRoot MountRootOf(int entryFd)
{
    struct statx st;
    if (statx(entryFd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) != 0 ||
        (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0)
        return TMountRoot::Unknown;
    return (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0 ? TMountRoot::Yes : TMountRoot::No;
}

// True when the entry (`st`, open as `entryFd`) lies on another file system
// than its folder's, or is mounted over its name, even from the same file
// system (a bind mount). A folder on another device is another file system.
// A file on another device is mounted over its name, except on an overlay of
// several file systems, which gives its files the device of their layer:
// where the kernel tells mount roots, that decides for files.
bool IsMounted(int entryFd, const struct stat& st, dev_t folderDevice)
{
    const TMountRoot root = MountRootOf(entryFd);
    if (root == TMountRoot::Yes)
        return true;
    return st.st_dev != folderDevice && (S_ISDIR(st.st_mode) || root == TMountRoot::Unknown);
}

// What the name in the folder is, looked at through an O_PATH descriptor of
// the entry itself: nothing is opened for reading or writing, no link
// followed. `folderDevice` is the device of the folder's own file system.
TProbe Probe(int folderFd, const std::string& name, dev_t folderDevice)
{
    TProbe probe;
    TFile entry = Posix::Adopt(openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!entry.IsOpen() || fstat(Posix::Fd(entry), &st) != 0)
        return probe;
    probe.id = {st.st_dev, st.st_ino};
    probe.mode = st.st_mode;
    probe.owner = st.st_uid;
    probe.links = st.st_nlink;
    if (S_ISLNK(st.st_mode))
        probe.kind = TKind::Link;
    else if (IsMounted(Posix::Fd(entry), st, folderDevice))
        probe.kind = TKind::Mounted;
    else if (S_ISDIR(st.st_mode))
        probe.kind = TKind::Folder;
    else if (S_ISREG(st.st_mode))
        probe.kind = TKind::Regular;
    else
        probe.kind = TKind::Other;
    return probe;
}

// A lease break signals its holder with SIGIO, whose default action ends the
// process: ignore it, once, before the first lease.
void IgnoreLeaseBreaks()
{
    static const bool ignored = [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGIO, &action, nullptr) == 0;
    }();
    (void)ignored;
}

// Writes `size` zero bytes from the start, in pieces of kWipePiece. A failed
// write ends the overwrite; wiping reports nothing.
void ZeroFill(int fd, std::int64_t size)
{
    static const std::uint8_t zeros[kWipePiece] = {};
    std::int64_t offset = 0;
    while (offset < size) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(size - offset, kWipePiece));
        const ssize_t n = pwrite(fd, zeros, piece, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        offset += n;
    }
}

enum class TStep {
    Overwritten,  // zeros written, not yet flushed: delete after the flush
    DeleteOnly,   // nothing to overwrite here: delete
    Leave         // must stay: held open elsewhere, read-only, or gone strange
};

// Lets the owner read and write the regular file `name` (the one `probe`
// saw), as the overwrite opens it, through an O_PATH descriptor of the entry
// itself: never through a link, never another file swapped in under the
// name. False when it cannot.
bool LetOwnerWrite(int folderFd, const std::string& name, const TProbe& probe)
{
    const TFile entry = Posix::Adopt(openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!entry.IsOpen() || fstat(Posix::Fd(entry), &st) != 0 || !S_ISREG(st.st_mode) ||
        TFileId(st.st_dev, st.st_ino) != probe.id)
        return false;
    // fchmod refuses O_PATH descriptors; the descriptor's /proc name reaches the same file.
    const std::string self = "/proc/self/fd/" + std::to_string(Posix::Fd(entry));
    return chmod(self.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0;
}

// Overwrites the regular file `name` (the one `probe` saw) with zeros, and
// leaves it open in `file` for a flush.
TStep Overwrite(int folderFd, const std::string& name, const TProbe& probe, TReadOnlyFiles readOnly, TFile& file)
{
    if ((probe.mode & S_IWUSR) == 0) {
        // Read-only, even for root: it stays, unless `readOnly` says to wipe
        // the user's own. Then a file whose content other names share is only
        // deleted (its mode is theirs too); another is made writable first.
        if (readOnly == TReadOnlyFiles::Stay || probe.owner != geteuid())
            return TStep::Leave;
        if (probe.links > 1)
            return TStep::DeleteOnly;
        if (!LetOwnerWrite(folderFd, name, probe))
            return TStep::Leave;
    }
    file = Posix::Adopt(openat(folderFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!file.IsOpen() || fstat(Posix::Fd(file), &st) != 0 || !S_ISREG(st.st_mode) ||
        TFileId(st.st_dev, st.st_ino) != probe.id || (st.st_mode & S_IWUSR) == 0)
        return TStep::Leave;
    // Another name keeps this content alive: zeroing it would destroy that file.
    if (st.st_nlink > 1)
        return TStep::DeleteOnly;
    // The write lease is refused while any other descriptor of the file is
    // open, in this or another process: a reader still using it keeps it.
    IgnoreLeaseBreaks();
    const bool leased = fcntl(Posix::Fd(file), F_SETLEASE, F_WRLCK) == 0;
    if (!leased && errno != EINVAL)  // EINVAL: no leases on this file system
        return TStep::Leave;
    posix_fadvise(Posix::Fd(file), 0, 0, POSIX_FADV_SEQUENTIAL);
    ZeroFill(Posix::Fd(file), st.st_size);
    if (leased)
        fcntl(Posix::Fd(file), F_SETLEASE, F_UNLCK);
    return TStep::Overwritten;
}

// The names in a folder but "." and "..".
std::vector<std::string> NamesIn(int folderFd)
{
    std::vector<std::string> names;
    const int fd = dup(folderFd);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return names;
    }
    rewinddir(dir);  // the duplicate shares the position of an earlier listing
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

TFile OpenSubfolder(int folderFd, const std::string& name)
{
    return Posix::Adopt(openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool IsFolder(const TFile& folder, const TFileId& id)
{
    struct stat st;
    return folder.IsOpen() && fstat(Posix::Fd(folder), &st) == 0 && TFileId(st.st_dev, st.st_ino) == id;
}

// Walks the tree below `root` depth first: onEntry(folderFd, name, probe) for
// every entry that is no folder, onFolderDone(parentFd, name) once a folder's
// entries are done. Only one folder is open at a time, so no depth runs out
// of descriptors: the walk goes down by name (never through a link) and back
// up by "..", which must be the folder it came from, or the walk stops there.
// What is mounted inside the tree is passed over: neither entered nor given
// to onEntry.
template <typename TOnEntry, typename TOnFolderDone>
void WalkTree(int root, TOnEntry onEntry, TOnFolderDone onFolderDone)
{
    struct TLevel {
        TFileId id;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    TFile folder = OpenSubfolder(root, ".");
    struct stat st;
    if (!folder.IsOpen() || fstat(Posix::Fd(folder), &st) != 0)
        return;
    const dev_t device = st.st_dev;
    std::vector<TLevel> levels;
    levels.push_back({{st.st_dev, st.st_ino}, NamesIn(Posix::Fd(folder))});
    while (!levels.empty()) {
        TLevel& level = levels.back();
        if (level.next == level.names.size()) {
            levels.pop_back();
            if (levels.empty())
                return;
            TFile parent = OpenSubfolder(Posix::Fd(folder), "..");
            if (!IsFolder(parent, levels.back().id))
                return;  // moved meanwhile: stop rather than go astray
            folder = std::move(parent);
            onFolderDone(Posix::Fd(folder), levels.back().names[levels.back().next - 1]);
            continue;
        }
        const std::string& name = level.names[level.next++];
        const TProbe probe = Probe(Posix::Fd(folder), name, device);
        if (probe.kind == TKind::Mounted)
            continue;
        if (probe.kind != TKind::Folder) {
            onEntry(Posix::Fd(folder), name, probe);
            continue;
        }
        TFile sub = OpenSubfolder(Posix::Fd(folder), name);
        if (IsFolder(sub, probe.id)) {
            std::vector<std::string> names = NamesIn(Posix::Fd(sub));
            folder = std::move(sub);
            levels.push_back({probe.id, std::move(names)});
        }
    }
}

// First pass of WipeTree: overwrites every regular file below the folder and
// notes the files that may be deleted.
void OverwriteTree(int root, std::set<TFileId>& deletable)
{
    WalkTree(
        root,
        [&](int folderFd, const std::string& name, const TProbe& probe) {
            TFile file;
            if (probe.kind == TKind::Regular &&
                Overwrite(folderFd, name, probe, TReadOnlyFiles::Wipe, file) != TStep::Leave)
                deletable.insert(probe.id);
        },
        [](int, const std::string&) {});
}

// Second pass of WipeTree: deletes the noted files, links and other entries
// that are no regular files, then the folders, deepest first. `flushEach`:
// the one flush failed, so each file is flushed before its name goes.
void DeleteTree(int root, const std::set<TFileId>& deletable, bool flushEach)
{
    WalkTree(
        root,
        [&](int folderFd, const std::string& name, const TProbe& probe) {
            if (probe.kind == TKind::Missing || (probe.kind == TKind::Regular && deletable.count(probe.id) == 0))
                return;
            if (probe.kind == TKind::Regular && flushEach) {
                const TFile file =
                    Posix::Adopt(openat(folderFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
                if (file.IsOpen())
                    fdatasync(Posix::Fd(file));
            }
            unlinkat(folderFd, name.c_str(), 0);
        },
        [](int parentFd, const std::string& name) {
            unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);  // fails while something stays
        });
}

// The folder that holds `path`, opened, and the path's last part.
struct TPlace {
    TFile folder;
    std::string name;
};

TPlace PlaceOf(const std::string& path)
{
    TPlace place;
    place.name = Posix::NamePartOf(path);
    if (!place.name.empty() && place.name != "." && place.name != "..")
        place.folder = Posix::Adopt(open(Posix::FolderPartOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return place;
}

}  // namespace

void WipeFileAt(const std::string& path, TReadOnlyFiles readOnly)
{
    const TPlace place = PlaceOf(path);
    if (!place.folder.IsOpen())
        return;
    const TProbe probe = Probe(Posix::Fd(place.folder), place.name, DeviceOf(Posix::Fd(place.folder)));
    if (probe.kind == TKind::Regular) {
        TFile file;
        const TStep step = Overwrite(Posix::Fd(place.folder), place.name, probe, readOnly, file);
        if (step == TStep::Leave)
            return;
        if (step == TStep::Overwritten)
            fdatasync(Posix::Fd(file));
    } else if (probe.kind != TKind::Link) {
        return;
    }
    unlinkat(Posix::Fd(place.folder), place.name.c_str(), 0);
}

namespace {

// Wipes everything below the open folder `root` as WipeTree says; the folder
// itself stays.
void WipeBelow(int root)
{
    std::set<TFileId> deletable;
    OverwriteTree(root, deletable);
    // One flush for the whole file system; where that fails, one per file.
    const bool flushed = syncfs(root) == 0;
    DeleteTree(root, deletable, !flushed);
}

// Removes the tree at `folder` (a link there as a link): `clear` empties the
// open folder (its descriptor given), which is then removed itself.
template <typename TClear> void RemoveTreeAt(const std::string& folder, TClear clear)
{
    const TPlace place = PlaceOf(folder);
    if (!place.folder.IsOpen())
        return;
    const int parent = Posix::Fd(place.folder);
    const TProbe probe = Probe(parent, place.name, DeviceOf(parent));
    if (probe.kind == TKind::Link) {
        unlinkat(parent, place.name.c_str(), 0);
        return;
    }
    if (probe.kind != TKind::Folder)
        return;
    const TFile root = OpenSubfolder(parent, place.name);
    if (!IsFolder(root, probe.id))
        return;
    clear(Posix::Fd(root));
    unlinkat(parent, place.name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void WipeTree(const std::string& folder)
{
    RemoveTreeAt(folder, WipeBelow);
}

void WipeHeldFolder(THeldFolder& folder)
{
    if (folder.IsOpen()) {
        WipeBelow(Posix::Fd(folder.Folder()));
        Posix::RemoveHeldFolderItself(folder);
    }
    folder = THeldFolder();
}

// WipeTree's walk, with every entry deleted as it stands.
void RemoveTree(const std::string& folder)
{
    RemoveTreeAt(folder, [](int root) {
        WalkTree(
            root,
            [](int folderFd, const std::string& name, const TProbe& entry) {
                if (entry.kind != TKind::Missing)
                    unlinkat(folderFd, name.c_str(), 0);
            },
            [](int parentFd, const std::string& name) { unlinkat(parentFd, name.c_str(), AT_REMOVEDIR); });
    });
}

}  // namespace Platform
