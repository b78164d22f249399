#pragma once

#include "ReadingStep.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class TAdsConnection;
class TfrmReadingProgress;

// Keeps the windows answering while the firm database is read on a connection, for its
// lifetime: each wait serves the event loop, without the user's input until the step has run for
// a second, then with the progress window up and every other window disabled. Closing any window
// meanwhile, the progress window included, cancels the step like its Cancel button.
class TReadingProgressObserver : public QObject, public TReadingObserver {
public:
    explicit TReadingProgressObserver(TAdsConnection& connection);
    ~TReadingProgressObserver() override;

    void Reading(const TReadingProgress& progress) override;
    void ReadingEnded() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowWindow();
    void Cancel();

    TReadingMonitor& monitor_;
    std::unique_ptr<TfrmReadingProgress> window_;
    std::vector<QPointer<QWidget>> disabled_;
    bool watching_ = false;
};

// How long a step reads before the progress window shows.
inline constexpr int ReadingProgressDelayMs = 1000;
