#pragma once

#include <QMessageBox>
#include <QString>

#include <pdaselect/pdaselect.h>

class QDialog;

// Every message box and every modal dialog of the library goes through here. A text too long
// to read in a box is cut in its middle there, keeping its start and its end.
//
// When no one is at the screen, nothing waits for an answer: each box is written to standard
// error and answered with its default button, and each modal dialog is rejected without being
// shown. That is so under the "offscreen" and "minimal" platforms, and when the host says so
// on its application object:
//     qApp->setProperty(UnattendedProperty, true);
// A host that says so may still watch the selection dialog by other means (a screenshot) on a
// platform that shows windows: that one dialog is shown for it and closed by it. A test that
// answers the boxes and dialogs from the event loop sets AnsweredByTestProperty in the same way,
// and everything is shown as usual. The switches are dynamic properties of the application object
// because that is what a host and its tests share with the library; the library's own variables are
// not theirs to reach.
inline constexpr char UnattendedProperty[] = PDASELECT_UNATTENDED_PROPERTY;
inline constexpr char AnsweredByTestProperty[] = "pdaselectAnsweredByTest";

// The simple message box: the text and one OK button (no icon).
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

// Shows the selection dialog, the one a call exists for, modally; returns its result. Unlike
// ExecModal it is shown to a host that said no one is at the screen; on a platform that no one
// can see it is rejected unshown, with a line on standard error that says so, unless a test
// answers it.
int ExecSelectionDialog(QDialog& dialog);
// Whether ExecSelectionDialog shows the dialog.
bool SelectionDialogShown();
