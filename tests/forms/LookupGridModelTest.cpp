/*
 * Checks that a grid and its model stay in step with a database table. The model tests change the
 * table and compare cells, row counts and the reported current row with it. The grid tests move
 * the current row from either side and compare the painted row headers. Each test builds its own
 * firm, so no table state carries over.
 */
#include "LookupFirm.h"
#include "LookupGrid.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The tests address columns by position in this list: 2 is Name.
const QList<TLookupColumn> ClientColumns = {{QStringLiteral("ClientID"), 15, true},
                                            {QStringLiteral("Engagement"), 8, true},
                                            {QStringLiteral("Name"), 43, true}};

// Every cell of the model against the table's own rows.
void ExpectModelShowsTable(const TLookupGridModel& model, const TAdsTable& table) {
    // A wrong count returns from this helper before the loop reads cells that may not exist; the
    // calling test goes on.
    ASSERT_EQ(model.rowCount(), table.RecordCount());
    ASSERT_EQ(model.columnCount(), 3);
    for (int row = 0; row < table.RecordCount(); ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(model.index(row, column).data().toString(),
                      table.FieldAt(row, ClientColumns.at(column).FieldName).AsString())
                << row << "/" << column;
}

} // namespace

TEST(LookupGridModel, FollowsTheTableThroughOpeningReorderingFilteringAndClosing) {
    TLookupFirm firm;
    TAdsTable& clients = firm.Module().tblClients;
    TLookupGridModel model(clients, ClientColumns);
    // Attached while the table is still closed, so it checks the model through each change that
    // follows and aborts the run on a broken model rule.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy moved(&model, &TLookupGridModel::CurrentRowMoved);
    EXPECT_EQ(model.rowCount(), 0);

    clients.Open();
    ExpectModelShowsTable(model, clients);
    // Name joins both name fields of the client: Adams and Tax give "Adams - Tax".
    EXPECT_EQ(model.index(RowWith(clients, "ClientID", QStringLiteral("B200")), 2).data(),
              QStringLiteral("Adams - Tax"));

    clients.FindNearest(QStringLiteral("D"));
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toInt(), clients.RecNo());

    clients.SetIndexName(QStringLiteral("BYNAME"));
    ExpectModelShowsTable(model, clients);
    clients.SetFiltered(true);
    ExpectModelShowsTable(model, clients);
    // C300 is the dropped client, which the filter leaves out.
    EXPECT_EQ(RowWith(clients, "ClientID", QStringLiteral("C300")), -1);
    {
        // The table is closed, unfiltered, reopened and moved within this scope; the model is
        // compared again only once the guard is gone.
        const TControlsDisabledGuard quiet(clients);
        clients.Close();
        clients.SetFiltered(false);
        clients.Open();
        clients.FindNearest(QStringLiteral("e"));
    }
    ExpectModelShowsTable(model, clients);
    EXPECT_EQ(moved.last().at(0).toInt(), clients.RecNo());
    clients.Close();
    EXPECT_EQ(model.rowCount(), 0);
    // With no rows left, the last signal must carry -1 and not an old row number.
    EXPECT_EQ(moved.last().at(0).toInt(), -1);
}

TEST(LookupGridModel, IsReadOnlyAndFlat) {
    TLookupFirm firm;
    TAdsTable& clients = firm.Module().tblClients;
    clients.Open();
    TLookupGridModel model(clients, ClientColumns);
    const QModelIndex cell = model.index(0, 0);
    EXPECT_FALSE(model.flags(cell) & Qt::ItemIsEditable);
    EXPECT_EQ(model.rowCount(cell), 0);
    EXPECT_FALSE(model.setData(cell, QStringLiteral("X")));
}

TEST(LookupGrid, CurrentRowIsTheTablesBothWays) {
    TLookupFirm firm;
    TAdsTable& clients = firm.Module().tblClients;
    clients.Open();
    TLookupGrid grid;
    grid.SetTable(clients, ClientColumns);
    // The low height gives the scrolling check below its point: a grid with room for all eleven
    // clients would pass it without scrolling.
    grid.resize(600, 120);
    grid.show();

    clients.FindNearest(QStringLiteral("J"));
    EXPECT_EQ(grid.currentIndex().row(), clients.RecNo());
    // A row far down is scrolled into view.
    clients.Last();
    EXPECT_EQ(grid.currentIndex().row(), clients.RecordCount() - 1);
    EXPECT_TRUE(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())));

    // Now the other way: selecting a cell in the grid must move the table, whichever column it is
    // in.
    grid.setCurrentIndex(grid.model()->index(2, 1));
    EXPECT_EQ(clients.RecNo(), 2);
    // After a new reading the grid stands on the table's row.
    clients.SetIndexName(QStringLiteral("BYNAME"));
    EXPECT_EQ(grid.currentIndex().row(), clients.RecNo());
}

TEST(LookupGrid, RowIndicatorMarksTheCurrentRowOnly) {
    TLookupFirm firm;
    TAdsTable& clients = firm.Module().tblClients;
    clients.Open();
    TLookupGrid grid;
    grid.SetRowIndicator(true);
    grid.SetTable(clients, ClientColumns);
    grid.resize(600, 200);
    grid.show();
    QHeaderView& indicator = *grid.verticalHeader();
    // Takes a picture of one row's header. Pictures are equal only when size and pixels match, so
    // unmarked rows must look identical.
    auto section = [&](int row) {
        return indicator
            .grab(QRect(0, indicator.sectionViewportPosition(row), indicator.width(),
                        indicator.sectionSize(row)))
            .toImage();
    };
    // Row 0 is the unmarked sample. With row 1 current, 2 looks like 0; with row 2 current, 1 must
    // look like 0 again, so the old mark was cleared.
    clients.SetRecNo(1);
    EXPECT_NE(section(1), section(2));
    EXPECT_EQ(section(0), section(2));
    clients.SetRecNo(2);
    EXPECT_NE(section(1), section(2));
    EXPECT_EQ(section(0), section(1));
}
