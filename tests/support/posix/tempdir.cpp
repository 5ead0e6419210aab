/*
 * Finds and makes the folders tests write in, and deletes folder trees. A root always carries a
 * trailing slash once TempRoot or the constructor has handled it, and the path comparisons and
 * walks below rely on that. RemoveTree deals with a lone file or link itself, and empties a folder
 * through RemoveEntries before removing it by path.
 */
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

namespace {

std::string TempRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    struct stat st;
    // An unset, empty or dangling TMPDIR falls through to "/tmp/"; stat follows links, so a link
    // to a folder counts.
    if (tmp && *tmp && stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string root = tmp;
        if (root.back() != '/')
            root += '/';
        return root;
    }
    return "/tmp/";
}

// True when every user may search the folder (ending in "/") and each
// folder above it: "/a/b/", then "/a/", then "/".
bool OthersCanSearch(std::string folder)
{
    for (;;) {
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH) == 0)
            return false;
        if (folder == "/")
            return true;
        // Starting the search at size - 2 skips the trailing slash: "/a/b/" (5 characters) finds
        // the slash at 2 and shrinks to "/a/". A relative path ends up empty, where stat fails and
        // the answer is false.
        folder.resize(folder.find_last_of('/', folder.size() - 2) + 1);
    }
}

}  // namespace

std::string PlaceOthersCanReach(std::string& whyNot)
{
    std::vector<std::string> places = {TempRoot()};
    // TempRoot may already have given one of these, and whyNot should name each place once.
    for (const char* place : {"/tmp/", "/var/tmp/"})
        if (place != places.front())
            places.push_back(place);
    for (const std::string& place : places)
        if (OthersCanSearch(place))
            return place;
    whyNot = "no place for files that an unprivileged user must reach: each of";
    for (const std::string& place : places)
        whyNot += " " + place;
    whyNot += " (or a folder above it) is closed to other users";
    return "";
}

TTempDir::TTempDir() : TTempDir(TempRoot()) {}

TTempDir::TTempDir(const std::string& root)
{
    std::string pattern = root + (root.back() == '/' ? "" : "/") + "quorl_test_XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    FolderPath = std::string(buffer.data()) + "/";
}

namespace {

// Removes everything in an open folder, by descriptors: no path grows long,
// however deep the tree.
void RemoveEntries(int folderFd)
{
    // The names are gathered first, so that nothing is deleted while readdir is still walking the
    // folder.
    std::vector<std::string> names;
    // closedir also closes the descriptor under it; the duplicate keeps folderFd usable for the
    // calls below.
    const int listFd = dup(folderFd);
    if (DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        closedir(dir);
    } else if (listFd >= 0) {
        close(listFd);
    }
    for (const std::string& name : names) {
        // The open fails for files and, through O_NOFOLLOW, for links, so both are unlinked as
        // themselves below.
        const int sub = openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            fchmod(sub, 0700);  // a test may have taken permissions away
            RemoveEntries(sub);
            close(sub);
            unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(folderFd, name.c_str(), 0);
        }
    }
}

}  // namespace

void RemoveTree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        fchmod(folder, 0700);
        RemoveEntries(folder);
        close(folder);
    }
    rmdir(path.c_str());
}

}  // namespace TestSupport
