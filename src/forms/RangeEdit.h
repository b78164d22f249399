#pragma once

#include <QLineEdit>

class QAction;

// A single-line edit for one bound of a range, with a three-dots button at its right end that
// picks the bound from a lookup; F4 clicks it too. The button shows only while the edit has the
// focus and never while the edit is disabled; letters turn to upper case as they are typed or
// pasted. The text is not checked.
class TRangeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRangeEdit(QWidget* parent = nullptr);

    QAction* Button() const { return button_; }

Q_SIGNALS:
    // The three-dots button was clicked.
    void ButtonClick();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowButton(bool shown);

    QAction* button_;
};
