#pragma once

#include "Dialogs.h"
#include "Exception.h"

#include <QString>

#include <exception>

// Runs a handler that the event loop calls, so that no error leaves it: an error is shown in the
// standard error box and the dialog goes on. Returns false when the handler failed.
template <class Handler>
bool Guarded(Handler&& handler) {
    try {
        handler();
        return true;
    } catch (const Exception& error) {
        ShowErrorBox(error.Message());
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
