// qepub: the command-line companion of Quorl EPUB, on the window's core.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/core/error_text.h"
#include "cli/commands.h"
#include "platform/platform.h"

namespace {

// Every command: one line each.
const TCommand kCommands[] = {
    {"unpack", "BOOK DIR", "unpack the EPUB file BOOK into the new folder DIR, as the window opens it", 2,
     UnpackCommand},
    {"pack", "DIR BOOK", "pack the folder DIR into the EPUB file BOOK, as the window saves it", 2, PackCommand},
};

void PrintUsage(std::FILE* stream)
{
    std::fprintf(stream, "Usage: qepub COMMAND ARGUMENTS\n       qepub --help\n\nCommands:\n");
    for (const TCommand& command : kCommands)
        std::fprintf(stream, "  qepub %s %s\n      %s\n", command.name, command.arguments, command.summary);
    std::fprintf(stream,
                 "\nExit status: 0 success, 1 a refused or failed book, 2 a wrong command line.\n");
}

// The wrong command line: what was wrong, then the usage, on stderr.
int Misused(const std::string& why)
{
    std::fprintf(stderr, "qepub: %s\n\n", why.c_str());
    PrintUsage(stderr);
    return kExitUsage;
}

// Runs the command; what the platform raises refuses the book.
int Run(const TCommand& command, const std::vector<std::string>& arguments)
{
    try {
        return command.run(arguments);
    } catch (const Platform::EPlatformError& error) {
        return Refuse(WithFullStop(error.what()));
    } catch (const std::bad_alloc&) {
        return Refuse(WithFullStop(Platform::EOutOfMemory().what()));
    }
}

}  // namespace

int Refuse(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return kExitRefused;
}

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return kExitSuccess;
    }
    if (argc < 2)
        return Misused("no command given");
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    for (const TCommand& command : kCommands) {
        if (command.name != std::string(argv[1]))
            continue;
        if (arguments.size() != command.argumentCount)
            return Misused(std::string(command.name) + " takes " + command.arguments);
        return Run(command, arguments);
    }
    return Misused("unknown command \"" + std::string(argv[1]) + "\"");
}
