// The living watchers of the session's end, newest last.
#include "platform/shared/session_end.h"

#include "platform/signals.h"

#include <algorithm>
#include <vector>

namespace Platform {

namespace {

// Each watcher puts a pointer to its own callback at the back of the list, and its destructor
// takes it out from wherever it stands. A request runs the callback at the back. The flag stays
// false after a failed start, so the next watcher tries again.
bool catching = false;
std::vector<const std::function<void()>*> watchers;  // oldest first

}  // namespace

bool SessionEnd::CallNewestWatcher()
{
    if (watchers.empty())
        return false;
    // Copied, because the call may destroy the watcher and with it the function still running.
    const std::function<void()> onEnd = *watchers.back();
    onEnd();
    return true;
}

TSessionEndWatcher::TSessionEndWatcher(std::function<void()> onEnd) : OnEnd(std::move(onEnd))
{
    if (!catching)
        catching = SessionEnd::StartCatching();
    if (catching)
        watchers.push_back(&OnEnd);
}

TSessionEndWatcher::~TSessionEndWatcher()
{
    const auto mine = std::find(watchers.begin(), watchers.end(), &OnEnd);
    // A watcher made while catching could not start was never listed, so it has nothing to stop.
    if (mine == watchers.end())
        return;
    watchers.erase(mine);
    if (watchers.empty()) {
        SessionEnd::StopCatching();
        catching = false;
    }
}

bool TSessionEndWatcher::IsWatching() const
{
    return catching;
}

}  // namespace Platform
