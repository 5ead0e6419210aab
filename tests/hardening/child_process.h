// Parts of a test that run in a child process of their own: under a cap on
// memory, as an unprivileged user, where they might block, or where the
// process is to end in the middle of something.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Hardening {

// True when a cap on the address space (RLIMIT_AS) can hold a test process:
// not under AddressSanitizer, which reserves terabytes of shadow memory.
bool AddressSpaceCapWorks();

struct TChildOptions {
    // RLIMIT_AS of the child: this many bytes more than it has mapped when it
    // starts; 0, or where AddressSpaceCapWorks() is false: no cap.
    std::uint64_t addressSpaceAbove = 0;
    // Drops to user and group 65534 (nobody) first, when running as root.
    bool asNobody = false;
    // The child is killed, and counts as blocked, when it runs longer.
    int deadlineSeconds = 60;
};

// True when a process's peak memory tells what its own code used: not under
// a sanitizer, whose shadow memory and bookkeeping count in it.
bool PeakMemoryTellsUse();

// How a child ended.
struct TChildResult {
    bool blocked = false;  // still running at the deadline, then killed
    int exitStatus = -1;   // its exit status, when it exited
    int signal = 0;        // the signal that ended it, when one did
    std::string report;    // what the body returned
    // WaitForProgram: the most memory the program had resident at once
    // (its maximum resident set size), in bytes.
    std::uint64_t peakResidentBytes = 0;

    // True when the body returned and the child exited with status 0.
    bool Finished() const { return !blocked && signal == 0 && exitStatus == 0; }
    // "exited 3", "killed by signal 9", "blocked", for failure messages.
    std::string How() const;
};

// Forks; the child runs `body` and exits with status 0, and the text that
// `body` returned becomes the parent's `report`. An exception that leaves
// `body` is reported as "raised: " + its what(). The body may also end the
// process itself (_exit, a signal).
TChildResult RunInChild(const std::function<std::string()>& body, const TChildOptions& options = {});

// A program started with these arguments (no shell), its standard output and
// error sent to /dev/null. Returns its process id, or -1.
int StartProgram(const std::vector<std::string>& arguments);
// Waits for a child started by StartProgram.
TChildResult WaitForProgram(int pid);

}  // namespace Hardening
