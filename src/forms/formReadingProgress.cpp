/*
 * Shows a reading step's name and progress and passes cancel requests to OnCancel; nothing here
 * closes the window.
 */
#include "formReadingProgress.h"

#include "ReadingStep.h"
#include "ui_formReadingProgress.h"

TfrmReadingProgress::TfrmReadingProgress(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmReadingProgress>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Defaulted here, where the Ui class is complete, because unique_ptr needs that to delete it.
TfrmReadingProgress::~TfrmReadingProgress() = default;

void TfrmReadingProgress::ShowProgress(const TReadingProgress& progress) {
    ui->lblStep->setText(progress.Step);
    // A step that does not know how far it is shows a busy bar.
    ui->pbProgress->setRange(0, progress.Total > 0 ? progress.Total : 0);
    ui->pbProgress->setValue(progress.Total > 0 ? progress.Done : 0);
    // Done 3 with Total 10 reads "3 of 10"; a Total of 0 shows no text.
    ui->pbProgress->setTextVisible(progress.Total > 0);
    ui->pbProgress->setFormat(QStringLiteral("%v of %m"));
}

void TfrmReadingProgress::ShowCancelling() {
    ui->lblReading->setText(QStringLiteral("Cancelling…"));
    ui->btnCancel->setEnabled(false);
}

// The close box ends here too; as QDialog::reject is not called, the window stays up.
void TfrmReadingProgress::reject() {
    btnCancelClick();
}

void TfrmReadingProgress::btnCancelClick() {
    // Calling an empty std::function would throw.
    if (OnCancel)
        OnCancel();
}
