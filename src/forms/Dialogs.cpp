#include "Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMetaEnum>

#include <cstdio>

namespace {

// Who answers the boxes and dialogs (see Dialogs.h).
enum class TAnswerer { User, Test, UnattendedHost, NoOne };

TAnswerer Answerer() {
    const QCoreApplication* application = QCoreApplication::instance();
    // Without a QApplication no box can be shown at all.
    if (!qobject_cast<const QApplication*>(application))
        return TAnswerer::NoOne;
    if (application->property(AnsweredByTestProperty).toBool())
        return TAnswerer::Test;
    if (application->property(UnattendedProperty).toBool())
        return TAnswerer::UnattendedHost;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return TAnswerer::NoOne;
    return TAnswerer::User;
}

bool Unattended() {
    const TAnswerer answerer = Answerer();
    return answerer == TAnswerer::UnattendedHost || answerer == TAnswerer::NoOne;
}

void WriteToStandardError(const QString& title, const QString& text) {
    const QByteArray line = (title + QLatin1String(": ") + text + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

QString ButtonName(QMessageBox::StandardButton button) {
    return QString::fromLatin1(
        QMetaEnum::fromType<QMessageBox::StandardButtons>().valueToKey(button));
}

void ShowBox(QMessageBox::Icon icon, const QString& text) {
    const QString title = QGuiApplication::applicationDisplayName();
    if (Unattended()) {
        WriteToStandardError(title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.exec();
}

int RejectUnshown(QDialog& dialog) {
    WriteToStandardError(dialog.windowTitle(), QStringLiteral("(not shown, cancelled)"));
    dialog.reject();
    return QDialog::Rejected;
}

} // namespace

void ShowMessage(const QString& text) {
    ShowBox(QMessageBox::NoIcon, text);
}

void ShowErrorBox(const QString& text) {
    ShowBox(QMessageBox::Critical, text);
}

QMessageBox::StandardButton AskQuestion(const QString& caption, const QString& text,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
    if (Unattended()) {
        WriteToStandardError(caption, text + QLatin1String(" (answered ") +
                                          ButtonName(defaultButton) + u')');
        return defaultButton;
    }
    QMessageBox box(icon, caption, text, buttons);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int ExecModal(QDialog& dialog) {
    return Unattended() ? RejectUnshown(dialog) : dialog.exec();
}

int ExecSelectionDialog(QDialog& dialog) {
    return Answerer() == TAnswerer::NoOne ? RejectUnshown(dialog) : dialog.exec();
}
