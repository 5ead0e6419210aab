// Another holder of a file, for the "held open elsewhere" cases.
#pragma once

#include <cstdint>
#include <string>

namespace TestSupport {

// Keeps the file open for reading while this lives, as another program
// would. On Linux a child process holds it (so that no write lease can be
// had); on Windows a handle of this process that shares reading and writing
// but not deletion, which refuses every open without sharing, from this
// process or another, as another program's handle does. The constructor
// returns once the file is open (and fails the test when it could not be).
class THolder {
public:
    explicit THolder(const std::string& path);
    ~THolder();
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;

private:
    std::intptr_t Holder = -1;  // Linux: the child process; Windows: the open file's handle
    int Quit = -1;              // Linux: the pipe end whose closing ends the child
};

// True while this process holds the file open: on Linux a descriptor of
// this process names it; on Windows an open without sharing is refused
// (which a handle of any process causes).
bool HeldOpen(const std::string& path);

}  // namespace TestSupport
