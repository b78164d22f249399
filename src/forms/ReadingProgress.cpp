/*
 * Serves the event loop from inside a long read and gives the user a way to cancel it. Reading is
 * called again and again during a step and moves from silent serving to a window with progress;
 * ReadingEnded undoes whatever of this was set up, so it can be called at any stage.
 */
#include "ReadingProgress.h"

#include "AdsConnection.h"
#include "CentreOnScreen.h"
#include "formReadingProgress.h"

#include <QApplication>
#include <QCloseEvent>

TReadingProgressObserver::TReadingProgressObserver(TAdsConnection& connection)
    : monitor_(connection.Reading()) {
    monitor_.Observer = this;
}

TReadingProgressObserver::~TReadingProgressObserver() {
    // Another observer may have taken the place since; it is left alone.
    if (monitor_.Observer == this)
        monitor_.Observer = nullptr;
    ReadingEnded();
}

void TReadingProgressObserver::Reading(const TReadingProgress& progress) {
    if (!watching_) {
        qApp->installEventFilter(this);
        watching_ = true;
    }
    if (progress.ElapsedMs < ReadingProgressDelayMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    if (!window_)
        ShowWindow();
    window_->ShowProgress(progress);
    QCoreApplication::processEvents();
}

void TReadingProgressObserver::ShowWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Windows already disabled are not listed, so ReadingEnded does not enable them by
        // mistake. The progress window is made after this loop and stays enabled.
        if (window->isVisible() && window->isEnabled()) {
            window->setEnabled(false);
            disabled_.emplace_back(window);
        }
    }
    window_ = std::make_unique<TfrmReadingProgress>();
    window_->OnCancel = [this] {
        Cancel();
    };
    // The wait cursor of the step would hide that Cancel can be pressed.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    window_->show();
    CentreOnScreen(*window_);
    window_->raise();
    window_->activateWindow();
}

void TReadingProgressObserver::ReadingEnded() {
    if (watching_) {
        qApp->removeEventFilter(this);
        watching_ = false;
    }
    if (!window_)
        return;
    window_.reset();
    QGuiApplication::restoreOverrideCursor();
    // A window may have been deleted during the step; its QPointer is then null.
    for (const QPointer<QWidget>& window : disabled_)
        if (window)
            window->setEnabled(true);
    disabled_.clear();
}

void TReadingProgressObserver::Cancel() {
    monitor_.RequestCancel();
    if (window_)
        window_->ShowCancelling();
}

bool TReadingProgressObserver::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the application and sees the events of all its objects, so it picks out
    // Close events of top-level widgets.
    if (event->type() != QEvent::Close || !watched->isWidgetType() ||
        !static_cast<QWidget*>(watched)->isWindow())
        return false;
    event->ignore();
    Cancel();
    return true;
}
