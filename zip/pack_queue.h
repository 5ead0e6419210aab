// The entries of a packing on several threads: workers make them, claimed in
// the archive's order, and one writer takes what they made, entry by entry.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

#include "zip/entry_maker.h"

// One step of an entry made by a worker, as the writer takes it.
struct TPackEvent {
    enum class TKind { Begin, Data, End };
    TKind Kind = TKind::End;
    Platform::TFileStamp Stamp;      // Begin: the source's stamp
    std::vector<std::uint8_t> Data;  // Data: the next bytes of the entry's data
    TMadeEntry Made;                 // End: what came of the entry
    std::exception_ptr Error;        // End: what a worker raised, to raise again
};

class TPackQueue {
public:
    // `waitingLimit`: the most bytes of entry data that may wait for the
    // writer, the entry being written aside.
    TPackQueue(const std::vector<TPackSource>& files, std::uint64_t waitingLimit);

    // A worker's whole life: makes entries (TEntryMaker with `storeOnly` and
    // `skipIncompressible`, bytes read counted in `progress`) until none is
    // left or Stop.
    void Work(bool storeOnly, bool skipIncompressible, TProgress* progress);
    // The writer's next step of entry `index`, waiting for it. From the
    // first call on, that entry is the one being written.
    TPackEvent Next(std::size_t index);
    // Ends the work: workers give up their entries at the next step.
    void Stop();

private:
    class TSlotSink;

    // Adds a step to entry `index`; Data waits for room first. False when
    // the work was stopped.
    bool Post(std::size_t index, TPackEvent event);
    // Stops the work because a worker raised `error`: the writer raises it.
    void Abort(std::exception_ptr error);

    const std::vector<TPackSource>& Files;
    const std::uint64_t WaitingLimit;
    std::atomic<std::size_t> NextToClaim{0};
    std::atomic<bool> Stopped{false};

    std::mutex Lock;
    std::condition_variable StepPosted;         // the writer waits here
    std::condition_variable RoomChanged;        // workers with data wait here
    std::vector<std::deque<TPackEvent>> Steps;  // per entry, in order
    std::size_t Writing = 0;                    // the entry being written
    std::uint64_t WaitingBytes = 0;             // bytes of Data steps not yet taken
    std::exception_ptr Error;
};
