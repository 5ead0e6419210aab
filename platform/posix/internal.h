// Helpers shared by the POSIX files of the platform layer; not for callers.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <string>

struct stat;

namespace Platform::Posix {

// Asks the test hook, when one is set, whether this write, flush or rename may
// go ahead: 0 yes, else the errno value to fail with (see SetFaultHook).
int AskFaultHook(TFaultPoint point, std::size_t& count);

// What stat() told, as a TFileStamp (found).
TFileStamp StampOf(const struct stat& st);

// Clears O_NONBLOCK of a descriptor opened without blocking; false on failure.
bool MakeBlocking(int fd);

// The folder part of a path without a trailing "/" ("." when it has none, "/"
// for a name at the root).
std::string FolderPartOf(const std::string& path);
// The last part of a path, trailing "/" aside ("" for "/" and "").
std::string NamePartOf(const std::string& path);

// A folder path ending with "/" (an empty one stays empty).
inline std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace Platform::Posix
