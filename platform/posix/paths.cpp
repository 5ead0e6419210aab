// Paths in the program's form, which is POSIX's own.
#include "platform/platform.h"

namespace Platform {

std::string PathFromOutside(const std::string& path)
{
    return path;
}

std::string PathForOutside(const std::string& path)
{
    return path;
}

std::size_t RootLength(const std::string& path)
{
    return !path.empty() && path[0] == '/' ? 1 : 0;
}

}  // namespace Platform
