#pragma once

#include "FixedDialog.h"
#include "LookupGrid.h"
#include "Preferences.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

// The name and ID orders of a lookup that offers both, and the preference flag that remembers
// the choice (1 for name order).
struct TLookupOrder {
    QString NameIndex;
    QString IDIndex;
    std::uint8_t TPreferences::*Flag = nullptr;
};

// What the four lookups share: a find box that moves the list to the nearest key while the user
// types, a read-only list of one table of the data module, OK and Cancel, and for three of them
// a choice between name order and ID order remembered in the preferences.
class TLookupDialog : public TFixedDialog {
    Q_OBJECT
public:
    ~TLookupDialog() override;

protected:
    struct TLookupControls {
        QLineEdit* Find = nullptr;
        TLookupGrid* Grid = nullptr;
        QPushButton* OK = nullptr;
        QPushButton* Cancel = nullptr;
        // Only where the lookup offers a choice of order.
        QRadioButton* ByName = nullptr;
        QRadioButton* ByID = nullptr;
    };

    // The order chosen is kept in the preferences.
    TLookupDialog(TAdsTable& table, TPreferences& preferences, QWidget* parent);

    // After the form's controls are set up: binds them and opens the table (FormCreate). An error
    // opening it, or reading the first row's cells, is shown; the dialog is created all the same.
    void FormCreate(const TLookupControls& controls, const QList<TLookupColumn>& columns,
                    std::optional<TLookupOrder> order);

    // Sets the order and the find box's case from the preference flag (both only where the lookup
    // offers a choice of order). An error ends the showing: the dialog closes with Cancel.
    virtual void FormShow();
    // The table's settings that showing will set. FormCreate opens the table in them, so that the
    // rows are read once.
    virtual void PrepareTableForShow();

    // Closes the table, sets its index, opens it and searches again with the find box's text.
    void SetTableIndex(const QString& indexName);
    // Closes the table, gives it the index and filtering, opens it on its first row. A table that
    // is open in those settings already keeps its rows and goes to its first row.
    void ReopenTable(const QString& indexName, bool filtered);
    void SetFindUpperCase(bool upperCase);
    void FindNearest();

    TAdsTable& Table() const { return table_; }
    QLineEdit& FindBox() const { return *controls_.Find; }
    TLookupGrid& Grid() const { return *controls_.Grid; }

    void showEvent(QShowEvent* event) override;

private:
    void rbByNameClick();
    void rbByIDClick();

    TAdsTable& table_;
    TPreferences& preferences_;
    TLookupControls controls_;
    std::optional<TLookupOrder> order_;
    bool showBegun_ = false;
    QString indexBeforeCreate_;
    bool filteredBeforeCreate_ = false;
};
