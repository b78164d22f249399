/*
 * Keeps Enter, Return and Escape from reaching QDialog, whose own handling would press a default
 * button or reject the dialog.
 */
#include "DialogKeys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

bool HandleNoDefaultButtonKey(QDialog& dialog, QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Escape:
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QPushButton*>(dialog.focusWidget()))
            button->click();
        break;
    default:
        return false;
    }
    event.accept();
    return true;
}
