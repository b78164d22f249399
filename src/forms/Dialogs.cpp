#include "Dialogs.h"

#include <QGuiApplication>
#include <QMessageBox>

void ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.exec();
}
