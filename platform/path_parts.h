// Splitting this program's paths ("/"-separated UTF-8 on every system) into
// their folder and name; shared by the systems' files of the platform layer,
// not for callers.
#pragma once

#include <string>

namespace Platform::Paths {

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

}  // namespace Platform::Paths
