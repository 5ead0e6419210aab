/*
 * Runs a function in a forked child, or a separate program, and reports how it ended. RunInChild
 * forks; the child sets its limits, runs the body and writes the returned text to a pipe, which
 * the parent reads until it closes or the deadline passes, before it reaps the child. StartProgram
 * and WaitForProgram split the same work in two for a program and have no deadline, but add its
 * peak memory. Both ways translate the wait status through Ended.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fstream>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "support/sanitizers.h"

extern char** environ;

namespace Hardening {

namespace {

constexpr std::uint32_t kNobody = 65534;

// The bytes the process has mapped now (VmSize), 0 when /proc does not say.
std::uint64_t MappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The label is 7 characters long and the figure is in KiB: "VmSize: 2048 kB" gives 2048 * 1024
    // = 2097152.
    while (std::getline(status, line))
        if (line.compare(0, 7, "VmSize:") == 0)
            return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    return 0;
}

// A pipe may take less than it is offered, so the loop goes on from `done`. On an error other than
// an interruption the rest is dropped and the parent gets a shorter report.
void WriteWhole(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// The child's side: limits, then the body; never returns.
[[noreturn]] void RunBody(const std::function<std::string()>& body, const TChildOptions& options, int reportFd)
{
    if (options.addressSpaceAbove != 0 && AddressSpaceCapWorks()) {
        // Measured in the child, because a fork starts with all the parent has mapped: 300 MiB
        // mapped and 512 MiB allowed give a cap of 812 MiB.
        const rlim_t cap = MappedBytes() + options.addressSpaceAbove;
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(120);
    }
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. Statuses 120 and 121 tell in How() which preparation failed.
    if (options.asNobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
        _exit(121);
    std::string report;
    try {
        report = body();
    } catch (const std::exception& error) {
        // The child still exits with 0 after this, so Finished() is true and only the report shows
        // the exception.
        report = std::string("raised: ") + error.what();
    }
    WriteWhole(reportFd, report);
    // _exit skips the exit handlers and the unflushed stdio buffers copied from the parent, which
    // would otherwise take effect twice.
    _exit(0);
}

TChildResult Ended(int status)
{
    TChildResult result;
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

std::int64_t NowMs()
{
    // The monotonic clock, so that setting the system time does not move a deadline.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool AddressSpaceCapWorks()
{
#ifdef QUORL_UNDER_ASAN
    return false;
#else
    return true;
#endif
}

bool PeakMemoryTellsUse()
{
#if defined(QUORL_UNDER_ASAN) || defined(QUORL_UNDER_TSAN)
    return false;
#else
    return true;
#endif
}

std::string TChildResult::How() const
{
    // Asked first, since a blocked child was killed and so carries signal 9 as well.
    if (blocked)
        return "blocked";
    if (signal != 0)
        return "killed by signal " + std::to_string(signal);
    return "exited " + std::to_string(exitStatus);
}

TChildResult RunInChild(const std::function<std::string()>& body, const TChildOptions& options)
{
    int pipeFds[2];
    // Close-on-exec keeps a program started by the body from holding the write end open. On
    // failure the default result has exit status -1, so it does not count as finished.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        RunBody(body, options, pipeFds[1]);
    }
    // While the parent held this end open, read would never report the end of the data.
    close(pipeFds[1]);
    TChildResult result;
    if (pid < 0) {
        close(pipeFds[0]);
        return result;
    }
    std::string report;
    const std::int64_t deadline = NowMs() + std::int64_t{options.deadlineSeconds} * 1000;
    bool blocked = false;
    for (;;) {
        // Worked out anew each round, so a child that keeps writing cannot stretch its time.
        const std::int64_t left = deadline - NowMs();
        pollfd wait{pipeFds[0], POLLIN, 0};
        const int ready = left > 0 ? poll(&wait, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            blocked = true;
            kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    // A killed child is waited for too, so that no zombie stays behind.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result = Ended(status);
    result.blocked = blocked;
    result.report = report;
    return result;
}

int StartProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // The pointers borrow from `arguments`, which outlives the spawn call.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns its error number, and takes argv[0] as a path without searching PATH.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

TChildResult WaitForProgram(int pid)
{
    int status = 0;
    rusage usage{};
    // pid must be a real process id: wait4 takes -1 as any child.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return {};
    }
    TChildResult result = Ended(status);
    result.peakResidentBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // Linux counts KiB
    return result;
}

}  // namespace Hardening
