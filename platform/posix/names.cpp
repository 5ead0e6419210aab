// How the file system tells names apart, and which names it keeps.
#include "platform/platform.h"

namespace Platform {

std::string CollisionKey(const std::string& name)
{
    return name;
}

std::string NameProblem(const std::string&)
{
    return "";
}

}  // namespace Platform
