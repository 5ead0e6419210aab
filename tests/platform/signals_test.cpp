// SIGTERM and SIGHUP delivered to the event loop instead of ending the process.
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <csignal>
#include <functional>

using Platform::TEndSignalWatcher;

namespace {

void EnsureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_platform";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);  // lives as long as the process
    }
}

// Runs the event loop until `done` holds or 20 s have passed.
bool RunUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

void (*HandlerOf(int signalNumber))(int)
{
    struct sigaction action {};
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

void FormerHandler(int) {}

TEST(EndSignals, ReachTheNewestWatcherFromTheEventLoop)
{
    EnsureApplication();
    std::signal(SIGTERM, &FormerHandler);
    std::signal(SIGHUP, &FormerHandler);
    int first = 0, second = 0;
    {
        TEndSignalWatcher older([&] { ++first; });
        ASSERT_TRUE(older.IsWatching());
        {
            TEndSignalWatcher newer([&] { ++second; });
            raise(SIGTERM);
            EXPECT_EQ(second, 0) << "called from inside the handler";
            ASSERT_TRUE(RunUntil([&] { return second == 1; }));
            EXPECT_EQ(first, 0);
        }
        raise(SIGHUP);
        ASSERT_TRUE(RunUntil([&] { return first == 1; }));
        EXPECT_EQ(second, 1);
    }
    // With the last watcher gone, the former actions are back.
    EXPECT_EQ(HandlerOf(SIGTERM), &FormerHandler);
    EXPECT_EQ(HandlerOf(SIGHUP), &FormerHandler);
}

// A signal ignored before (nohup) stays ignored.
TEST(EndSignals, AnIgnoredSignalStaysIgnored)
{
    EnsureApplication();
    std::signal(SIGHUP, SIG_IGN);
    int calls = 0;
    {
        TEndSignalWatcher watcher([&] { ++calls; });
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
        raise(SIGHUP);
        raise(SIGTERM);
        ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
}

}  // namespace
