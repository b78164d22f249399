#pragma once

#include "Dialogs.h"
#include "Exception.h"

#include <QAbstractButton>
#include <QString>

#include <exception>
#include <utility>

// Runs a step and shows the error it throws, an Exception or a standard exception, with show
// (ShowErrorBox or ShowMessage). Anything else it throws, and a failure to show the error, passes
// on.
template <class Step>
void ShowingErrors(void (*show)(const QString&), Step&& step) {
    try {
        std::forward<Step>(step)();
    } catch (const Exception& e) {
        show(e.Message());
    } catch (const std::exception& e) {
        show(QString::fromLocal8Bit(e.what()));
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

// Runs one handler that the event loop calls. No error leaves it: an error is shown in the
// standard error box and the dialog goes on. Nothing may cross the event loop, not even a
// failure to show the error.
template <class Handler>
void Guarded(Handler&& handler) noexcept {
    Discarding([&] { ShowingErrors(ShowErrorBox, std::forward<Handler>(handler)); });
}

// The button's click runs the handler, guarded, for as long as the receiver lives.
template <class Handler>
void ConnectGuardedClick(QAbstractButton& button, const QObject& receiver, Handler handler) {
    QObject::connect(&button, &QAbstractButton::clicked, &receiver,
                     [handler = std::move(handler)] { Guarded(handler); });
}
