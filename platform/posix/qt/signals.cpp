// The session's end on POSIX: SIGTERM (a shutdown, `kill`), SIGHUP (the
// terminal or the session went away) and SIGINT (Ctrl+C in the terminal that
// started it). A signal that was ignored when the first watcher came stays
// ignored. The signals reach the event loop through a pipe the handler
// writes to and a socket notifier reads from: a handler may only make calls
// that are safe in a signal handler, and write() is one of them.
#include "platform/shared/session_end.h"

#include "platform/posix/internal.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

using Posix::kEndSignalCount;
using Posix::kEndSignals;

// The pipe's writing end, for the handler; -1 while no watcher lives.
std::atomic<int> pipeWriter{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

void NoteEndSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    const int fd = pipeWriter.load();
    if (fd >= 0) {
        // A full pipe already holds a wake-up: the byte may be lost.
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

// Everything that lives while at least one watcher does.
struct TCatching {
    int reader = -1;
    int writer = -1;
    QSocketNotifier* notifier = nullptr;
    struct sigaction former[kEndSignalCount] = {};
    bool caught[kEndSignalCount] = {};
};

TCatching* catching = nullptr;

// Empties the pipe, then calls the newest watcher once. The call may end
// that watcher, and with the last one this state: nothing is touched after.
void DeliverEndSignal()
{
    unsigned char bytes[64];
    while (read(catching->reader, bytes, sizeof bytes) > 0) {
    }
    SessionEnd::CallNewestWatcher();
}

// Makes the pipe and the notifier and installs the handler. Null when no
// pipe can be made.
TCatching* StartCatchingSignals()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    auto* state = new TCatching;
    state->reader = fds[0];
    state->writer = fds[1];
    state->notifier = new QSocketNotifier(state->reader, QSocketNotifier::Read);
    QObject::connect(state->notifier, &QSocketNotifier::activated, state->notifier, &DeliverEndSignal);
    pipeWriter.store(state->writer);
    for (int i = 0; i < kEndSignalCount; ++i)
        state->caught[i] = Posix::CatchUnlessIgnored(kEndSignals[i], &NoteEndSignal, state->former[i]);
    return state;
}

// Gives the signals their former actions back, then drops the pipe. The
// notifier may be the one whose call is running: it is deleted later.
void StopCatchingSignals(TCatching* state)
{
    for (int i = 0; i < kEndSignalCount; ++i)
        if (state->caught[i])
            sigaction(kEndSignals[i], &state->former[i], nullptr);
    pipeWriter.store(-1);
    state->notifier->setEnabled(false);
    state->notifier->deleteLater();
    close(state->reader);
    close(state->writer);
    delete state;
}

}  // namespace

bool SessionEnd::StartCatching()
{
    catching = StartCatchingSignals();
    return catching != nullptr;
}

void SessionEnd::StopCatching()
{
    StopCatchingSignals(catching);
    catching = nullptr;
}

}  // namespace Platform
