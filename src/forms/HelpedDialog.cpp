#include "HelpedDialog.h"

#include "CentreOnScreen.h"
#include "DialogKeys.h"
#include "HandlerGuard.h"
#include "HelpHook.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>

THelpedDialog::THelpedDialog(int helpContext, QWidget* parent)
    : QDialog(parent), topic_(helpContext) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { Guarded([this] { THelpHook::RequestHelp(topic_); }); });
}

THelpedDialog::~THelpedDialog() = default;

void THelpedDialog::FinishLayout(QPushButton& ok, QPushButton& cancel, QPushButton& help) {
    connect(&ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(&cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&help, &QPushButton::clicked, this,
            [this] { Guarded([this] { THelpHook::RequestHelp(topic_); }); });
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

void THelpedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

void THelpedDialog::keyPressEvent(QKeyEvent* event) {
    if (!HandleNoDefaultButtonKey(*this, *event))
        QDialog::keyPressEvent(event);
}
