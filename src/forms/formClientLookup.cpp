#include "formClientLookup.h"

TfrmClientLookup::TfrmClientLookup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmClientLookup"));
}
