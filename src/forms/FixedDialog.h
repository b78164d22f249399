#pragma once

#include <QDialog>

class QPushButton;

// A small modal dialog with a fixed border and the close box only, centred on the screen when it
// shows. Neither OK nor Cancel is the default button: Enter and Return press a button only while
// that button has the focus, Escape does nothing, and the close box is Cancel.
class TFixedDialog : public QDialog {
    Q_OBJECT
public:
    ~TFixedDialog() override;

protected:
    // How the window's one size is found.
    enum class TFixedSize {
        // The least the layout needs, taken when the layout is finished.
        LayoutMinimum,
        // What the layout asks for, followed while the contents change (a list whose columns
        // are set once its table is open).
        LayoutHint,
    };

    explicit TFixedDialog(QWidget* parent);

    // After the form's controls are set up: OK and Cancel end the dialog, no button is the
    // default, and the window takes its fixed size.
    void FinishLayout(QPushButton& ok, QPushButton& cancel, TFixedSize size);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
