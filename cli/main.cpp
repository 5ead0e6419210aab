// qepub: the command-line companion of Quorl EPUB, on the window's core.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/core/error_text.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "platform/platform.h"

namespace {

// Every command: one line each.
const TCommand kCommands[] = {
    {"unpack", "BOOK DIR", "unpack the EPUB file BOOK into the new folder DIR, as the window opens it", 2,
     UnpackCommand},
    {"pack", "DIR BOOK", "pack the folder DIR into the EPUB file BOOK, as the window saves it", 2, PackCommand},
    {"repack", "BOOK", "rewrite the EPUB file BOOK in place as the window saves it, keeping its compressed data", 1,
     RepackCommand},
    {"check", "BOOK|DIR", "check the EPUB file BOOK or the folder DIR for what readers may reject", 1, CheckCommand},
    {"kept", "[--discard FOLDER]", "list the work folders with edits that a window left unsaved, or wipe one of them",
     0, KeptCommand},
};

void PrintUsage()
{
    std::printf("Usage: qepub COMMAND [OPTIONS] ARGUMENTS\n       qepub --help\n\nCommands:\n");
    // The command list comes straight from the table, so a new row shows up here by itself, while
    // the options below are fixed text to be kept in step by hand.
    for (const TCommand& command : kCommands)
        std::printf("  qepub %s %s\n      %s\n", command.name, command.arguments, command.summary);
    // This text is itself the format string, so a literal percent sign has to be doubled.
    std::printf("\nOptions, before, between or after the arguments:\n"
                "  -j N, --jobs N, --jobs=N\n"
                "      work on N files at once (N a whole number, at least 1; 1: one after\n"
                "      another); by default as many as the processors qepub may use\n"
                "  --progress\n"
                "      print how far the work is on stderr: each new whole percent of the\n"
                "      bytes on a line of its own (\"37%%\"), \"100%%\" last when it succeeds\n"
                "  --strict\n"
                "      pack: refuse to pack a folder in which the checks find an error\n"
                "  --discard\n"
                "      kept: wipe the kept work folder FOLDER\n"
                "  --\n"
                "      every word after it is an argument, even one that begins with \"-\"\n"
                "\nThe checks (names, container, XML, manifest and, of a book, its packing)\n"
                "print one problem a line, errors first, each ending with the EPUBCheck code\n"
                "in brackets, and a last line with the counts. pack prints them on stderr and\n"
                "still packs unless --strict is given.\n"
                "\nExit status: 0 success, 1 a refused or failed book (check: an error found),\n"
                "2 a wrong command line.\n");
}

// The wrong command line: one line on stderr saying what was wrong and
// where the usage is.
int Misused(const std::string& why)
{
    // `why` may quote words from the command line, so it is passed as an argument and not as the
    // format.
    std::fprintf(stderr, "qepub: %s; see 'qepub --help'\n", why.c_str());
    return kExitUsage;
}

// Runs the command; what the platform raises refuses the book.
int Run(const TCommand& command, const TCommandLine& line)
{
    // Only platform errors and memory exhaustion become a refusal with status 1; an exception of
    // another type would pass through.
    try {
        return command.run(line.arguments, line.options);
    } catch (const Platform::EPlatformError& error) {
        return Refuse(WithFullStop(error.what()));
    } catch (const std::bad_alloc&) {
        // Uses the platform's own wording, so running out of memory reads the same whichever of
        // the two exceptions reported it.
        return Refuse(WithFullStop(Platform::EOutOfMemory().what()));
    }
}

}  // namespace

// Returning the status lets a command print its reason and end in a single return statement.
int Refuse(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return kExitRefused;
}

int main(int argc, char** argv)
{
    // Comes before anything is printed, so usage and error messages already go to a console set up
    // for UTF-8.
    Platform::UseUtf8Console();
    const std::vector<std::string> words = Platform::ProgramArguments(argc, argv);
    // Help is recognised only as the sole word. "qepub check --help" goes on to ReadCommandLine,
    // which rejects "--help" as an unknown option, giving status 2.
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
        PrintUsage();
        return kExitSuccess;
    }
    // Has to precede the loop, which reads words[0].
    if (words.empty())
        return Misused("no command given");
    for (const TCommand& command : kCommands) {
        // One side is a std::string, so this compares the characters and not the pointers.
        if (command.name != words[0])
            continue;
        TCommandLine line;
        std::string why;
        if (!ReadCommandLine({words.begin() + 1, words.end()}, line, why))
            return Misused(why);
        // Tells kept by its function, not its name. After this test the extra argument counted
        // below can concern kept alone: "kept" takes none, "kept --discard DIR" takes one. The
        // other options are accepted here for every command.
        if (line.options.discard && command.run != KeptCommand)
            return Misused("--discard is an option of kept");
        // --discard names its folder as one more argument.
        if (line.arguments.size() != command.argumentCount + (line.options.discard ? 1 : 0))
            return Misused(std::string(command.name) + " takes " + command.arguments);
        // Every argument of the commands is a path.
        for (std::string& argument : line.arguments)
            argument = Platform::PathFromOutside(argument);
        // By now the count is right and the paths are converted, so a command may index its
        // declared arguments without testing.
        return Run(command, line);
    }
    // Reached only when no name in the table matched, since a match returns from inside the loop.
    return Misused("unknown command \"" + words[0] + "\"");
}
