// The change-check floor: walking a folder tree with one lstat per entry.
//
//   floor_walk FOLDER CALLS
//
// Each walk reads every folder below FOLDER and looks every entry up once
// with fstatat(AT_SYMLINK_NOFOLLOW), lstat relative to its open folder, going
// down into the folders it finds. Times CALLS walks in this one process after
// a warm-up walk (see timing.h) and prints "entries N" before the timing line.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "timing.h"

namespace {

// Walks the folder open as `fd` (closed here); returns the entries met.
long Walk(int fd)
{
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return 0;
    }
    long entries = 0;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat info;
        if (fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        ++entries;
        if (S_ISDIR(info.st_mode)) {
            const int child = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                entries += Walk(child);
        }
    }
    closedir(dir);
    return entries;
}

long WalkTree(const char* folder)
{
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? 0 : Walk(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    const int calls = argc == 3 ? Bench::CallCount(argv[2]) : 0;
    if (calls == 0) {
        std::fprintf(stderr, "usage: floor_walk FOLDER CALLS\n");
        return 2;
    }
    const long entries = WalkTree(argv[1]);
    if (entries == 0) {
        std::fprintf(stderr, "floor_walk: nothing below %s\n", argv[1]);
        return 1;
    }
    std::printf("entries %ld\n", entries);
    Bench::TimeCalls(calls, [&] { WalkTree(argv[1]); });
    return 0;
}
