#pragma once

#include <QDialog>

#include <memory>

class QPushButton;
class THelpHook;

// A small modal dialog of the selection: fixed border with the close box only, centred on the
// screen, a help topic of its own for F1 and its Help button while it lives (the help in place
// before it comes back when it goes). Neither OK nor Cancel is the default button: Enter presses
// a button only while that button has the focus, Escape does nothing, and the close box is
// Cancel.
class THelpedDialog : public QDialog {
    Q_OBJECT
public:
    ~THelpedDialog() override;

protected:
    // The topic that F1 and the Help button open.
    THelpedDialog(int helpContext, QWidget* parent);

    // After the form's controls are set up: OK and Cancel end the dialog, Help opens its topic,
    // no button presses on Enter unless it has the focus, and the window takes the size its
    // layout needs.
    void FinishLayout(QPushButton& ok, QPushButton& cancel, QPushButton& help);
    // Installs the dialog's help hook.
    void InstallHelp();
    // Removes it again, which ends the help viewers it started.
    void RemoveHelp();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const int topic_;
    std::unique_ptr<THelpHook> helpHook_;
};
