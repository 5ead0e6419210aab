// The program's arguments, which POSIX gives as bytes, and its console.
#include "platform/platform.h"

namespace Platform {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void UseUtf8Console() {}

}  // namespace Platform
