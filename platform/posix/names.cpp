// How the file system tells names apart.
#include "platform/platform.h"

namespace Platform {

std::string CollisionKey(const std::string& name)
{
    return name;
}

}  // namespace Platform
