// Paths in the program's form ("/"-separated UTF-8) as Windows spells them:
// either separator from outside, roots of a drive or a share.
#include "platform/platform.h"

#include <algorithm>

namespace Platform {

std::string PathFromOutside(const std::string& path)
{
    std::string inside = path;
    std::replace(inside.begin(), inside.end(), '\\', '/');
    return inside;
}

std::string PathForOutside(const std::string& path)
{
    std::string outside = path;
    std::replace(outside.begin(), outside.end(), '/', '\\');
    return outside;
}

std::size_t RootLength(const std::string& path)
{
    if (path.size() >= 3 && path[1] == ':' && path[2] == '/')
        return 3;  // C:/
    if (path.size() < 2 || path[0] != '/' || path[1] != '/')
        return 0;
    // //server/share/: the server and the share form the root.
    std::size_t end = path.find('/', 2);
    if (end != std::string::npos)
        end = path.find('/', end + 1);
    return end == std::string::npos ? path.size() : end + 1;
}

}  // namespace Platform
