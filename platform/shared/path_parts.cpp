// Splitting this program's paths ("/"-separated UTF-8 on every system) into
// their folder and name.
#include "platform/platform.h"

namespace Platform {

std::string FolderPartOf(const std::string& path)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

std::string NamePartOf(const std::string& path)
{
    std::string name = path;
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace Platform
