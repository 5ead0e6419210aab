// Running a long piece of work (a packing, an unpacking) away from the UI
// thread while that thread goes on repainting and showing how far it is.
#pragma once

#include "zip/jobs.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TBackgroundWork {
public:
    // `pump` is called on the UI thread while the work runs, about every
    // 50 ms and once at its start, with the whole percent done so far: it
    // processes the events that are not user input and shows the percent.
    explicit TBackgroundWork(std::function<void(int percent)> pump);
    TBackgroundWork(const TBackgroundWork&) = delete;
    TBackgroundWork& operator=(const TBackgroundWork&) = delete;

    // Runs `work` with job options of the default job count whose progress
    // the pump shows, on a thread of its own, and returns when it has
    // ended; meanwhile the calling (UI) thread pumps and runs the questions
    // that the work asks through AskOnUiThread. An error the work raises is
    // raised here, on the calling thread. With one processor (or no thread
    // to be had) the work runs on the calling thread and nothing is pumped.
    void Run(const std::function<void(const TJobOptions& jobs)>& work);

    // Called by the work: runs `question` on the UI thread, between two
    // pumps, and returns its answer (an error it raises is raised here).
    // Called on the UI thread itself, it runs `question` at once.
    bool AskOnUiThread(const std::function<bool()>& question);

private:
    // The UI thread's loop while the work's thread runs; the first error
    // that the pump raised, if any.
    std::exception_ptr PumpUntilDone(const TProgress& progress);
    void AnswerPostedQuestion(std::unique_lock<std::mutex>& lock);

    std::function<void(int)> Pump;
    std::thread::id UiThread;

    std::mutex Asking;  // one question at a time
    std::mutex Lock;    // guards what follows
    std::condition_variable Changed;
    bool Done = false;                                // the work's thread has ended
    const std::function<bool()>* Question = nullptr;  // posted by the work, not yet taken up
    bool Answered = false;
    bool Answer = false;
    std::exception_ptr QuestionError;
};
