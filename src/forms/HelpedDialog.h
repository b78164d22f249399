#pragma once

#include "FixedDialog.h"

#include <memory>

class QPushButton;
class THelpHook;

// A small modal dialog of the selection with a help topic of its own for F1 and its Help button
// while it lives (the help in place before it comes back when it goes).
class THelpedDialog : public TFixedDialog {
    Q_OBJECT
public:
    ~THelpedDialog() override;

protected:
    // The topic that F1 and the Help button open.
    THelpedDialog(int helpContext, QWidget* parent);

    // After the form's controls are set up: the fixed dialog's buttons and size (the least its
    // layout needs), and Help opens the topic.
    void FinishLayout(QPushButton& ok, QPushButton& cancel, QPushButton& help);
    // Installs the dialog's help hook.
    void InstallHelp();
    // Removes it again, which ends the help viewers it started.
    void RemoveHelp();

private:
    const int topic_;
    std::unique_ptr<THelpHook> helpHook_;
};
