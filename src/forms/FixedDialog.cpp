/*
 * Gives a form a size the user cannot change and keeps Enter and Escape from ending it by
 * accident. A derived form calls FinishLayout once its layout and buttons exist, because the
 * method reads both.
 */
#include "FixedDialog.h"

#include "CentreOnScreen.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>

TFixedDialog::TFixedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {}

TFixedDialog::~TFixedDialog() = default;

void TFixedDialog::FinishLayout(QPushButton& ok, QPushButton& cancel, TFixedSize size) {
    connect(&ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(&cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Push buttons in a QDialog start as auto-default, which would let Enter press one without the
    // focus.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    switch (size) {
    case TFixedSize::LayoutMinimum:
        setFixedSize(layout()->totalMinimumSize());
        break;
    case TFixedSize::LayoutHint:
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        break;
    }
}

void TFixedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as restoring a minimised window, keeps the place the user gave it.
    if (!event->spontaneous())
        CentreOnScreen(*this);
}

void TFixedDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Swallowed, because QDialog would reject on Escape.
    case Qt::Key_Escape:
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        break;
    default:
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}
