/*
 * Every 5 ms this looks for an active modal QMessageBox, records its text and answers it once, by
 * the handler or by accepting it.
 */
#include "ModalAnswerer.h"

#include <QApplication>

TModalAnswerer::TModalAnswerer(THandler handler) : handler_(std::move(handler)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
}

void TModalAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || seen_.contains(box))
        return;
    // Marked before the handler runs, so a poll from a nested event loop skips this box.
    seen_.append(box);
    texts_.append(box->text());
    if (handler_)
        handler_(*box, texts_.size() - 1);
    else
        box->accept();
}
