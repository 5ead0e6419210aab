// The end of a program without an event loop asked for from outside, on
// POSIX: SIGINT, SIGTERM and SIGHUP. The handler only notes the first signal
// in atomics, the one thing a signal handler may safely do here; the program
// reads the note when it can stop.
#include "platform/signals.h"

#include "platform/posix/internal.h"

#include <csignal>
#include <cstdlib>

#include <signal.h>

namespace Platform {

namespace {

using Posix::kEndSignalCount;
using Posix::kEndSignals;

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
    for (int i = 0; i < kEndSignalCount; ++i)
        caught[i] = Posix::CatchUnlessIgnored(kEndSignals[i], &NoteEndSignal, formerActions[i]);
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

bool Posix::CatchUnlessIgnored(int signalNumber, void (*handler)(int), struct sigaction& former)
{
    struct sigaction now {};
    if (sigaction(signalNumber, nullptr, &now) != 0 || now.sa_handler == SIG_IGN)
        return false;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(signalNumber, &action, &former) == 0;
}

}  // namespace Platform
