#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Frees large objects on a worker thread, so that the call that made them returns at once.
//
// Hand over only what nothing else can reach any more: the worker runs the object's destructor
// while the caller goes on. What the object shares with live objects must be shared through
// atomic counts (Qt's implicitly shared values are); no observer, event or other pointer into
// the caller's objects may remain in it.
class TReaper {
public:
    TReaper() = default;
    // Frees what was handed over, then ends the worker.
    ~TReaper();
    TReaper(const TReaper&) = delete;
    TReaper& operator=(const TReaper&) = delete;

    template <class T>
    void Free(std::unique_ptr<T> object) {
        if (object)
            Enqueue(std::make_unique<THeld<T>>(std::move(object)));
    }
    // Returns once everything handed over so far is freed; not while the caller holds the reaper.
    void Wait();

    // While a hold lives the worker frees nothing: what a teardown hands over waits until the
    // teardown is done, so that the two do not contend for the allocator's locks.
    class THold {
    public:
        explicit THold(TReaper& reaper);
        ~THold();
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        TReaper& reaper_;
    };

private:
    struct TGarbage {
        virtual ~TGarbage() = default;
    };
    template <class T>
    struct THeld : TGarbage {
        explicit THeld(std::unique_ptr<T> object) : Object(std::move(object)) {}
        std::unique_ptr<T> Object;
    };

    void Enqueue(std::unique_ptr<TGarbage> garbage);
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<TGarbage>> queue_;
    // The worker is freeing one it took from the queue.
    bool busy_ = false;
    int holds_ = 0;
    bool stopping_ = false;
    // Started with the first object handed over; declared last, so that it is joined before the
    // members it uses go.
    std::thread worker_;
};

// The library's reaper: a call waits for it before it starts, and unloading the library or
// ending the process waits for it too.
TReaper& Reaper();
