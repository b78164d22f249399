/*
 * Queues objects and destroys them on a single worker thread. One mutex guards the queue and its
 * flags, and one condition variable wakes both the worker and Wait. The destructor sets the stop
 * flag, which overrides holds, and the worker leaves only once the queue is empty.
 */
#include "Reaper.h"

TReaper::~TReaper() {
    {
        const std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void TReaper::Enqueue(std::unique_ptr<TGarbage> garbage) {
    {
        const std::scoped_lock lock(mutex_);
        queue_.push_back(std::move(garbage));
        if (!worker_.joinable())
            worker_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

void TReaper::Wait() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: the last object may still be in its destructor.
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void TReaper::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return (!queue_.empty() && holds_ == 0) || stopping_; });
        if (queue_.empty())
            return;
        std::unique_ptr<TGarbage> garbage = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Unlocked while the destructor runs, so that Enqueue is not held up by it.
        lock.unlock();
        garbage.reset();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

TReaper::THold::THold(TReaper& reaper) : reaper_(reaper) {
    const std::scoped_lock lock(reaper_.mutex_);
    ++reaper_.holds_;
}

TReaper::THold::~THold() {
    {
        const std::scoped_lock lock(reaper_.mutex_);
        --reaper_.holds_;
    }
    reaper_.changed_.notify_all();
}

TReaper& Reaper() {
    static TReaper reaper;
    return reaper;
}
