#include "app/core/background_work.h"

#include "platform/platform.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace {

constexpr std::chrono::milliseconds PumpInterval{50};

}  // namespace

TBackgroundWork::TBackgroundWork(std::function<void(int percent)> pump)
    : Pump(std::move(pump)), UiThread(std::this_thread::get_id())
{
}

void TBackgroundWork::Run(const std::function<void(const TJobOptions& jobs)>& work)
{
    TProgress progress;
    TJobOptions jobs;
    jobs.Progress = &progress;
    if (Platform::ProcessorCount() == 1) {
        work(jobs);
        return;
    }
    Done = false;
    std::exception_ptr workError;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work(jobs);
            } catch (...) {
                workError = std::current_exception();
            }
            const std::lock_guard<std::mutex> guard(Lock);
            Done = true;
            Changed.notify_all();
        });
    } catch (const std::system_error&) {
        work(jobs);  // no thread to be had: the work waits for nothing else
        return;
    }
    const std::exception_ptr pumpError = PumpUntilDone(progress);
    worker.join();
    if (workError)
        std::rethrow_exception(workError);
    if (pumpError)
        std::rethrow_exception(pumpError);
}

// Pumps once at once and then each time the interval passes without the
// work ending; a question posted meanwhile is answered first. An error the
// pump raises does not end the loop (the work still runs and may ask): the
// first one is returned once the work is done.
std::exception_ptr TBackgroundWork::PumpUntilDone(const TProgress& progress)
{
    std::exception_ptr pumpError;
    std::unique_lock<std::mutex> lock(Lock);
    bool pumpNow = true;
    for (;;) {
        if (Question) {
            AnswerPostedQuestion(lock);
            continue;
        }
        if (Done)
            break;
        if (pumpNow) {
            lock.unlock();
            try {
                Pump(progress.Percent());
            } catch (...) {
                if (!pumpError)
                    pumpError = std::current_exception();
            }
            lock.lock();
        }
        pumpNow = !Changed.wait_for(lock, PumpInterval, [this] { return Done || Question != nullptr; });
    }
    return pumpError;
}

void TBackgroundWork::AnswerPostedQuestion(std::unique_lock<std::mutex>& lock)
{
    const std::function<bool()>& question = *Question;
    lock.unlock();
    bool answer = false;
    std::exception_ptr error;
    try {
        answer = question();
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    Question = nullptr;
    Answer = answer;
    QuestionError = error;
    Answered = true;
    Changed.notify_all();
}

bool TBackgroundWork::AskOnUiThread(const std::function<bool()>& question)
{
    if (std::this_thread::get_id() == UiThread)
        return question();
    const std::lock_guard<std::mutex> oneAtATime(Asking);
    std::unique_lock<std::mutex> lock(Lock);
    Question = &question;
    Answered = false;
    Changed.notify_all();
    Changed.wait(lock, [this] { return Answered; });
    if (QuestionError)
        std::rethrow_exception(std::exchange(QuestionError, nullptr));
    return Answer;
}
