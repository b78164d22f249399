#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// The longest time the event loop went unserved while the meter ran: the gaps between the ticks
// of a 10 ms timer, counted from the meter's start to its Stop.
class TStallMeter {
public:
    TStallMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(10);
        clock_.start();
    }
    TStallMeter(const TStallMeter&) = delete;
    TStallMeter& operator=(const TStallMeter&) = delete;

    // The longest gap, in milliseconds.
    double Stop() {
        Tick();
        timer_.stop();
        return longestMs_;
    }

private:
    void Tick() {
        const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        longestMs_ = std::max(longestMs_, now - lastMs_);
        lastMs_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    double lastMs_ = 0;
    double longestMs_ = 0;
};
