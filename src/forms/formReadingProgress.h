#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmReadingProgress;
}
struct TReadingProgress;

// The small window that says what is being read from the firm database while a step takes long,
// and offers to cancel it.
class TfrmReadingProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReadingProgress(QWidget* parent = nullptr);
    ~TfrmReadingProgress() override;

    // Called when the user presses Cancel.
    std::function<void()> OnCancel;

    void ShowProgress(const TReadingProgress& progress);
    // The cancel has been asked for: the window says so until the step ends.
    void ShowCancelling();

    // Escape asks to cancel as the button does; the window goes only when the step has ended.
    void reject() override;

private:
    void btnCancelClick();

    std::unique_ptr<Ui::TfrmReadingProgress> ui;
};
