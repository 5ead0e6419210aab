// Starting programs, detached and without a shell.
//
// Not QProcess::startDetached: it passes arguments through QString, which
// turns bytes that are no UTF-8 into replacement characters (a file name would
// change), and it leaves ignored signals ignored in the new program (this
// process ignores SIGIO for its wipe leases).
#include "platform/platform.h"

#include <glib.h>

#include <cerrno>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

extern char** environ;

namespace Platform {

namespace {

// The executable that `program` names: itself when it holds a "/", else the
// first found on PATH; empty when there is none.
std::string ExecutableFor(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const std::unique_ptr<gchar, decltype(&g_free)> found(g_find_program_in_path(program.c_str()), &g_free);
    return found ? std::string(found.get()) : std::string();
}

// In the new program's process, before exec: every signal back to its default
// action and unblocked, and no descriptor but 0, 1 and 2 kept across exec.
// Only async-signal-safe calls: this runs between fork and exec.
void CleanUpForExec()
{
    struct sigaction action {};
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            action.sa_handler = SIG_DFL;
            sigaction(signal, &action, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef CLOSE_RANGE_CLOEXEC
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
}

// Sends an errno value up the pipe; the starter reads it as the failure.
void Report(int fd, int error)
{
    while (write(fd, &error, sizeof error) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    const std::string executable = ExecutableFor(program);
    if (executable.empty()) {
        errno = ENOENT;
        return false;
    }
    // Everything the child needs is made before fork: it may not allocate.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // exec closes the pipe on success; a failure sends its errno through it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        errno = error;
        return false;
    }
    if (child == 0) {
        // A child that ends at once, so the program becomes init's, in a
        // session of its own: never our zombie, never hung up with our terminal.
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            CleanUpForExec();
            execve(executable.c_str(), argv.data(), environ);
            Report(report[1], errno);
            _exit(127);
        }
        if (grandchild < 0)
            Report(report[1], errno);
        _exit(0);
    }
    close(report[1]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        errno = error;
        return false;
    }
    return true;
}

}  // namespace Platform
