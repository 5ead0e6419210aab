// Folder listing and creation.
#include "platform/posix/internal.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace Platform {

namespace {

bool ReadEntries(const std::string& folder, bool stamped, std::vector<TFolderEntry>& entries)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        TFolderEntry item;
        item.name = entry->d_name;
        if (entry->d_type == DT_UNKNOWN) {
            // Some file systems give no type: ask without following a link.
            struct stat st;
            item.isFolder = fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        } else {
            item.isFolder = entry->d_type == DT_DIR;
        }
        struct stat st;
        if (stamped && !item.isFolder && fstatat(dirFd, entry->d_name, &st, 0) == 0)
            item.stamp = Posix::StampOf(st);
        entries.push_back(std::move(item));
    }
    closedir(dir);
    return true;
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

bool MakeFolder(const std::string& path, TFolderAccess access)
{
    const mode_t mode = access == TFolderAccess::OwnerOnly ? S_IRWXU : 0777;
    return mkdir(path.c_str(), mode) == 0;
}

}  // namespace Platform
