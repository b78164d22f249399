#pragma once

#include "AppTypes.h"
#include "HelpedDialog.h"

#include <QString>

#include <memory>
#include <vector>

namespace Ui {
class TfrmContactOptions;
}
class QComboBox;
class TAdsQuery;
class TCorvaModule;

// "Contact Options": the two contact flags and the four custom slots of general contacts, each
// naming one client column or client custom field, or none. It opens showing the options it
// is given; after OK the opener reads the options chosen. The custom fields are read from the
// data module's field dictionary.
class TfrmContactOptions : public THelpedDialog {
    Q_OBJECT
public:
    // The caption of the item that names no field.
    static inline const QString NoneCaption = QStringLiteral("<None>");

    explicit TfrmContactOptions(TCorvaModule& module, const TContactOptions& options = {},
                                QWidget* parent = nullptr);
    ~TfrmContactOptions() override;

    // The options as the controls show them.
    TContactOptions Options() const;

    // Appends the six client columns to a list.
    void AddDefaultItems(QComboBox& list);
    // Selects the first item whose field reference is exactly the reference, else "<None>".
    static void SelectItemByReference(QComboBox& list, const QString& reference);
    // The field reference of an item of one of the lists; none for "<None>".
    static const TCustomContainer* ContainerOf(const QComboBox& list, int index);

private:
    void FormCreate(TAdsQuery& query);
    void ShowOptions(const TContactOptions& options);
    // The field reference chosen in one of the lists; empty for none.
    static QString GetCustomReference(const QComboBox& list);
    void FormDestroy();
    void AddCustomFields(TAdsQuery& query);
    void AddItem(QComboBox& list, const QString& caption, const QString& reference);

    std::unique_ptr<Ui::TfrmContactOptions> ui;
    // The field references of the lists' items, one container to an item.
    std::vector<std::unique_ptr<TCustomContainer>> containers_;
};
