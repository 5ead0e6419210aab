// A long work away from the UI thread: where it runs, what the UI thread
// does meanwhile, and how its errors and questions cross between the two.
#include "app/core/background_work.h"

#include "app/core/guarded.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class TBackgroundWorkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Platform::ProcessorCount() == 1)
            GTEST_SKIP() << "with one processor the work runs on the calling thread";
    }

    const std::thread::id uiThread = std::this_thread::get_id();
    std::atomic<int> pumps{0};
    std::vector<int> percents;  // as the pump saw them
    TBackgroundWork background{[this](int percent) {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        percents.push_back(percent);
        ++pumps;
    }};
};

// The work runs on a thread of its own; the UI thread pumps at once and goes
// on pumping while the work waits, and sees the percent the work reports.
TEST_F(TBackgroundWorkTest, TheWorkRunsOffTheCallingThreadWhileItPumps)
{
    std::thread::id workThread;
    background.Run([&](const TJobOptions& jobs) {
        workThread = std::this_thread::get_id();
        EXPECT_EQ(jobs.Jobs, 0u);  // the default: one per processor
        ASSERT_NE(jobs.Progress, nullptr);
        jobs.Progress->Start(200);
        jobs.Progress->Add(50);
        const int seen = pumps;
        while (pumps < seen + 2)  // a pump that began after the 25% was reported
            std::this_thread::yield();
    });
    EXPECT_NE(workThread, uiThread);
    ASSERT_GE(percents.size(), 2u);
    EXPECT_EQ(percents.back(), 25);
}

struct TRaised {
    const char* what;
    std::function<void()> raise;
    std::string shown;  // in the general error box
};

// An error raised by the work is raised again on the calling thread, with
// its own type, once the work's thread has ended: the form's handling of
// errors shows it as it shows any other.
TEST_F(TBackgroundWorkTest, AnErrorOfTheWorkIsRaisedOnTheCallingThread)
{
    const std::vector<TRaised> cases = {
        {"platform", [] { throw Platform::EPlatformError("Cannot create file /w/a/b"); }, "Cannot create file /w/a/b."},
        {"memory", [] { throw std::bad_alloc(); }, "Out of memory."},
    };
    for (const TRaised& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown;
        const bool raisedNothing = RunGuarded([&] { background.Run([&](const TJobOptions&) { c.raise(); }); },
                                              [&](const std::string& text) { shown = text; });
        EXPECT_FALSE(raisedNothing);
        EXPECT_EQ(shown, c.shown);
    }
}

// A question that the work asks runs on the UI thread, between pumps; its
// answer, or its error, reaches the work.
TEST_F(TBackgroundWorkTest, AQuestionOfTheWorkIsAnsweredOnTheUiThread)
{
    std::vector<bool> answers;
    std::string questionError;
    background.Run([&](const TJobOptions&) {
        for (const bool answer : {true, false})
            answers.push_back(background.AskOnUiThread([&] {
                EXPECT_EQ(std::this_thread::get_id(), uiThread);
                return answer;
            }));
        try {
            background.AskOnUiThread([]() -> bool { throw std::runtime_error("no answer"); });
        } catch (const std::runtime_error& error) {
            questionError = error.what();
        }
    });
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(questionError, "no answer");
}

// The runner serves one work after another.
TEST_F(TBackgroundWorkTest, RunsOneWorkAfterAnother)
{
    int done = 0;
    for (int i = 0; i < 3; ++i)
        background.Run([&](const TJobOptions&) { ++done; });
    EXPECT_EQ(done, 3);
}

// With one processor nothing starts a thread: the work runs on the calling
// thread, nothing is pumped, and its questions are asked at once.
TEST(TBackgroundWorkOnOneProcessorTest, TheWorkRunsOnTheCallingThread)
{
    if (Platform::ProcessorCount() != 1)
        GTEST_SKIP() << "run held to one processor (the ctest entry form_long_work_on_one_processor)";
    const std::thread::id uiThread = std::this_thread::get_id();
    int pumps = 0;
    TBackgroundWork background([&](int) { ++pumps; });
    std::thread::id workThread;
    bool answer = false;
    background.Run([&](const TJobOptions& jobs) {
        workThread = std::this_thread::get_id();
        EXPECT_NE(jobs.Progress, nullptr);
        answer = background.AskOnUiThread([] { return true; });
    });
    EXPECT_EQ(workThread, uiThread);
    EXPECT_EQ(pumps, 0);
    EXPECT_TRUE(answer);
}

}  // namespace
