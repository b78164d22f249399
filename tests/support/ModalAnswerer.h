#pragma once

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>

// Answers the message boxes of the code under test from the event loop, in order, and keeps
// their texts. By default each box is accepted at once; a handler may answer it itself. While it
// lives the boxes are shown, also on a platform that no one can see (AnsweredByTestProperty).
class TModalAnswerer {
public:
    using THandler = std::function<void(QMessageBox& box, qsizetype index)>;

    explicit TModalAnswerer(THandler handler = {});
    ~TModalAnswerer();
    TModalAnswerer(const TModalAnswerer&) = delete;
    TModalAnswerer& operator=(const TModalAnswerer&) = delete;

    const QStringList& Texts() const { return texts_; }

private:
    void Poll();

    THandler handler_;
    QVariant answeredBefore_;
    QTimer timer_;
    QStringList texts_;
    QList<QPointer<QMessageBox>> seen_;
};
