#include "LookupDialog.h"

#include "HandlerGuard.h"
#include "UpperCaseEntry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>

TLookupDialog::TLookupDialog(TAdsTable& table, TPreferences& preferences, QWidget* parent)
    : TFixedDialog(parent), table_(table), preferences_(preferences) {}

TLookupDialog::~TLookupDialog() {
    table_.Close();
    // A lookup that never showed leaves the table's order and filtering as it found them.
    if (!showBegun_) {
        table_.SetIndexName(indexBeforeCreate_);
        table_.SetFiltered(filteredBeforeCreate_);
    }
}

void TLookupDialog::FormCreate(const TLookupControls& controls, const QList<TLookupColumn>& columns,
                               std::optional<TLookupOrder> order) {
    controls_ = controls;
    order_ = std::move(order);
    // The list's columns widen it once the table is open.
    FinishLayout(*controls_.OK, *controls_.Cancel, TFixedSize::LayoutHint);
    connect(controls_.Find, &QLineEdit::textChanged, this,
            [this] { Guarded([this] { FindNearest(); }); });
    if (order_) {
        connect(controls_.ByName, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                Guarded([this] { rbByNameClick(); });
        });
        connect(controls_.ByID, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                Guarded([this] { rbByIDClick(); });
        });
    }
    Grid().SetTable(table_, columns);
    indexBeforeCreate_ = table_.IndexName();
    filteredBeforeCreate_ = table_.Filtered();
    Guarded([this] {
        const TControlsDisabledGuard quiet(table_);
        PrepareTableForShow();
        table_.Open();
        // Calculated fields are computed at their first read: an error in them is shown here,
        // like an error opening the table, not met first while the list paints.
        Grid().ReadFirstRow();
    });
    controls_.Find->setFocus();
}

void TLookupDialog::PrepareTableForShow() {
    if (!order_)
        return;
    table_.SetIndexName(preferences_.*order_->Flag == 1 ? order_->NameIndex : order_->IDIndex);
}

void TLookupDialog::FormShow() {
    if (!order_)
        return;
    const bool byName = preferences_.*order_->Flag == 1;
    QRadioButton* button = byName ? controls_.ByName : controls_.ByID;
    if (!button->isChecked()) {
        // Checking a button runs its click handler; an error in it ends the showing.
        {
            const QSignalBlocker quietByName(controls_.ByName);
            const QSignalBlocker quietByID(controls_.ByID);
            button->setChecked(true);
        }
        byName ? rbByNameClick() : rbByIDClick();
    }
    SetFindUpperCase(!controls_.ByName->isChecked());
    SetTableIndex(controls_.ByName->isChecked() ? order_->NameIndex : order_->IDIndex);
}

void TLookupDialog::rbByNameClick() {
    preferences_.*order_->Flag = 1;
    SetFindUpperCase(false);
    SetTableIndex(order_->NameIndex);
}

void TLookupDialog::rbByIDClick() {
    preferences_.*order_->Flag = 0;
    SetFindUpperCase(true);
    SetTableIndex(order_->IDIndex);
}

void TLookupDialog::SetTableIndex(const QString& indexName) {
    const TControlsDisabledGuard quiet(table_);
    ReopenTable(indexName, table_.Filtered());
    FindNearest();
}

void TLookupDialog::ReopenTable(const QString& indexName, bool filtered) {
    const TControlsDisabledGuard quiet(table_);
    if (table_.Active() && table_.IndexName() == indexName && table_.Filtered() == filtered) {
        table_.First();
        return;
    }
    table_.Close();
    table_.SetIndexName(indexName);
    table_.SetFiltered(filtered);
    table_.Open();
}

void TLookupDialog::SetFindUpperCase(bool upperCase) {
    TUpperCaseEntry::Set(FindBox(), upperCase);
}

void TLookupDialog::FindNearest() {
    table_.FindNearest(FindBox().text());
}

void TLookupDialog::showEvent(QShowEvent* event) {
    TFixedDialog::showEvent(event);
    if (event->spontaneous() || showBegun_)
        return;
    showBegun_ = true;
    try {
        FormShow();
    } catch (const std::exception&) {
        // The opener learns that nothing was chosen and frees the dialog; no message.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
}
