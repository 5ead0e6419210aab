// The end of the program's session asked for from outside: a shutdown or a
// logout, an order to end it, the terminal that started it going away or
// Ctrl+C in it.
#pragma once

#include <atomic>
#include <functional>

namespace Platform {

// While a watcher lives, a request from outside to end the session no
// longer ends the process: each time one arrives, the newest living
// watcher's `onEnd` is called, later, from the event loop of the thread
// that runs it (Qt's on Linux, the thread's message loop on Windows; a
// nested loop of a modal box included), never at the moment the request
// arrives. Requests that arrive close together may give one call. A kind of
// request that the program was started to ignore (`nohup`, a job started
// with "&"; on Windows a Ctrl+C ignored by inheritance) stays ignored. On
// Windows a close, logoff or shutdown of the console waits a few seconds for
// `onEnd` to return before Windows ends the process. When the last watcher
// goes, the handling that was in force before comes back. Watchers live on
// the thread of the event loop.
class TSessionEndWatcher {
public:
    explicit TSessionEndWatcher(std::function<void()> onEnd);
    ~TSessionEndWatcher();
    TSessionEndWatcher(const TSessionEndWatcher&) = delete;
    TSessionEndWatcher& operator=(const TSessionEndWatcher&) = delete;

    // False when the requests could not be caught (the system refused what
    // catching them needs); then they end the session as before.
    bool IsWatching() const;

private:
    std::function<void()> OnEnd;
};

// For a program without an event loop (qepub): while a catcher lives, a
// request from outside to end the process (SIGINT, SIGTERM, SIGHUP on Linux;
// Ctrl+C, Ctrl+Break, the console closed, a logoff or a shutdown on Windows)
// no longer ends it at once: Requested() turns true, which any thread may
// read, and the program finishes what cannot be left half done, then calls
// EndAsRequested. Further requests meanwhile change nothing. A kind of request
// that the program was started to ignore stays ignored. On Windows a close,
// logoff or shutdown of the console waits a few seconds for EndAsRequested
// before Windows ends the process. One catcher at a time, never beside a
// TSessionEndWatcher; made and ended on the main thread. When it goes, the
// handling that was in force before comes back.
class TEndRequestCatcher {
public:
    TEndRequestCatcher();
    ~TEndRequestCatcher();
    TEndRequestCatcher(const TEndRequestCatcher&) = delete;
    TEndRequestCatcher& operator=(const TEndRequestCatcher&) = delete;

    // True once a request has arrived; it stays true.
    const std::atomic<bool>& Requested() const;

    // After a request: ends the process as the first request would have
    // ended it without the catcher. On Linux the signal is raised again with
    // its default action, so the parent sees the process ended by it (a
    // shell's status 130 after Ctrl+C); on Windows the process exits with
    // STATUS_CONTROL_C_EXIT, as the console's default handling does.
    [[noreturn]] void EndAsRequested();
};

}  // namespace Platform
