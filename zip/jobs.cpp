/*
 * Counts finished bytes into percentages and runs one function on several threads.
 * TProgress::Start must come before the workers' first Add, as it resets the counters without
 * taking the lock.
 */
#include "zip/jobs.h"

#include <algorithm>
#include <system_error>

#include "platform/platform.h"

void TProgress::Start(std::uint64_t totalBytes)
{
    Total = totalBytes;
    Done = 0;
    Reported = 0;
    StartedAny = true;
}

int TProgress::PercentOf(std::uint64_t done, std::uint64_t total)
{
    if (total == 0)
        return 100;
    return static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
}

void TProgress::Add(std::uint64_t bytes)
{
    // The sum is taken from the atomic addition itself, so each thread sees its own new total.
    const std::uint64_t done = Done += bytes;
    if (!OnPercent)
        return;
    const int percent = PercentOf(done, Total);
    const std::lock_guard<std::mutex> lock(ReportLock);
    // A thread that reached 41 may get the lock after one that reported 42; its call is dropped.
    // OnPercent runs under this lock, so it must not call Add.
    if (percent <= Reported)
        return;
    Reported = percent;
    OnPercent(percent);
}

int TProgress::Percent() const
{
    return StartedAny ? PercentOf(Done, Total) : 0;
}

unsigned WorkerCount(const TJobOptions& options, std::size_t entries)
{
    const unsigned wanted = options.Jobs > 0 ? options.Jobs : Platform::ProcessorCount();
    // With no entries the minimum is 0, raised to 1.
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(wanted, entries)));
}

TWorkerThreads::TWorkerThreads(unsigned count, const std::function<void()>& work)
{
    Threads.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i)
            Threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Out of threads: the ones that started carry the work.
    }
}

TWorkerThreads::~TWorkerThreads()
{
    Join();
}

void TWorkerThreads::Join()
{
    for (std::thread& thread : Threads)
        if (thread.joinable())
            thread.join();
}
