/*
 * Fills four lists with the same choices, six fixed client columns followed by the custom fields
 * read from the database, and converts between the chosen items and the references in
 * TContactOptions. Each added item carries a plain pointer to a container that the form owns, and
 * the reference is read through it, not from the caption. The lists must be filled before the
 * options are shown, since a reference can be selected only when its item is already there.
 */
#include "formContactOptions.h"

#include "HandlerGuard.h"
#include "dmLedgrove.h"
#include "ui_formContactOptions.h"

#include <QScopeGuard>

namespace {

constexpr int ContactOptionsHelpContext = 400;

// The client custom fields of the field dictionary, without the custom table's keys.
const QString CustomFieldsStatement = QStringLiteral(
    "SELECT FieldName, FieldAlias FROM DDFIELDS WHERE TableName = 'CLNTCUS'   AND "
    "UPPER(FieldName) <> 'CLIENTID'   AND UPPER(FieldName) <> 'ENGAGEMENT' ORDER BY FieldAlias");

} // namespace

TfrmContactOptions::TfrmContactOptions(TCorvaModule& module, const TContactOptions& options,
                                       QWidget* parent)
    : THelpedDialog(ContactOptionsHelpContext, parent),
      ui(std::make_unique<Ui::TfrmContactOptions>()) {
    ui->setupUi(this);
    FinishLayout(*ui->btnOK, *ui->btnCancel, *ui->btnHelp);
    FormCreate(module.qryGeneral);
    ShowOptions(options);
}

TfrmContactOptions::~TfrmContactOptions() {
    FormDestroy();
}

void TfrmContactOptions::FormCreate(TAdsQuery& query) {
    InstallHelp();
    QComboBox* const lists[] = {ui->ddCustom1, ui->ddCustom2, ui->ddCustom3, ui->ddCustom4};
    for (QComboBox* list : lists)
        list->setCurrentIndex(0);
    for (QComboBox* list : lists)
        AddDefaultItems(*list);
    Guarded([&] { AddCustomFields(query); });
}

// A reference that matches no item, such as that of a custom field no longer in the dictionary,
// leaves its list at the first item.
void TfrmContactOptions::ShowOptions(const TContactOptions& options) {
    ui->cbIncludeNote->setChecked(options.IncludeNote);
    ui->cbUseClientInfo->setChecked(options.UseClientInfo);
    SelectItemByReference(*ui->ddCustom1, options.Custom1);
    SelectItemByReference(*ui->ddCustom2, options.Custom2);
    SelectItemByReference(*ui->ddCustom3, options.Custom3);
    SelectItemByReference(*ui->ddCustom4, options.Custom4);
}

TContactOptions TfrmContactOptions::Options() const {
    // The values are given by position, so their order must stay the one in which TContactOptions
    // takes them.
    return {ui->cbIncludeNote->isChecked(),     ui->cbUseClientInfo->isChecked(),
            GetCustomReference(*ui->ddCustom1), GetCustomReference(*ui->ddCustom2),
            GetCustomReference(*ui->ddCustom3), GetCustomReference(*ui->ddCustom4)};
}

// The lists are emptied before the containers go, because their items point to them. The
// destructor calls this from its body, while ui still exists.
void TfrmContactOptions::FormDestroy() {
    RemoveHelp();
    for (QComboBox* list : {ui->ddCustom1, ui->ddCustom2, ui->ddCustom3, ui->ddCustom4})
        list->clear();
    containers_.clear();
}

void TfrmContactOptions::AddDefaultItems(QComboBox& list) {
    // A reference is the table's name, a dot and the column's name; AddCustomFields builds its own
    // in the same form.
    static const struct {
        const char16_t* Caption;
        const char16_t* Reference;
    } clientColumns[] = {
        {u"Accountant", u"CLIENT.ACCOUNTANT"}, {u"Biller", u"CLIENT.BILLER"},
        {u"Group", u"CLIENT.GROUPID"},         {u"Manager", u"CLIENT.MANAGER"},
        {u"Office", u"CLIENT.OFFICEID"},       {u"Partner", u"CLIENT.PARTNER"},
    };
    for (const auto& column : clientColumns)
        AddItem(list, QString::fromUtf16(column.Caption), QString::fromUtf16(column.Reference));
}

void TfrmContactOptions::AddCustomFields(TAdsQuery& query) {
    struct TCustomField {
        QString Name;
        QString Alias;
    };
    // Declared ahead of the guard, so that it still exists when the guard's function runs on
    // leaving. The rows are gathered first because finding repeated aliases takes the whole set.
    std::vector<TCustomField> fields;
    // What was read goes into the lists also when the walk fails part way.
    const auto addRead = qScopeGuard([&] {
        // An alias that another item of the list also shows is told apart by its field name.
        QStringList captions;
        // The first list stands for all four, as they are given the same items.
        for (int index = 0; index < ui->ddCustom1->count(); ++index)
            captions.append(ui->ddCustom1->itemText(index));
        for (const TCustomField& field : fields)
            captions.append(field.Alias);
        for (const TCustomField& field : fields) {
            // Each alias is in captions once on its own account, so a count above 1 means that
            // another item shows it too. A field REGION2 with the alias "Office" meets the fixed
            // Office column and becomes "Office (REGION2)"; the fixed item keeps its caption. The
            // comparison heeds case.
            const QString caption = captions.count(field.Alias) > 1
                                        ? field.Alias + QStringLiteral(" (") + field.Name + u')'
                                        : field.Alias;
            for (QComboBox* list : {ui->ddCustom1, ui->ddCustom2, ui->ddCustom3, ui->ddCustom4})
                AddItem(*list, caption, QStringLiteral("CLNTCUS.") + field.Name);
        }
    });
    query.SetSQL({CustomFieldsStatement});
    query.Open();
    // The query stays open; its next user replaces the statement.
    for (query.First(); !query.Eof(); query.Next()) {
        TCustomField field{query.FieldByName(QStringLiteral("FieldName")).AsString(),
                           query.FieldByName(QStringLiteral("FieldAlias")).AsString()};
        // A row without a field name names no column.
        if (!field.Name.isEmpty())
            fields.push_back(std::move(field));
    }
}

void TfrmContactOptions::AddItem(QComboBox& list, const QString& caption,
                                 const QString& reference) {
    // The vector may move its pointers as it grows, but the containers stay where they are, so the
    // pointers in earlier items remain valid. A field shown in four lists has four containers.
    TCustomContainer* container =
        containers_.emplace_back(std::make_unique<TCustomContainer>(reference)).get();
    list.addItem(caption, QVariant::fromValue(container));
}

const TCustomContainer* TfrmContactOptions::ContainerOf(const QComboBox& list, int index) {
    // An item without data, or an index of -1, gives an invalid variant, which reads as a null
    // pointer.
    return list.itemData(index).value<TCustomContainer*>();
}

void TfrmContactOptions::SelectItemByReference(QComboBox& list, const QString& reference) {
    list.setCurrentIndex(0);
    // "<None>" is the item without a container, whatever the others are called.
    for (int index = 0; index < list.count(); ++index) {
        const TCustomContainer* container = ContainerOf(list, index);
        if (container && container->Value == reference) {
            list.setCurrentIndex(index);
            return;
        }
    }
}

QString TfrmContactOptions::GetCustomReference(const QComboBox& list) {
    // A custom field whose alias is "<None>" is not mistaken for the empty choice: where the list
    // already has that item, AddCustomFields puts the field's name into the caption.
    if (list.currentText() == NoneCaption)
        return QString();
    const TCustomContainer* container = ContainerOf(list, list.currentIndex());
    return container ? container->Value : QString();
}
