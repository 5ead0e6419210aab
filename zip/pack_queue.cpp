#include "zip/pack_queue.h"

// Hands one entry's steps to the queue.
class TPackQueue::TSlotSink : public TEntrySink {
public:
    TSlotSink(TPackQueue& queue, std::size_t index) : queue_(queue), index_(index) {}

    bool BeginData(const Platform::TFileStamp& stamp) override
    {
        TPackEvent event;
        event.Kind = TPackEvent::TKind::Begin;
        event.Stamp = stamp;
        return queue_.Post(index_, std::move(event));
    }

    bool AddData(const std::uint8_t* data, std::size_t count) override
    {
        TPackEvent event;
        event.Kind = TPackEvent::TKind::Data;
        event.Data.assign(data, data + count);
        return queue_.Post(index_, std::move(event));
    }

private:
    TPackQueue& queue_;
    std::size_t index_;
};

TPackQueue::TPackQueue(const std::vector<TPackSource>& files, std::uint64_t waitingLimit)
    : files_(files), waitingLimit_(waitingLimit), steps_(files.size())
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
            const std::size_t index = nextToClaim_++;
            if (index >= files_.size() || stopped_)
                return;
            TSlotSink sink(*this, index);
            TPackEvent end;
            end.Made = maker.MakeFromFile(files_[index], sink);
            Post(index, std::move(end));
        }
    } catch (...) {
        Abort(std::current_exception());
    }
}

bool TPackQueue::Post(std::size_t index, TPackEvent event)
{
    const std::uint64_t bytes = event.Data.size();
    std::unique_lock<std::mutex> lock(lock_);
    // The entry being written always goes ahead, so the writer never waits
    // for room that only it can make.
    roomChanged_.wait(lock, [&] {
        return stopped_ || bytes == 0 || index == writing_ || waitingBytes_ + bytes <= waitingLimit_;
    });
    if (stopped_)
        return false;
    waitingBytes_ += bytes;
    steps_[index].push_back(std::move(event));
    stepPosted_.notify_one();
    return true;
}

TPackEvent TPackQueue::Next(std::size_t index)
{
    std::unique_lock<std::mutex> lock(lock_);
    if (writing_ != index) {
        writing_ = index;
        roomChanged_.notify_all();
    }
    std::deque<TPackEvent>& steps = steps_[index];
    stepPosted_.wait(lock, [&] { return !steps.empty() || error_; });
    if (steps.empty()) {
        TPackEvent failed;
        failed.Error = error_;
        return failed;
    }
    TPackEvent event = std::move(steps.front());
    steps.pop_front();
    if (!event.Data.empty()) {
        waitingBytes_ -= event.Data.size();
        roomChanged_.notify_all();
    }
    return event;
}

void TPackQueue::Stop()
{
    const std::lock_guard<std::mutex> lock(lock_);
    stopped_ = true;
    roomChanged_.notify_all();
}

void TPackQueue::Abort(std::exception_ptr error)
{
    const std::lock_guard<std::mutex> lock(lock_);
    if (!error_)
        error_ = error;
    stopped_ = true;
    roomChanged_.notify_all();
    stepPosted_.notify_one();
}
