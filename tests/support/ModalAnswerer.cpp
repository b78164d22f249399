#include "ModalAnswerer.h"

#include "Dialogs.h"

#include <QApplication>

TModalAnswerer::TModalAnswerer(THandler handler, TDialogHandler dialogHandler)
    : handler_(std::move(handler)), dialogHandler_(std::move(dialogHandler)),
      answeredBefore_(qApp->property(AnsweredByTestProperty)) {
    qApp->setProperty(AnsweredByTestProperty, true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
}

TModalAnswerer::~TModalAnswerer() {
    qApp->setProperty(AnsweredByTestProperty, answeredBefore_);
}

void TModalAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || seen_.contains(modal))
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen_.append(box);
        texts_.append(box->text());
        if (handler_)
            handler_(*box, texts_.size() - 1);
        else
            box->accept();
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog || !dialogHandler_)
        return;
    seen_.append(dialog);
    dialogs_.append(dialog->objectName());
    dialogHandler_(*dialog);
}
