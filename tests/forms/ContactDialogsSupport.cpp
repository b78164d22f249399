/*
 * Moves a table to the row that RowWith finds; a negative row becomes an exception.
 */
#include "ContactDialogsSupport.h"

#include "AdsTable.h"
#include "LookupFirm.h"

void MoveToRowWith(TAdsTable& table, const char* field, const QString& value) {
    const int row = RowWith(table, field, value);
    if (row < 0)
        throw std::runtime_error("no row with " + value.toStdString());
    table.SetRecNo(row);
}
