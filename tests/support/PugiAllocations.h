#pragma once

#include <QDeadlineTimer>
#include <QThread>
#include <pugixml.hpp>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_set>

// pugixml's heap, watched while one of these lives: the blocks taken on another thread than the
// one that made the watch, and which thread frees them. Such a thread waits in its first block
// until Release, so that the test sees the work in progress.
class TPugiAllocations {
public:
    TPugiAllocations() {
        watchingThread_ = std::this_thread::get_id();
        takenAside_.clear();
        anyTakenAside_ = false;
        freedHere_ = 0;
        freedAside_ = 0;
        released_ = false;
        pugi::set_memory_management_functions(&Allocate, &Deallocate);
    }
    // Both take from malloc: a block taken before the watch may be freed during it, and the
    // reverse.
    ~TPugiAllocations() {
        Release();
        pugi::set_memory_management_functions(previousAllocate_, previousDeallocate_);
    }
    TPugiAllocations(const TPugiAllocations&) = delete;
    TPugiAllocations& operator=(const TPugiAllocations&) = delete;

    // Whether a block was taken on another thread.
    bool TakenAside() const { return anyTakenAside_; }
    // Of the blocks taken on another thread: how many the watching thread freed, and any other.
    int FreedHere() const { return freedHere_; }
    int FreedAside() const { return freedAside_; }
    void Release() { released_ = true; }

private:
    static void* Allocate(size_t size) {
        if (std::this_thread::get_id() == watchingThread_)
            return std::malloc(size);
        anyTakenAside_ = true;
        // A generous bound turns a fault into a failure instead of a hang.
        const QDeadlineTimer failSafe(60000);
        while (!released_ && !failSafe.hasExpired())
            QThread::msleep(1);
        void* block = std::malloc(size);
        const std::scoped_lock lock(mutex_);
        takenAside_.insert(block);
        return block;
    }
    static void Deallocate(void* block) {
        {
            const std::scoped_lock lock(mutex_);
            if (takenAside_.erase(block) > 0)
                ++(std::this_thread::get_id() == watchingThread_ ? freedHere_ : freedAside_);
        }
        std::free(block);
    }

    static inline std::thread::id watchingThread_;
    static inline std::mutex mutex_;
    static inline std::unordered_set<void*> takenAside_;
    static inline std::atomic<bool> anyTakenAside_{false};
    static inline std::atomic<int> freedHere_{0};
    static inline std::atomic<int> freedAside_{0};
    static inline std::atomic<bool> released_{false};

    const pugi::allocation_function previousAllocate_ = pugi::get_memory_allocation_function();
    const pugi::deallocation_function previousDeallocate_ =
        pugi::get_memory_deallocation_function();
};
