/*
 * Shows message boxes and modal dialogs, or answers them at once when no one is at the screen.
 * Answerer works out afresh on each call who answers, from the application object's properties and
 * the platform name. Without a user or a test, a box becomes a line on standard error and a dialog
 * is rejected; only ExecSelectionDialog still shows its dialog to an unattended host.
 */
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
    // Asked before the platform, so a test that runs on "offscreen" still gets its boxes and
    // dialogs.
    if (application->property(AnsweredByTestProperty).toBool())
        return TAnswerer::Test;
    const QString platform = QGuiApplication::platformName();
    // Asked before the host's property, so an unattended host on such a platform counts as NoOne
    // and its selection dialog is rejected too.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return TAnswerer::NoOne;
    if (application->property(UnattendedProperty).toBool())
        return TAnswerer::UnattendedHost;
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

// A box lays out every character of its text before it appears, which takes seconds for a
// megabyte; no one reads that much in a box anyway. A longer text keeps its start and its end.
constexpr qsizetype ShownTextHalf = 1000;

QString ShownText(const QString& text) {
    // The cut text has up to 1000 + 1 + 1000 characters, so cutting one of 2001 would save
    // nothing.
    if (text.size() <= 2 * ShownTextHalf + 1)
        return text;
    qsizetype headEnd = ShownTextHalf;
    qsizetype tailStart = text.size() - ShownTextHalf;
    // Never half a character.
    if (text.at(headEnd - 1).isHighSurrogate())
        --headEnd;
    if (text.at(tailStart).isLowSurrogate())
        ++tailStart;
    return text.left(headEnd) + QChar(0x2026) + text.mid(tailStart);
}

void ShowBox(QMessageBox::Icon icon, const QString& text) {
    const QString title = QGuiApplication::applicationDisplayName();
    if (Unattended()) {
        WriteToStandardError(title, text);
        return;
    }
    QMessageBox box(icon, title, ShownText(text), QMessageBox::Ok);
    box.exec();
}

int RejectUnshown(QDialog& dialog,
                  const QString& reason = QStringLiteral("(not shown, cancelled)")) {
    WriteToStandardError(dialog.windowTitle(), reason);
    // Called although the dialog was never shown, so that whatever hangs on its rejection happens
    // as after a cancel.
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
    QMessageBox box(icon, caption, ShownText(text), buttons);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int ExecModal(QDialog& dialog) {
    return Unattended() ? RejectUnshown(dialog) : dialog.exec();
}

bool SelectionDialogShown() {
    return Answerer() != TAnswerer::NoOne;
}

int ExecSelectionDialog(QDialog& dialog) {
    if (SelectionDialogShown())
        return dialog.exec();
    return RejectUnshown(
        dialog, QStringLiteral("not shown: no one can see a window on the platform \"%1\", so "
                               "the call returns without it.")
                    .arg(QGuiApplication::platformName()));
}
