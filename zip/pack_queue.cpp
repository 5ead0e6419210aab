/*
 * Moves entry data from several workers to one writer through a queue of events per file. Work
 * claims file indexes and has TEntryMaker make each entry into a TSlotSink, which posts its steps
 * to that file's queue; the writer takes them with Next. Lock guards the queues, the byte count
 * and the error. RoomChanged holds back workers whose data exceeds the limit, and StepPosted wakes
 * the writer.
 */
#include "zip/pack_queue.h"

// Hands one entry's steps to the queue.
class TPackQueue::TSlotSink : public TEntrySink {
public:
    TSlotSink(TPackQueue& queue, std::size_t index) : Queue(queue), FileIndex(index) {}

    bool BeginData(const Platform::TFileStamp& stamp) override
    {
        TPackEvent event;
        event.Kind = TPackEvent::TKind::Begin;
        event.Stamp = stamp;
        return Queue.Post(FileIndex, std::move(event));
    }

    bool AddData(const std::uint8_t* data, std::size_t count) override
    {
        TPackEvent event;
        event.Kind = TPackEvent::TKind::Data;
        // Copied, as the event may wait in the queue long after this call returns.
        event.Data.assign(data, data + count);
        return Queue.Post(FileIndex, std::move(event));
    }

private:
    TPackQueue& Queue;
    std::size_t FileIndex;
};

TPackQueue::TPackQueue(const std::vector<TPackSource>& files, std::uint64_t waitingLimit)
    : Files(files), WaitingLimit(waitingLimit), Steps(files.size())
{
}

void TPackQueue::Work(bool storeOnly, bool skipIncompressible, TProgress* progress)
{
    try {
        TEntryMaker maker;
        maker.StoreOnly = storeOnly;
        maker.SkipIncompressible = skipIncompressible;
        maker.Progress = progress;
        for (;;) {
            // The atomic increment gives each index to one worker only.
            const std::size_t index = NextToClaim++;
            if (index >= Files.size() || Stopped)
                return;
            TSlotSink sink(*this, index);
            // Kind is End by default, and without Data this step is posted without waiting for
            // room.
            TPackEvent end;
            end.Made = maker.MakeFromFile(Files[index], sink);
            Post(index, std::move(end));
        }
    } catch (...) {
        Abort(std::current_exception());
    }
}

bool TPackQueue::Post(std::size_t index, TPackEvent event)
{
    // Read before the event is moved away. With a limit of 100 and 80 bytes waiting, a step of 30
    // waits unless its entry is the one being written.
    const std::uint64_t bytes = event.Data.size();
    std::unique_lock<std::mutex> lock(Lock);
    // The entry being written always goes ahead, so the writer never waits
    // for room that only it can make.
    RoomChanged.wait(lock,
                     [&] { return Stopped || bytes == 0 || index == Writing || WaitingBytes + bytes <= WaitingLimit; });
    if (Stopped)
        return false;
    WaitingBytes += bytes;
    Steps[index].push_back(std::move(event));
    StepPosted.notify_one();
    return true;
}

TPackEvent TPackQueue::Next(std::size_t index)
{
    std::unique_lock<std::mutex> lock(Lock);
    if (Writing != index) {
        Writing = index;
        // Wakes all of them, since just the worker making this entry is newly free to pass the
        // limit and notify_one could pick another.
        RoomChanged.notify_all();
    }
    std::deque<TPackEvent>& steps = Steps[index];
    StepPosted.wait(lock, [&] { return !steps.empty() || Error; });
    // Steps already queued are handed out before the error is.
    if (steps.empty()) {
        TPackEvent failed;
        failed.Error = Error;
        return failed;
    }
    TPackEvent event = std::move(steps.front());
    steps.pop_front();
    if (!event.Data.empty()) {
        WaitingBytes -= event.Data.size();
        RoomChanged.notify_all();
    }
    return event;
}

void TPackQueue::Stop()
{
    // Held while Stopped changes, so that a worker between testing its condition and falling
    // asleep cannot miss the wake-up.
    const std::lock_guard<std::mutex> lock(Lock);
    Stopped = true;
    RoomChanged.notify_all();
}

void TPackQueue::Abort(std::exception_ptr error)
{
    const std::lock_guard<std::mutex> lock(Lock);
    // The first error wins; later ones are dropped.
    if (!Error)
        Error = error;
    Stopped = true;
    RoomChanged.notify_all();
    StepPosted.notify_one();
}
