// SIGTERM, SIGHUP and SIGINT delivered to the event loop instead of ending the
// process.
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <csignal>
#include <functional>

using Platform::TSessionEndWatcher;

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

const int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

TEST(EndSignals, ReachTheNewestWatcherFromTheEventLoop)
{
    EnsureApplication();
    for (int signalNumber : kEndSignals)
        std::signal(signalNumber, &FormerHandler);
    int first = 0, second = 0;
    {
        TSessionEndWatcher older([&] { ++first; });
        ASSERT_TRUE(older.IsWatching());
        {
            TSessionEndWatcher newer([&] { ++second; });
            raise(SIGTERM);
            EXPECT_EQ(second, 0) << "called from inside the handler";
            ASSERT_TRUE(RunUntil([&] { return second == 1; }));
            EXPECT_EQ(first, 0);
        }
        raise(SIGHUP);
        ASSERT_TRUE(RunUntil([&] { return first == 1; }));
        raise(SIGINT);
        ASSERT_TRUE(RunUntil([&] { return first == 2; }));
        EXPECT_EQ(second, 1);
    }
    // With the last watcher gone, the former actions are back.
    for (int signalNumber : kEndSignals)
        EXPECT_EQ(HandlerOf(signalNumber), &FormerHandler) << signalNumber;
}

// A signal ignored before stays ignored: `nohup` ignores SIGHUP, a shell
// ignores SIGINT for a job it starts in the background.
TEST(EndSignals, AnIgnoredSignalStaysIgnored)
{
    EnsureApplication();
    for (int ignored : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(ignored);
        std::signal(ignored, SIG_IGN);
        std::signal(SIGTERM, SIG_DFL);
        int calls = 0;
        {
            TSessionEndWatcher watcher([&] { ++calls; });
            EXPECT_EQ(HandlerOf(ignored), SIG_IGN);
            raise(ignored);
            raise(SIGTERM);
            ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(HandlerOf(ignored), SIG_IGN);
        EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
        std::signal(ignored, SIG_DFL);
    }
}

}  // namespace
