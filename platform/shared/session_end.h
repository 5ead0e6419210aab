// The watchers of the session's end, shared by both systems. Each system's
// catching of the requests (platform/<system>/signals.cpp) is started with
// the first watcher, stopped with the last, and hands each request to the
// newest one from the event loop.
#pragma once

namespace Platform::SessionEnd {

// Starts catching the system's requests to end the session; false when the
// system refuses what that needs. Defined by each system.
bool StartCatching();
// Stops catching them: the handling in force before comes back. Defined by
// each system.
void StopCatching();

// Calls the newest living watcher once; false when none lives. The call may
// end that watcher, and with the last one stop the catching: the caller
// touches none of its catching's state after a true.
bool CallNewestWatcher();

}  // namespace Platform::SessionEnd
