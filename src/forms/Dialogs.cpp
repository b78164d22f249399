#include "Dialogs.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>

#include <cstdio>

namespace {

bool Unattended() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->property(UnattendedProperty).toBool();
}

QMessageBox::StandardButton Answer(QMessageBox& box) {
    if (!Unattended())
        return static_cast<QMessageBox::StandardButton>(box.exec());
    const QMessageBox::StandardButton answer =
        box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::Ok;
    std::fprintf(stderr, "%s: %s\n", qPrintable(box.windowTitle()), qPrintable(box.text()));
    return answer;
}

} // namespace

void ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    Answer(box);
}

void ShowErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    Answer(box);
}

QMessageBox::StandardButton AskQuestion(const QString& caption, const QString& text,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, text, buttons);
    box.setDefaultButton(defaultButton);
    return Answer(box);
}

int ExecModal(QDialog& dialog) {
    return dialog.exec();
}
