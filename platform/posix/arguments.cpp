// The program's arguments and paths from outside, which POSIX gives as bytes.
#include "platform/platform.h"

namespace Platform {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string PathFromOutside(const std::string& path)
{
    return path;
}

void UseUtf8Console() {}

}  // namespace Platform
