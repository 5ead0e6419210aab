// Sharing the entries of a packing or an unpacking out among workers, and
// telling how far it is.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// How far a packing or an unpacking is, in bytes of the files: set up before
// the workers start, added to by them, read from any thread.
class TProgress {
public:
    // When set (before the work starts), called with each new whole percent,
    // in rising order, on whichever thread reached it.
    std::function<void(int percent)> OnPercent;

    // Starts counting towards `totalBytes`.
    void Start(std::uint64_t totalBytes);
    // Counts `bytes` more as done.
    void Add(std::uint64_t bytes);
    // Whole percent done, 0 to 100: 0 until Start, 100 for nothing to do.
    int Percent() const;

private:
    static int PercentOf(std::uint64_t done, std::uint64_t total);

    std::atomic<std::uint64_t> Total{0};
    std::atomic<std::uint64_t> Done{0};
    std::atomic<bool> StartedAny{false};
    std::mutex ReportLock;  // keeps OnPercent's calls in order
    int Reported = 0;
};

// How a packing or an unpacking shares its work out.
struct TJobOptions {
    // Entries worked on at once; 0: one per processor this process may use.
    // 1 works through them one after another on the calling thread.
    unsigned Jobs = 0;
    // When given, counts the bytes done.
    TProgress* Progress = nullptr;
    // When given, an unpacking's workers take no further entry once it holds
    // true (those being written are finished), and the unpacking fails as
    // for damaged data, its reason saying it was stopped. The packing does
    // not look at it.
    const std::atomic<bool>* Stop = nullptr;
};

// The number of workers `options` asks for, for `entries` entries: Jobs, or
// Platform::ProcessorCount() for 0; never more than the entries, at least 1.
unsigned WorkerCount(const TJobOptions& options, std::size_t entries);

// Threads that each run `work` once, joined when the object goes. A thread
// that the system refuses is left out: Started() tells how many run.
class TWorkerThreads {
public:
    TWorkerThreads(unsigned count, const std::function<void()>& work);
    ~TWorkerThreads();
    TWorkerThreads(const TWorkerThreads&) = delete;
    TWorkerThreads& operator=(const TWorkerThreads&) = delete;

    unsigned Started() const { return static_cast<unsigned>(Threads.size()); }
    // Waits for every thread to end.
    void Join();

private:
    std::vector<std::thread> Threads;
};
