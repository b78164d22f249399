#include "ModalAnswerer.h"

#include "Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// Fails the test for a box or dialog that nobody answers, and rejects it: a box with its escape
// button, when it has one.
void RejectUnanswered(QDialog& dialog, const QString& text) {
    ADD_FAILURE() << "No one answers \"" << dialog.windowTitle().toStdString() << "\" ("
                  << dialog.objectName().toStdString() << "): " << text.toStdString();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    if (qobject_cast<QMessageBox*>(&dialog))
        QCoreApplication::sendEvent(&dialog, &escape);
    if (dialog.isVisible())
        dialog.reject();
}

} // namespace

void Press(QMessageBox& box, QMessageBox::StandardButton button) {
    QAbstractButton* pressed = box.button(button);
    if (!pressed) {
        RejectUnanswered(box,
                         QStringLiteral("it has no button %1: %2").arg(button).arg(box.text()));
        return;
    }
    pressed->click();
}

void PressOK(QMessageBox& box, qsizetype) {
    Press(box, QMessageBox::Ok);
}

TModalAnswerer::TModalAnswerer(THandler handler, TDialogHandler dialogHandler)
    : handler_(std::move(handler)), dialogHandler_(std::move(dialogHandler)),
      answeredBefore_(qApp->property(AnsweredByTestProperty)) {
    qApp->setProperty(AnsweredByTestProperty, true);
    // A modal window already up is its own answerer's: once the windows that come up while this
    // one lives have gone, it is the active modal window again.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isModal())
            seen_.append(window);
    }
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
}

TModalAnswerer::~TModalAnswerer() {
    qApp->setProperty(AnsweredByTestProperty, answeredBefore_);
}

void TModalAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A window that waits (for its load) is answered once it takes input, as a user would.
    if (!modal || !modal->isEnabled() || seen_.contains(modal))
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen_.append(box);
        texts_.append(box->text());
        if (handler_)
            handler_(*box, texts_.size() - 1);
        else
            RejectUnanswered(*box, box->text());
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog)
        return;
    seen_.append(dialog);
    dialogs_.append(dialog->objectName());
    if (dialogHandler_)
        dialogHandler_(*dialog);
    else
        RejectUnanswered(*dialog, QStringLiteral("a dialog"));
}
