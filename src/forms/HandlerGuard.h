#pragma once

#include "Dialogs.h"
#include "Exception.h"

#include <QString>

#include <exception>
#include <utility>

// Runs one handler that the event loop calls. No error leaves it: an error is shown in the
// standard error box and the dialog goes on.
template <class Handler>
void Guarded(Handler&& handler) noexcept {
    try {
        try {
            std::forward<Handler>(handler)();
        } catch (const Exception& e) {
            ShowErrorBox(e.Message());
        } catch (const std::exception& e) {
            ShowErrorBox(QString::fromLocal8Bit(e.what()));
        }
    } catch (...) {
        // Nothing may cross the event loop, not even a failure to show the error.
    }
}

// Runs a step whose errors are discarded without a message; what the step opened is freed by
// its own guards on the way out.
template <class Step>
void Discarding(Step&& step) noexcept {
    try {
        std::forward<Step>(step)();
    } catch (...) {
    }
}
