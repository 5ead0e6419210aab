// Folder listing and creation, and the folders held open while the tool
// works in them.
#include "platform/posix/internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Reads the entries of the open folder `folderFd` (kept open: the listing
// goes through a duplicate, from the start).
bool ReadEntries(int folderFd, bool stamped, std::vector<TFolderEntry>& entries)
{
    const int fd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    rewinddir(dir);  // the duplicate shares the position of an earlier listing
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        TFolderEntry item;
        item.name = entry->d_name;
        if (entry->d_type == DT_UNKNOWN) {
            // Some file systems give no type: ask without following a link.
            struct stat st;
            item.isFolder = fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        } else {
            item.isFolder = entry->d_type == DT_DIR;
        }
        struct stat st;
        if (stamped && !item.isFolder && fstatat(folderFd, entry->d_name, &st, 0) == 0)
            item.stamp = Posix::StampOf(st);
        entries.push_back(std::move(item));
    }
    closedir(dir);
    return true;
}

// The identity of an open descriptor, or of a name in a folder (through
// links when `follow`); {0, 0} when it cannot be had.
struct TFolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TFolderId& other) const { return device == other.device && inode == other.inode; }
};

TFolderId IdOf(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? TFolderId{st.st_dev, st.st_ino} : TFolderId{};
}

TFolderId IdAt(int folderFd, const std::string& name, int flags)
{
    struct stat st;
    return fstatat(folderFd, name.c_str(), &st, flags) == 0 ? TFolderId{st.st_dev, st.st_ino} : TFolderId{};
}

// Removes the empty folder `name` of `parentFd` when that name is still the
// held folder `id`. True when it was removed.
bool RemoveIfHeld(int parentFd, const std::string& name, const TFolderId& id)
{
    return parentFd >= 0 && !name.empty() && IdAt(parentFd, name, AT_SYMLINK_NOFOLLOW) == id &&
           unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

bool ReadFolder(const std::string& folder, std::vector<TFolderEntry>& entries)
{
    const TFolder open = OpenFolder(folder);
    return open.IsOpen() && ReadFolder(open, entries, false);
}

bool ReadFolderStamped(const std::string& folder, std::vector<TFolderEntry>& entries)
{
    const TFolder open = OpenFolder(folder);
    return open.IsOpen() && ReadFolder(open, entries, true);
}

bool ReadFolder(const TFolder& folder, std::vector<TFolderEntry>& entries, bool stamped)
{
    return ReadEntries(Posix::Fd(folder), stamped, entries);
}

TFolder OpenFolder(const std::string& path)
{
    return TFileAccess::AdoptFolder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TFolder OpenSubfolder(const TFolder& folder, const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        errno = EINVAL;
        return {};
    }
    return TFileAccess::AdoptFolder(
        openat(Posix::Fd(folder), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool MakeFolder(const std::string& path, TFolderAccess access)
{
    const mode_t mode = access == TFolderAccess::OwnerOnly ? S_IRWXU : 0777;
    return mkdir(path.c_str(), mode) == 0;
}

// MakeHeldFolder, and HoldFolder when not `make`.
static THeldFolder HeldFolderIn(const std::string& parent, const std::string& name, bool make)
{
    TFolder parentFolder = TFileAccess::AdoptFolder(open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parentFolder.IsOpen() || (make && mkdirat(Posix::Fd(parentFolder), name.c_str(), S_IRWXU) != 0))
        return {};
    TFolder folder = OpenSubfolder(parentFolder, name);
    if (!folder.IsOpen())
        return {};
    return TFileAccess::Hold(std::move(parentFolder), std::move(folder), Posix::WithSlash(parent) + name + "/", name);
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
    struct stat st;
    const TFolderId held = IdOf(Posix::Fd(folder.Folder()));
    return stat(folder.Path().c_str(), &st) == 0 && TFolderId{st.st_dev, st.st_ino} == held;
}

std::string PresentPath(const THeldFolder& folder)
{
    if (StillAtPath(folder))
        return folder.Path();
    // The kernel keeps the name of every open descriptor up to date across
    // renames; a folder removed meanwhile reads "... (deleted)".
    const std::string link = "/proc/self/fd/" + std::to_string(Posix::Fd(folder.Folder()));
    char target[PATH_MAX + 1];
    const ssize_t length = readlink(link.c_str(), target, PATH_MAX);
    const std::string present(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    static const std::string deleted = " (deleted)";
    if (present.size() > deleted.size() &&
        present.compare(present.size() - deleted.size(), deleted.size(), deleted) == 0)
        return "";
    if (present.empty() || present[0] != '/')
        return folder.Path();
    return Posix::WithSlash(present);
}

void Posix::RemoveHeldFolderItself(THeldFolder& folder)
{
    const TFolderId id = IdOf(Posix::Fd(folder.Folder()));
    if (RemoveIfHeld(Posix::Fd(TFileAccess::Parent(folder)), TFileAccess::Name(folder), id))
        return;
    // Moved: where it is now, if that is still the held folder.
    const std::string present = PresentPath(folder);
    if (present == folder.Path() || present.size() < 2)
        return;
    const std::string place = present.substr(0, present.size() - 1);
    const TFolder presentParent =
        TFileAccess::AdoptFolder(open(Posix::FolderPartOf(place).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (presentParent.IsOpen())
        RemoveIfHeld(Posix::Fd(presentParent), Posix::NamePartOf(place), id);
}

}  // namespace Platform
