// Runs a program for the tests: no shell, its output captured.
#pragma once

#include <string>
#include <vector>

namespace TestSupport {

struct TRun {
    int status = -1;  // the exit status; -1 when it did not exit normally (Linux)
    std::string out;  // what it wrote on stdout
    std::string err;  // what it wrote on stderr
};

// Starts argv[0] (searched on PATH when it has no "/") with these arguments in
// `folder` (the current folder when empty), its input from the null device,
// and waits for it. On Windows each argument reaches the program as its
// bytes (the command line quoted as CommandLineToArgvW reads it, ".exe" added
// to a bare name as CreateProcessW does), and the output comes with every
// CRLF turned to LF, so that callers compare the same text on both systems.
TRun RunProgram(const std::vector<std::string>& argv, const std::string& folder = "");

}  // namespace TestSupport
