/*
 * Hands objects to a TReaper and checks that they are freed on another thread, and that Wait and
 * the reaper's destructor return only once that is done. A TCounted records its own destruction in
 * the TFreed it refers to, so a test declares the TFreed first and it outlives the reaper. Two
 * tests use a TReaperGate to keep the freeing back until Open.
 */
#include "Reaper.h"

#include "ReaperGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Counts the objects freed and notes the threads that freed them.
struct TFreed {
    std::atomic<int> Count{0};
    std::mutex Mutex;
    std::vector<std::thread::id> Threads;
};

class TCounted {
public:
    explicit TCounted(TFreed& freed) : freed_(freed) {}
    ~TCounted() {
        const std::scoped_lock lock(freed_.Mutex);
        freed_.Threads.push_back(std::this_thread::get_id());
        ++freed_.Count;
    }

private:
    TFreed& freed_;
};

TEST(Reaper, FreesWhatIsHandedOverOnItsOwnThreadAndWaitReturnsOnceItIsFreed) {
    TFreed freed;
    TReaper reaper;
    TReaperGate gate(reaper);
    reaper.Free(std::make_unique<TCounted>(freed));
    reaper.Free(std::make_unique<TCounted>(freed));
    // The gate is still closed, so the count must be 0 here however the threads are scheduled.
    EXPECT_EQ(freed.Count, 0) << "Free returned before the object was freed";

    // Opened from a second thread, since this one may already be blocked in Wait.
    std::thread opener([&gate] { gate.Open(); });
    reaper.Wait();
    EXPECT_EQ(freed.Count, 2);
    opener.join();
    for (const std::thread::id thread : freed.Threads)
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(Reaper, WaitsForNothingWhenNothingWasHandedOver) {
    TReaper reaper;
    reaper.Wait();
    // A null pointer leaves nothing to free, and the Wait after it must still return.
    reaper.Free(std::unique_ptr<TCounted>());
    reaper.Wait();
}

TEST(Reaper, WhatIsHandedOverDuringAHoldIsFreedOnceTheHoldEnds) {
    TFreed freed;
    TReaper reaper;
    {
        const TReaper::THold hold(reaper);
        reaper.Free(std::make_unique<TCounted>(freed));
    }
    reaper.Wait();
    EXPECT_EQ(freed.Count, 1);
}

TEST(Reaper, GoingAwayFreesEverythingStillQueuedOnItsThread) {
    TFreed freed;
    {
        TReaper reaper;
        TReaperGate gate(reaper);
        for (int object = 0; object < 3; ++object)
            reaper.Free(std::make_unique<TCounted>(freed));
        gate.Open();
    }
    EXPECT_EQ(freed.Count, 3);
    for (const std::thread::id thread : freed.Threads)
        EXPECT_NE(thread, std::this_thread::get_id());
}

} // namespace
