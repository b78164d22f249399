#pragma once

#include "LookupDialog.h"

#include <QList>

#include <memory>

namespace Ui {
class frmClientLookup;
}
class TCorvaModule;

// Picks clients of the data module's client table, in name or ID order, with or without the
// dropped ones; several rows can be picked.
class TfrmClientLookup : public TLookupDialog {
    Q_OBJECT
public:
    explicit TfrmClientLookup(TCorvaModule& module, QWidget* parent = nullptr);
    ~TfrmClientLookup() override;

    // After OK: the rows the user selected, as bookmarks of the client table, in the order the
    // user selected them.
    QList<TBookmark> SelectedBookmarks() const;

protected:
    void FormShow() override;
    void PrepareTableForShow() override;

private:
    void cbExcludeDroppedClick();
    void SetTableFilter(bool exclude);

    std::unique_ptr<Ui::frmClientLookup> ui;
};
