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
// their texts; the handler answers each box with one of its buttons (PressOK for the plain
// boxes). A modal dialog that is not a message box goes to the dialog handler. A box or dialog
// that no handler is there for fails the test, naming it, and is rejected, so that the test goes
// on. A modal dialog that is already up when the answerer starts is not its to answer; one that
// is disabled is answered once it is enabled. While the
// answerer lives the boxes are shown, also on a platform that no one can see
// (AnsweredByTestProperty).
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

// Clicks the box's own button; fails the test when the box has no such button, and then
// rejects the box.
void Press(QMessageBox& box, QMessageBox::StandardButton button);
// The handler of a test that expects only boxes with an OK button, and presses it.
void PressOK(QMessageBox& box, qsizetype index);
