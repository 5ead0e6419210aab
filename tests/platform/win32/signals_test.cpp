// The end of the session on Windows: a console control event reaches the
// newest watcher, from this thread's message loop.
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

using Platform::TSessionEndWatcher;

namespace {

// Runs this thread's message loop until `done` holds or 20 s have passed.
bool PumpUntil(const std::function<bool()>& done)
{
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (!done() && GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return done();
}

// Counts the calls, each of which must come on the thread of the loop.
struct TCalls {
    int count = 0;
    DWORD thread = GetCurrentThreadId();
    std::function<void()> Counter()
    {
        return [this] {
            EXPECT_EQ(GetCurrentThreadId(), thread) << "called outside the message loop";
            ++count;
        };
    }
};

TEST(SessionEndWindows, ControlEventsReachTheNewestWatcherFromTheMessageLoop)
{
    // A console of the test's own, so that the events reach this process only.
    FreeConsole();
    if (!AllocConsole())
        GTEST_SKIP() << "no console could be made here, so no control event can be sent";
    TCalls first, second;
    {
        TSessionEndWatcher older(first.Counter());
        ASSERT_TRUE(older.IsWatching());
        {
            TSessionEndWatcher newer(second.Counter());
            ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
            ASSERT_TRUE(PumpUntil([&] { return second.count == 1; }));
            EXPECT_EQ(first.count, 0);
        }
        ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
        ASSERT_TRUE(PumpUntil([&] { return first.count == 1; }));
        EXPECT_EQ(second.count, 1);
    }
    FreeConsole();
}

}  // namespace
