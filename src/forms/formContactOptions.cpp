#include "formContactOptions.h"

#include "HandlerGuard.h"
#include "dmLedgrove.h"
#include "ui_formContactOptions.h"

namespace {

constexpr int ContactOptionsHelpContext = 400;

// The client custom fields of the field dictionary, without the custom table's keys.
const QString CustomFieldsStatement = QStringLiteral(
    "SELECT FieldName, FieldAlias FROM DDFIELDS WHERE TableName = 'CLNTCUS'   AND "
    "UPPER(FieldName) <> 'CLIENTID'   AND UPPER(FieldName) <> 'ENGAGEMENT' ORDER BY FieldAlias");

} // namespace

TfrmContactOptions::TfrmContactOptions(QWidget* parent)
    : THelpedDialog(ContactOptionsHelpContext, parent),
      ui(std::make_unique<Ui::TfrmContactOptions>()) {
    ui->setupUi(this);
    FinishLayout(*ui->btnOK, *ui->btnCancel, *ui->btnHelp);
    FormCreate();
}

TfrmContactOptions::~TfrmContactOptions() {
    FormDestroy();
}

void TfrmContactOptions::FormCreate() {
    InstallHelp();
    QComboBox* const lists[] = {ui->ddCustom1, ui->ddCustom2, ui->ddCustom3, ui->ddCustom4};
    for (QComboBox* list : lists)
        list->setCurrentIndex(0);
    for (QComboBox* list : lists)
        AddDefaultItems(*list);
    Guarded([this] { AddCustomFields(); });
}

void TfrmContactOptions::FormDestroy() {
    RemoveHelp();
    for (QComboBox* list : {ui->ddCustom1, ui->ddCustom2, ui->ddCustom3, ui->ddCustom4})
        list->clear();
    containers_.clear();
}

void TfrmContactOptions::AddDefaultItems(QComboBox& list) {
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

void TfrmContactOptions::AddCustomFields() {
    TAdsQuery& query = CorvaModule->qryGeneral;
    query.SetSQL({CustomFieldsStatement});
    query.Open();
    // The query stays open; its next user replaces the statement.
    for (query.First(); !query.Eof(); query.Next()) {
        const QString reference =
            QStringLiteral("CLNTCUS.") + query.FieldByName(QStringLiteral("FieldName")).AsString();
        const QString alias = query.FieldByName(QStringLiteral("FieldAlias")).AsString();
        for (QComboBox* list : {ui->ddCustom1, ui->ddCustom2, ui->ddCustom3, ui->ddCustom4})
            AddItem(*list, alias, reference);
    }
}

void TfrmContactOptions::AddItem(QComboBox& list, const QString& caption,
                                 const QString& reference) {
    TCustomContainer* container =
        containers_.emplace_back(std::make_unique<TCustomContainer>(reference)).get();
    list.addItem(caption, QVariant::fromValue(container));
}

const TCustomContainer* TfrmContactOptions::ContainerOf(const QComboBox& list, int index) {
    return list.itemData(index).value<TCustomContainer*>();
}

void TfrmContactOptions::SelectItemByReference(QComboBox& list, const QString& reference) {
    list.setCurrentIndex(0);
    for (int index = 0; index < list.count(); ++index) {
        if (list.itemText(index) == NoneCaption)
            continue;
        const TCustomContainer* container = ContainerOf(list, index);
        if (container && container->Value == reference) {
            list.setCurrentIndex(index);
            return;
        }
    }
}
