#pragma once

#include "Reaper.h"

#include <future>
#include <memory>

// Keeps a reaper busy until the gate opens: what is handed over meanwhile waits in its queue.
class TReaperGate {
public:
    explicit TReaperGate(TReaper& reaper) {
        reaper.Free(std::make_unique<TBlocker>(opened_.get_future()));
    }
    ~TReaperGate() { Open(); }
    TReaperGate(const TReaperGate&) = delete;
    TReaperGate& operator=(const TReaperGate&) = delete;

    void Open() {
        if (open_)
            return;
        open_ = true;
        opened_.set_value();
    }

private:
    struct TBlocker {
        explicit TBlocker(std::future<void> opened) : Opened(std::move(opened)) {}
        ~TBlocker() { Opened.wait(); }
        std::future<void> Opened;
    };

    std::promise<void> opened_;
    bool open_ = false;
};
