// The options of qepub's commands, read from the words after the command's
// name.
#pragma once

#include <string>
#include <vector>

// What the options of unpack and pack ask for.
struct TCommandOptions {
    unsigned jobs = 0;      // -j N, --jobs N, --jobs=N: files at once; 0 (none given): one per processor
    bool progress = false;  // --progress: how far the work is, on stderr
    bool strict = false;    // --strict: pack refuses a folder in which the checks find an error
    bool discard = false;   // --discard: kept wipes the kept work folder named as its argument
};

// The words after a command's name: its arguments, in their order and as
// given, and its options.
struct TCommandLine {
    std::vector<std::string> arguments;
    TCommandOptions options;
};

// Reads `words` into `line`. Options may come before, between or after the
// arguments: "-j N", "-jN", "--jobs N", "--jobs=N" (N a whole number, at
// least 1), "--progress" and "--strict". Every word after "--" is an argument, and so is
// "-" alone. True when every option is known and well formed; otherwise
// false, with `why` the first line of the usage error, such as
// `-j takes a whole number of at least 1, not "0"`.
bool ReadCommandLine(const std::vector<std::string>& words, TCommandLine& line, std::string& why);
