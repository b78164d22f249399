/*
 * Sends F1 and the Help button with the dialog's topic to the help hook in force, which can be the
 * dialog's own only after InstallHelp.
 */
#include "HelpedDialog.h"

#include "HandlerGuard.h"
#include "HelpHook.h"

#include <QPushButton>
#include <QShortcut>

THelpedDialog::THelpedDialog(int helpContext, QWidget* parent)
    : TFixedDialog(parent), topic_(helpContext) {
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { Guarded([this] { THelpHook::RequestHelp(topic_); }); });
}

THelpedDialog::~THelpedDialog() = default;

void THelpedDialog::FinishLayout(QPushButton& ok, QPushButton& cancel, QPushButton& help) {
    TFixedDialog::FinishLayout(ok, cancel, TFixedSize::LayoutMinimum);
    connect(&help, &QPushButton::clicked, this,
            [this] { Guarded([this] { THelpHook::RequestHelp(topic_); }); });
}

void THelpedDialog::InstallHelp() {
    helpHook_ = std::make_unique<THelpHook>(THelpHook::HostHelpFile());
}

void THelpedDialog::RemoveHelp() {
    // May wait up to about four seconds for each viewer still running: two after terminate, two
    // after kill.
    helpHook_.reset();
}
