#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;

// Every message box and modal dialog of the library goes through here.

// A host that no one watches sets this dynamic property of the QCoreApplication instance to
// true: each box is then written to standard error and answered with its default button.
inline constexpr char UnattendedProperty[] = "pdaselectUnattended";

// The simple message box: the text and one OK button.
void ShowMessage(const QString& text);
// The framework's standard error box: critical icon, the message, one OK.
void ShowErrorBox(const QString& text);
// A question box with a caption, an icon, its buttons and the default one; returns the button
// pressed.
QMessageBox::StandardButton AskQuestion(const QString& caption, const QString& text,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton);
// Shows a dialog modally; returns its result (QDialog::Accepted or Rejected).
int ExecModal(QDialog& dialog);
