#include "HelpedDialog.h"

#include "HandlerGuard.h"
#include "HelpHook.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

THelpedDialog::THelpedDialog(int helpContext, QWidget* parent)
    : QDialog(parent), topic_(helpContext) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { Guarded([this] { THelpHook::RequestHelp(helpContext_); }); });
}

THelpedDialog::~THelpedDialog() = default;

void THelpedDialog::FinishLayout() {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setFixedSize(layout()->totalMinimumSize());
}

void THelpedDialog::InstallHelp() {
    helpHook_ = std::make_unique<THelpHook>(THelpHook::HostHelpFile());
}

void THelpedDialog::RemoveHelp() {
    helpHook_.reset();
}

void THelpedDialog::btnHelpClick() {
    THelpHook::RequestHelp(topic_);
}

void THelpedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    helpContext_ = topic_;
    if (const QScreen* display = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(display->availableGeometry().center());
        move(frame.topLeft());
    }
}

void THelpedDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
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
