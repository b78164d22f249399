#include "ModalAnswerer.h"

#include "Dialogs.h"

#include <QApplication>

TModalAnswerer::TModalAnswerer(THandler handler)
    : handler_(std::move(handler)), answeredBefore_(qApp->property(AnsweredByTestProperty)) {
    qApp->setProperty(AnsweredByTestProperty, true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
}

TModalAnswerer::~TModalAnswerer() {
    qApp->setProperty(AnsweredByTestProperty, answeredBefore_);
}

void TModalAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || seen_.contains(box))
        return;
    seen_.append(box);
    texts_.append(box->text());
    if (handler_)
        handler_(*box, texts_.size() - 1);
    else
        box->accept();
}
