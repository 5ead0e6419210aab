// The end of the program asked for from outside: SIGTERM (a shutdown, `kill`),
// SIGHUP (the terminal or the session went away) and SIGINT (Ctrl+C in the
// terminal that started it).
#pragma once

#include <functional>

namespace Platform {

// While a watcher lives, SIGTERM, SIGHUP and SIGINT no longer end the
// process: each time one arrives, the newest living watcher's `onEnd` is
// called, later, from the Qt event loop of the thread that runs it (a nested
// loop of a modal box included), never from inside the signal handler, which
// only writes a byte to a pipe. Signals that arrive close together may give
// one call. A signal that was ignored when the first watcher came (`nohup`
// ignores SIGHUP, a shell ignores SIGINT for a job started with "&") stays
// ignored. When the last watcher goes, the actions that were in
// force before come back. Watchers live on the thread of the event loop.
class TEndSignalWatcher {
public:
    explicit TEndSignalWatcher(std::function<void()> onEnd);
    ~TEndSignalWatcher();
    TEndSignalWatcher(const TEndSignalWatcher&) = delete;
    TEndSignalWatcher& operator=(const TEndSignalWatcher&) = delete;

    // False when the signals could not be caught (no pipe could be made);
    // then they keep their former actions.
    bool IsWatching() const;

private:
    std::function<void()> OnEnd;
};

}  // namespace Platform
