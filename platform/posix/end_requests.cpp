// The end of a program without an event loop asked for from outside, on
// POSIX: SIGINT, SIGTERM and SIGHUP. The handler only notes the first signal
// in atomics, the one thing a signal handler may safely do here; the program
// reads the note when it can stop.
#include "platform/signals.h"

#include <csignal>
#include <cstdlib>

#include <signal.h>

namespace Platform {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEndSignalCount = sizeof kEndSignals / sizeof kEndSignals[0];

std::atomic<bool> requested{false};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handler writes them");

struct sigaction formerActions[kEndSignalCount];
bool caught[kEndSignalCount] = {};

void NoteEndSignal(int signalNumber)
{
    int none = 0;
    firstSignal.compare_exchange_strong(none, signalNumber);
    requested.store(true);
}

}  // namespace

TEndRequestCatcher::TEndRequestCatcher()
{
    for (int i = 0; i < kEndSignalCount; ++i) {
        struct sigaction former {};
        if (sigaction(kEndSignals[i], nullptr, &former) != 0 || former.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = &NoteEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        caught[i] = sigaction(kEndSignals[i], &action, &formerActions[i]) == 0;
    }
}

TEndRequestCatcher::~TEndRequestCatcher()
{
    for (int i = 0; i < kEndSignalCount; ++i)
        if (caught[i])
            sigaction(kEndSignals[i], &formerActions[i], nullptr);
    for (bool& was : caught)
        was = false;
}

const std::atomic<bool>& TEndRequestCatcher::Requested() const
{
    return requested;
}

void TEndRequestCatcher::EndAsRequested()
{
    const int signalNumber = firstSignal.load();
    std::signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    std::_Exit(128 + signalNumber);  // not reached: the default action ends the process
}

}  // namespace Platform
