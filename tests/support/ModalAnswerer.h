#pragma once

#include <QDialog>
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
// A modal dialog that is not a message box goes to the dialog handler, when there is one.
class TModalAnswerer {
public:
    using THandler = std::function<void(QMessageBox& box, qsizetype index)>;
    using TDialogHandler = std::function<void(QDialog& dialog)>;

    explicit TModalAnswerer(THandler handler = {}, TDialogHandler dialogHandler = {});
    ~TModalAnswerer();
    TModalAnswerer(const TModalAnswerer&) = delete;
    TModalAnswerer& operator=(const TModalAnswerer&) = delete;

    const QStringList& Texts() const { return texts_; }
    // The object names of the dialogs handed to the dialog handler, in order.
    const QStringList& Dialogs() const { return dialogs_; }

private:
    void Poll();

    THandler handler_;
    TDialogHandler dialogHandler_;
    QVariant answeredBefore_;
    QTimer timer_;
    QStringList texts_;
    QStringList dialogs_;
    QList<QPointer<QWidget>> seen_;
};
