#include "zip/jobs.h"

#include <algorithm>
#include <system_error>

#include "platform/platform.h"

void TProgress::Start(std::uint64_t totalBytes)
{
    total_ = totalBytes;
    done_ = 0;
    reported_ = 0;
    started_ = true;
}

int TProgress::PercentOf(std::uint64_t done, std::uint64_t total)
{
    if (total == 0)
        return 100;
    return static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
}

void TProgress::Add(std::uint64_t bytes)
{
    const std::uint64_t done = done_ += bytes;
    if (!OnPercent)
        return;
    const int percent = PercentOf(done, total_);
    const std::lock_guard<std::mutex> lock(reportLock_);
    if (percent <= reported_)
        return;
    reported_ = percent;
    OnPercent(percent);
}

int TProgress::Percent() const
{
    return started_ ? PercentOf(done_, total_) : 0;
}

unsigned WorkerCount(const TJobOptions& options, std::size_t entries)
{
    const unsigned wanted = options.Jobs > 0 ? options.Jobs : Platform::ProcessorCount();
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(wanted, entries)));
}

TWorkerThreads::TWorkerThreads(unsigned count, const std::function<void()>& work)
{
    threads_.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back(work);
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
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}
