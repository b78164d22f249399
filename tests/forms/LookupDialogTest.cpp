/*
 * Drives the client lookup and the one-key lookups for employees, offices and groups through
 * simulated keys and clicks, on tables held by a TLookupFirm made for each test. Typing moves the
 * table's current row and the grid follows it; in the client lookup picks are kept apart from that
 * row, while the one-key lookups answer with the current row itself. Order and filter are set on
 * the shared table, so several tests also look at what a lookup leaves there and in the
 * preferences. Picks come back as bookmarks, which the tests turn into IDs or row numbers while
 * the lookup still exists. The remaining tests compare pixels to check frames, row lines and
 * repainting.
 */
#include "ContactDialogsSupport.h"
#include "Dialogs.h"
#include "Exception.h"
#include "LookupFirm.h"
#include "ModalAnswerer.h"
#include "formClientLookup.h"
#include "formKeyLookup.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// Throws rather than returning a null pointer, so a dialog without a grid ends the test with a
// message. The dialog keeps ownership, so the reference must not outlive it.
TLookupGrid& GridOf(const QWidget& dialog) {
    TLookupGrid* grid = dialog.findChild<TLookupGrid*>();
    if (!grid)
        throw std::runtime_error("no grid");
    return *grid;
}

void ClickRow(TLookupGrid& grid, int row, Qt::KeyboardModifiers modifiers = {}) {
    const QModelIndex index = grid.model()->index(row, 0);
    // visualRect gives a position relative to what is scrolled into view, so without this step a
    // click on a row further down would miss the viewport.
    grid.scrollTo(index);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, grid.visualRect(index).center());
}

// Does not scroll, so the row must already be in view. The plain click comes first, as with a real
// mouse, so the row has had the effect of a single click before the double click arrives.
void DoubleClickRow(TLookupGrid& grid, int row) {
    const QModelIndex index = grid.model()->index(row, 0);
    const QPoint at = grid.visualRect(index).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

// Returns the IDs in the order of the bookmarks, but moves the table as it reads and leaves it on
// the last one. Since the grid follows the table, a test that goes on using the current row must
// not call this in between.
QStringList ClientIDsOf(TAdsTable& clients, const QList<TBookmark>& bookmarks) {
    QStringList ids;
    for (const TBookmark bookmark : bookmarks) {
        clients.GotoBookmark(bookmark);
        ids.append(Current(clients, "ClientID"));
    }
    return ids;
}

class ClientLookup : public ::testing::Test {
protected:
    // Must stay before clients, which is bound to a table inside it while the fixture is being
    // built.
    TLookupFirm firm;
    TAdsTable& clients = firm.Module().tblClients;
};

} // namespace

TEST_F(ClientLookup, ShowsItsControlsAndOpensInNameOrderWithDroppedClientsHidden) {
    TfrmClientLookup lookup(firm.Module());
    lookup.show();
    EXPECT_EQ(lookup.windowTitle(), QStringLiteral("Client Lookup"));
    EXPECT_EQ(Child<QLabel>(lookup, "lblFind").text(), QStringLiteral("&Find Client:"));
    EXPECT_EQ(Child<QLabel>(lookup, "lblFind").buddy(), &Child(lookup, "txtFindClient"));
    EXPECT_EQ(Child<QGroupBox>(lookup, "RadioGroup1").title(), QStringLiteral(" &Sort "));
    EXPECT_EQ(Child<QLabel>(lookup, "lblLookupList").buddy(), &Child(lookup, "dbgClients"));
    EXPECT_EQ(Child<QPushButton>(lookup, "btnOK").text(), QStringLiteral("&OK"));
    EXPECT_EQ(Child<QPushButton>(lookup, "btnCancel").text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(Child<QRadioButton>(lookup, "rbByName").isChecked());
    EXPECT_TRUE(Child<QCheckBox>(lookup, "cbExcludeDropped").isChecked());
    EXPECT_EQ(lookup.focusWidget(), &Child(lookup, "txtFindClient"));

    EXPECT_EQ(clients.IndexName(), QStringLiteral("BYNAME"));
    EXPECT_TRUE(clients.Filtered());
    // C300 is the dropped client of the test data; -1 means that no row shown has this ID.
    EXPECT_EQ(RowWith(clients, "ClientID", QStringLiteral("C300")), -1);
    // Row numbers start at 0, so this is the first row. Being current is not being picked, hence
    // the empty selection in the next check.
    EXPECT_EQ(clients.RecNo(), 0);
    EXPECT_TRUE(lookup.SelectedBookmarks().isEmpty());

    TLookupGrid& grid = Child<TLookupGrid>(lookup, "dbgClients");
    EXPECT_TRUE(grid.horizontalHeader()->isHidden());
    EXPECT_FALSE(grid.verticalHeader()->isHidden());
    EXPECT_FALSE(grid.showGrid());
    // Column widths are counted in digits of the grid's font plus 4 pixels. With a digit 7 pixels
    // wide, the three columns are 109, 60 and 305 pixels wide.
    const int digit = grid.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    EXPECT_EQ(grid.columnWidth(0), 15 * digit + 4);
    EXPECT_EQ(grid.columnWidth(1), 8 * digit + 4);
    EXPECT_EQ(grid.columnWidth(2), 43 * digit + 4);
}

TEST_F(ClientLookup, FindBoxMovesToTheNearestKeyInEitherOrder) {
    TfrmClientLookup lookup(firm.Module());
    lookup.show();
    auto& find = Child<QLineEdit>(lookup, "txtFindClient");
    TLookupGrid& grid = GridOf(lookup);

    // Name order: the name sort key folds case; two letters land on the first name at or after.
    QTest::keyClicks(&find, QStringLiteral("ba"));
    EXPECT_EQ(Current(clients, "ClientID"), QStringLiteral("A100"));
    EXPECT_EQ(grid.currentIndex().row(), clients.RecNo());
    // Two key presses empty the box again, and an empty text leads back to the first row instead
    // of leaving the table where it was.
    QTest::keyClick(&find, Qt::Key_Backspace);
    QTest::keyClick(&find, Qt::Key_Backspace);
    EXPECT_EQ(find.text(), QString());
    EXPECT_EQ(clients.RecNo(), 0);

    // Switching order keeps the text and searches it among the IDs, which compare exactly.
    QTest::keyClicks(&find, QStringLiteral("e"));
    EXPECT_EQ(Current(clients, "ClientID"), QStringLiteral("E500"));
    QTest::mouseClick(&Child(lookup, "rbByID"), Qt::LeftButton);
    EXPECT_EQ(clients.IndexName(), QStringLiteral("PRIMARY"));
    EXPECT_EQ(find.text(), QStringLiteral("e"));
    // Compared exactly, a small e comes after the a of a100, so no ID lies at or after it. The
    // search then rests on the last row, as it does for the tilde below.
    EXPECT_EQ(Current(clients, "ClientID"), QStringLiteral("a100"));
    // Letters typed from now on appear in upper case; the one already there stays.
    QTest::keyClicks(&find, QStringLiteral("x"));
    EXPECT_EQ(find.text(), QStringLiteral("eX"));
    find.clear();
    QTest::keyClicks(&find, QStringLiteral("d4"));
    EXPECT_EQ(find.text(), QStringLiteral("D4"));
    EXPECT_EQ(Current(clients, "ClientID"), QStringLiteral("D400"));
    EXPECT_EQ(grid.currentIndex().row(), clients.RecNo());
    // Past the last key: the end of the list.
    find.clear();
    QTest::keyClicks(&find, QStringLiteral("~"));
    // With rows counted from 0, the last one is the count less one.
    EXPECT_EQ(clients.RecNo(), clients.RecordCount() - 1);

    // Back to name order: typed letters are kept as typed.
    QTest::mouseClick(&Child(lookup, "rbByName"), Qt::LeftButton);
    find.clear();
    QTest::keyClicks(&find, QStringLiteral("Da"));
    EXPECT_EQ(find.text(), QStringLiteral("Da"));
    EXPECT_EQ(Current(clients, "ClientID"), QStringLiteral("D400"));
}

// Quotes, the wildcards % and _, brackets and letters beyond ASCII have to count as plain
// characters of a name. Each text gets a new lookup, so it starts from an empty find box.
TEST_F(ClientLookup, FindTextIsComparedAsItself) {
    struct TCase {
        const char* Typed;
        const char* ClientID;
    };
    // In ASCII the quote comes after % and before _. The last text therefore passes the row found
    // for a% and lands on the one found for a_, which is H800 in both cases.
    const TCase cases[] = {{"o'b", "F600"}, {"a%", "G700"}, {"a_", "H800"},
                           {"[x", "I900"},  {"Ær", "J000"}, {"a'; drop table client; --", "H800"}};
    for (const TCase& c : cases) {
        TModalAnswerer answerer;
        TfrmClientLookup lookup(firm.Module());
        lookup.show();
        QTest::keyClicks(&Child(lookup, "txtFindClient"), QString::fromUtf8(c.Typed));
        EXPECT_EQ(Current(clients, "ClientID"), QString::fromLatin1(c.ClientID)) << c.Typed;
        // An error from the engine would have come up as a box, so no recorded text means that the
        // search ran through.
        EXPECT_TRUE(answerer.Texts().isEmpty()) << c.Typed;
    }
}

TEST_F(ClientLookup, OrderIsRememberedEvenAfterCancel) {
    {
        TfrmClientLookup lookup(firm.Module());
        lookup.show();
        QTest::mouseClick(&Child(lookup, "rbByID"), Qt::LeftButton);
        // The preference changes with the click itself, before the dialog ends, which is why
        // Cancel does not take it back.
        EXPECT_EQ(firm.Module().Preferences->ClientLookupByName, 0);
        QTest::mouseClick(&Child(lookup, "btnCancel"), Qt::LeftButton);
        EXPECT_EQ(lookup.result(), QDialog::Rejected);
    }
    firm.Module().Preferences->SavePreferences();
    QFile file(firm.PreferencesFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The length has to be given: the data begins with a zero byte, and without a length the
    // literal would be read as an empty string.
    EXPECT_EQ(file.readAll(), QByteArray("\x00\x01\x01", 3));

    TfrmClientLookup again(firm.Module());
    again.show();
    EXPECT_TRUE(Child<QRadioButton>(again, "rbByID").isChecked());
    EXPECT_EQ(clients.IndexName(), QStringLiteral("PRIMARY"));
    // Upper case has to be on from the start when the lookup opens in ID order, not only after a
    // click on the ID button.
    QTest::keyClicks(&Child(again, "txtFindClient"), QStringLiteral("b"));
    EXPECT_EQ(Child<QLineEdit>(again, "txtFindClient").text(), QStringLiteral("B"));
}

TEST_F(ClientLookup, StoredFlagOtherThanOneOpensInIDOrder) {
    // Two would pass as true in a plain test for not zero, so this value tells a check for exactly
    // one from such a test.
    firm.Module().Preferences->ClientLookupByName = 2;
    TfrmClientLookup lookup(firm.Module());
    lookup.show();
    EXPECT_TRUE(Child<QRadioButton>(lookup, "rbByID").isChecked());
    EXPECT_EQ(clients.IndexName(), QStringLiteral("PRIMARY"));
    // Checking "By ID" on showing runs its click handler, which stores ID order.
    EXPECT_EQ(firm.Module().Preferences->ClientLookupByName, 0);
}

TEST_F(ClientLookup, DroppedFilterStaysOnTheTableForLaterReaders) {
    {
        TfrmClientLookup lookup(firm.Module());
        lookup.show();
        // Counted while the filter is on. Taking it off brings in the single dropped client: with
        // 9 active clients the count would go to 10.
        const int active = clients.RecordCount();
        QTest::mouseClick(&Child(lookup, "cbExcludeDropped"), Qt::LeftButton);
        EXPECT_EQ(clients.RecordCount(), active + 1);
        EXPECT_EQ(clients.RecNo(), 0);
        QTest::mouseClick(&Child(lookup, "btnOK"), Qt::LeftButton);
    }
    // Other tests still read the picked rows after OK while the lookup exists; here it is gone and
    // the table is closed. Its index stays as the lookup set it, so a later reader gets name order
    // unless it chooses its own.
    EXPECT_FALSE(clients.Active());
    EXPECT_FALSE(clients.Filtered());
    EXPECT_EQ(clients.IndexName(), QStringLiteral("BYNAME"));
    clients.Open();
    EXPECT_GE(RowWith(clients, "ClientID", QStringLiteral("C300")), 0);
    // Closed by hand so that the second lookup starts from a closed table, as the first one did.
    clients.Close();

    // Every showing starts with dropped clients hidden again.
    TfrmClientLookup again(firm.Module());
    again.show();
    EXPECT_TRUE(Child<QCheckBox>(again, "cbExcludeDropped").isChecked());
    EXPECT_EQ(RowWith(clients, "ClientID", QStringLiteral("C300")), -1);
}

// The constructor already opens the table, as the test with the missing table shows, so a lookup
// that is dropped without being shown has to close it again. Order and filter come with showing
// and must not appear here.
TEST_F(ClientLookup, NeverShownLeavesTheTableAsItFoundIt) {
    { TfrmClientLookup lookup(firm.Module()); }
    EXPECT_FALSE(clients.Active());
    EXPECT_EQ(clients.IndexName(), QStringLiteral("PRIMARY"));
    EXPECT_FALSE(clients.Filtered());
}

TEST_F(ClientLookup, OKWithoutAClickedRowReturnsNone) {
    TfrmClientLookup lookup(firm.Module());
    lookup.show();
    // Moves the current row to E500 without a click. OK does not take that row as an answer, so
    // callers have to expect an accepted lookup with no bookmarks.
    QTest::keyClicks(&Child(lookup, "txtFindClient"), QStringLiteral("ev"));
    EXPECT_EQ(Current(clients, "ClientID"), QStringLiteral("E500"));
    QTest::mouseClick(&Child(lookup, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(lookup.result(), QDialog::Accepted);
    EXPECT_TRUE(lookup.SelectedBookmarks().isEmpty());
}

TEST_F(ClientLookup, ClicksSelectRowsInTheOrderPicked) {
    TfrmClientLookup lookup(firm.Module());
    lookup.show();
    TLookupGrid& grid = GridOf(lookup);
    // The row is looked up again for each click, because an ID's row number changes with the order
    // and the filter.
    auto rowOf = [&](const char* id) {
        return RowWith(clients, "ClientID", QString::fromLatin1(id));
    };
    // Turns the bookmarks into IDs in the order of picking, which need not be the order of the
    // list.
    auto picked = [&] {
        return ClientIDsOf(clients, lookup.SelectedBookmarks());
    };

    ClickRow(grid, rowOf("E500"));
    EXPECT_EQ(picked(), QStringList{QStringLiteral("E500")});
    EXPECT_EQ(Current(clients, "ClientID"), QStringLiteral("E500"));
    // A plain click drops the others.
    ClickRow(grid, rowOf("A100"));
    EXPECT_EQ(picked(), QStringList{QStringLiteral("A100")});
    // Ctrl adds; Shift adds too, without selecting the rows between.
    ClickRow(grid, rowOf("F600"), Qt::ControlModifier);
    ClickRow(grid, rowOf("B200"), Qt::ShiftModifier);
    EXPECT_EQ(picked(), (QStringList{QStringLiteral("A100"), QStringLiteral("F600"),
                                     QStringLiteral("B200")}));
    // Only the three clicked rows count. Had Shift taken the range from F600 to B200, the rows
    // between them would be selected as well.
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 3);
    // Either takes a selected row out again.
    ClickRow(grid, rowOf("F600"), Qt::ShiftModifier);
    // D400 is picked before J000 and then taken out, which must leave J000 in its place at the end
    // of the list and close the gap.
    ClickRow(grid, rowOf("D400"), Qt::ControlModifier);
    ClickRow(grid, rowOf("J000"), Qt::ControlModifier);
    ClickRow(grid, rowOf("D400"), Qt::ControlModifier);
    EXPECT_EQ(picked(), (QStringList{QStringLiteral("A100"), QStringLiteral("B200"),
                                     QStringLiteral("J000")}));

    // The selection lives through a change of order and of the dropped filter.
    QTest::mouseClick(&Child(lookup, "rbByID"), Qt::LeftButton);
    QTest::mouseClick(&Child(lookup, "cbExcludeDropped"), Qt::LeftButton);
    // C300 can be clicked only because the filter has just been switched off. It joins at the end
    // of the picks although the list is now in ID order.
    ClickRow(grid, rowOf("C300"), Qt::ControlModifier);
    EXPECT_EQ(picked(), (QStringList{QStringLiteral("A100"), QStringLiteral("B200"),
                                     QStringLiteral("J000"), QStringLiteral("C300")}));
    QStringList shown;
    for (const QModelIndex& row : grid.selectionModel()->selectedRows())
        shown.append(row.data().toString());
    // The selection model gives rows in an order of its own, not in the order of picking, so both
    // sides are compared sorted.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("A100"), QStringLiteral("B200"),
                                  QStringLiteral("C300"), QStringLiteral("J000")}));
    // A row the filter hides leaves it.
    QTest::mouseClick(&Child(lookup, "cbExcludeDropped"), Qt::LeftButton);
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 3);

    // A double click does not end this lookup.
    DoubleClickRow(grid, rowOf("E500"));
    EXPECT_TRUE(lookup.isVisible());
    QTest::mouseClick(&Child(lookup, "btnOK"), Qt::LeftButton);
    // Only E500 is left because the plain click inside the double click dropped the earlier picks.
    EXPECT_EQ(picked(), QStringList{QStringLiteral("E500")});
}

// Picks next to each other join in the selection shown, and part again as rows are taken out.
TEST_F(ClientLookup, NeighbouringPicksShowAsTheRowsPickedThroughJoinsAndSplits) {
    TfrmClientLookup lookup(firm.Module());
    lookup.show();
    TLookupGrid& grid = GridOf(lookup);
    // Reads what the grid shows as selected, sorted, since the model keeps neighbouring rows as
    // ranges and gives them in no promised order.
    const auto shownRows = [&] {
        QList<int> rows;
        for (const QModelIndex& row : grid.selectionModel()->selectedRows())
            rows.append(row.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // Reads what a caller would get, as row numbers in the order of picking. The two views are
    // kept separately, and the steps below check that they never part.
    const auto pickedRows = [&] {
        QList<int> rows;
        for (const TBookmark bookmark : lookup.SelectedBookmarks())
            rows.append(clients.RowOfBookmark(bookmark));
        return rows;
    };
    const struct {
        // The row clicked with Ctrl, followed by the picks expected after it. Rows count from 0 in
        // name order. Toggling 4 with 3 and 5 picked adds it last, as 3, 5, 4, while the grid
        // shows rows 3 to 5 as one run.
        int toggled;
        QList<int> picked;
    } steps[] = {
        {3, {3}},
        {5, {3, 5}},
        {4, {3, 5, 4}},       // joins the two
        {2, {3, 5, 4, 2}},    // grows at the front
        {6, {3, 5, 4, 2, 6}}, // grows at the back
        {4, {3, 5, 2, 6}},    // splits
        {2, {3, 5, 6}},       // shrinks at the front
        {6, {3, 5}},          // shrinks at the back
        {3, {5}},             // a row alone goes
        {8, {5, 8}},
        {4, {5, 8, 4}},
        {5, {8, 4}},
        {4, {8}},
    };
    // The steps share one lookup, so each starts from the picks the step before it left; a new
    // step has to be worked out from its place in the table.
    for (const auto& step : steps) {
        ClickRow(grid, step.toggled, Qt::ControlModifier);
        EXPECT_EQ(pickedRows(), step.picked) << step.toggled;
        QList<int> sorted = step.picked;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(shownRows(), sorted) << step.toggled;
    }
    // A plain click leaves one row, and the others can join it again.
    ClickRow(grid, 1);
    ClickRow(grid, 2, Qt::ControlModifier);
    EXPECT_EQ(pickedRows(), (QList<int>{1, 2}));
    EXPECT_EQ(shownRows(), (QList<int>{1, 2}));
    // A new reading keeps the runs: taking the middle row out splits them again.
    ClickRow(grid, 3, Qt::ControlModifier);
    // The row numbers below hold for name order only, so the test makes sure that this is the
    // order it leaves and comes back to.
    ASSERT_TRUE(Child<QRadioButton>(lookup, "rbByName").isChecked());
    // Each click reads the list again in another order, so the rows move and the selection has to
    // be rebuilt from the bookmarks. Back in name order, rows 1, 2 and 3 are one run, and taking
    // out 2 must leave 1 and 3.
    QTest::mouseClick(&Child(lookup, "rbByID"), Qt::LeftButton);
    QTest::mouseClick(&Child(lookup, "rbByName"), Qt::LeftButton);
    ClickRow(grid, 2, Qt::ControlModifier);
    EXPECT_EQ(pickedRows(), (QList<int>{1, 3}));
    EXPECT_EQ(shownRows(), (QList<int>{1, 3}));
}

TEST_F(ClientLookup, KeysMoveTheCurrentRowAndSpaceTogglesItsSelection) {
    TfrmClientLookup lookup(firm.Module());
    lookup.show();
    TLookupGrid& grid = GridOf(lookup);
    grid.setFocus();
    const auto idAt = [&](int row) {
        return grid.model()->index(row, 0).data().toString();
    };
    // The rows shown selected, read without moving the table (which the grid would follow).
    const auto shown = [&] {
        QStringList ids;
        for (const QModelIndex& row : grid.selectionModel()->selectedRows())
            ids.append(row.data().toString());
        ids.sort();
        return ids;
    };
    ASSERT_EQ(grid.currentIndex().row(), 0);
    // Taken before the first key, from the rows the keys will reach: two steps down from row 0 is
    // row 2, and one more is row 3.
    const QStringList ids{idAt(2), idAt(3)};

    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // Moving through the rows picks nothing, unlike in a common list where the selection follows
    // the arrows.
    EXPECT_EQ(shown(), QStringList());
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(shown(), QStringList{ids[0]});
    QTest::keyClick(&grid, Qt::Key_Down);
    // Ctrl with Space has to work as Space alone does and keep the row picked before.
    QTest::keyClick(&grid, Qt::Key_Space, Qt::ControlModifier);
    QStringList both = ids;
    // The list is in name order, so the IDs of rows 2 and 3 need not be in rising order, while
    // shown() sorts its result.
    both.sort();
    EXPECT_EQ(shown(), both);
    // The arrows leave the selection as it is; Space takes a selected row out again.
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(shown(), both);
    // The table follows the grid as well: an arrow key in the grid moves the table's current
    // record.
    EXPECT_EQ(Current(clients, "ClientID"), ids[0]);
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(shown(), QStringList{ids[1]});
    // Left to the end because reading the bookmarks moves the table, and the grid's current row
    // with it.
    EXPECT_EQ(ClientIDsOf(clients, lookup.SelectedBookmarks()), QStringList{ids[1]});
}

TEST_F(ClientLookup, TheCurrentRowIsFramedAcrossTheGrid) {
    TfrmClientLookup lookup(firm.Module());
    lookup.show();
    TLookupGrid& grid = GridOf(lookup);
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    // The top line of a row against a pixel inside it, in the blank end of the last column.
    const auto framed = [&](int row) {
        const QRect cell =
            grid.visualRect(grid.model()->index(row, grid.model()->columnCount() - 1));
        const QImage picture = grid.viewport()->grab().toImage();
        // Three pixels in from the right edge keeps clear of the text and of the frame's upright
        // side. Two different colours at the top line and two pixels below it then mean that a
        // horizontal line is drawn there.
        const int x = cell.right() - 3;
        return picture.pixel(x, cell.top()) != picture.pixel(x, cell.top() + 2);
    };
    EXPECT_TRUE(framed(1));
    // The neighbouring row must show no line at the same place, which proves that the line belongs
    // to the current row and is not drawn for every row.
    EXPECT_FALSE(framed(2));
    // A selected current row keeps its frame.
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_TRUE(framed(1));
}

// What the window shows of the list and of its row indicator is what painting them afresh
// gives, after moves within the page, by a page, and by a find far away and back.
TEST_F(ClientLookup, TheWindowShowsTheListAsPaintedAfreshWhereverTheCurrentRowMoves) {
    // Sixty more clients make the list longer than a page, so paging and the far find really
    // scroll.
    for (int i = 0; i < 60; ++i) {
        // Padded to two digits, so 7 becomes "07" and the names sort in the order of the numbers.
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        firm.Db().AddClient({.ClientID = QStringLiteral("K") + number,
                             .Engagement = QStringLiteral("001"),
                             .NameSort = QStringLiteral("KING") + number,
                             .Name1 = QStringLiteral("King ") + number});
    }
    TfrmClientLookup lookup(firm.Module());
    lookup.show();
    // Before the window is exposed there is nothing on the screen to compare with.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lookup));
    TLookupGrid& grid = GridOf(lookup);
    auto& find = Child<QLineEdit>(lookup, "txtFindClient");
    // Compares two pictures of one area: the piece cut from the window as the screen has it, and
    // the same widget drawn anew by grab(). They differ when a move leaves old pixels behind, such
    // as a frame that was scrolled along but not redrawn.
    const auto shownAsPainted = [&](QWidget& area) {
        const QImage window = lookup.screen()->grabWindow(lookup.winId()).toImage();
        const QImage shown = window.copy(QRect(area.mapTo(&lookup, QPoint()), area.size()));
        // Both pictures are brought to one format without transparency, so that only the visible
        // colours are compared.
        return shown.convertToFormat(QImage::Format_RGB32) ==
               area.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    struct TStep {
        const char* Move;
        std::function<void()> Make;
    };
    const TStep steps[] = {
        {"a key down within the page",
         [&] {
             QTest::keyClick(&grid, Qt::Key_Down);
         }},
        {"a page down",
         [&] {
             QTest::keyClick(&grid, Qt::Key_PageDown);
         }},
        {"a find far down",
         [&] {
             QTest::keyClicks(&find, QStringLiteral("zu"));
         }},
        {"a find back to the top",
         [&] {
             find.clear();
         }},
    };
    // The steps build on one another: the last one clears the text typed by the one before, and
    // the empty box leads back to the top.
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Move);
        const int before = grid.currentIndex().row();
        step.Make();
        // Guards the comparison: if the step had not moved the current row, nothing would have
        // needed repainting.
        EXPECT_NE(grid.currentIndex().row(), before);
        // Repainting happens in the event loop after the move, so the picture is tried again until
        // it matches or the time runs out.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return shownAsPainted(*grid.viewport()) &&
                   shownAsPainted(*grid.verticalHeader()->viewport());
        }));
    }
}

TEST_F(ClientLookup, ThreeCtrlClickedRowsThroughTheModalSeam) {
    QStringList expected;
    TfrmClientLookup lookup(firm.Module());
    // Must exist before ExecModal, which does not return until the dialog ends; the clicks are
    // made from inside it by this function.
    const TModalAnswerer answerer({}, [&](QDialog&) {
        TLookupGrid& grid = GridOf(lookup);
        // The IDs are deliberately not in list order, so the result shows the order of clicking
        // and not that of the rows.
        for (const char* id : {"J000", "B200", "D400"}) {
            expected.append(QString::fromLatin1(id));
            ClickRow(grid, RowWith(clients, "ClientID", expected.last()), Qt::ControlModifier);
        }
        QTest::mouseClick(&Child(lookup, "btnOK"), Qt::LeftButton);
    });
    ASSERT_EQ(ExecModal(lookup), QDialog::Accepted);
    EXPECT_EQ(ClientIDsOf(clients, lookup.SelectedBookmarks()), expected);
}

namespace {

// The keys that every lookup shares, checked on each of them.
void ExpectKeysOfTheFamily(TLookupDialog& lookup) {
    lookup.show();
    // QDialog passes Enter to a default button, and buttons in a dialog become automatic defaults
    // unless told otherwise. Both must be off, or Enter in the find box would end the lookup.
    for (QPushButton* button : lookup.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
    }
    QWidget& find = *lookup.focusWidget();
    // A failed ASSERT leaves only this function, not the test that called it, and works only in a
    // function that returns nothing.
    ASSERT_TRUE(qobject_cast<QLineEdit*>(&find));
    // Neither Enter key nor Escape may end the lookup from the find box or from the grid, although
    // a QDialog closes on Escape by default.
    for (QWidget* where : {&find, static_cast<QWidget*>(&GridOf(lookup))}) {
        where->setFocus();
        QTest::keyClick(where, Qt::Key_Return);
        QTest::keyClick(where, Qt::Key_Enter);
        QTest::keyClick(where, Qt::Key_Escape);
        EXPECT_TRUE(lookup.isVisible()) << where->objectName().toStdString();
    }
    auto& ok = Child<QPushButton>(lookup, "btnOK");
    auto& cancel = Child<QPushButton>(lookup, "btnCancel");
    // Even on Cancel, Escape does nothing; Return presses the button because that button has the
    // focus.
    cancel.setFocus();
    QTest::keyClick(&cancel, Qt::Key_Escape);
    EXPECT_TRUE(lookup.isVisible());
    QTest::keyClick(&cancel, Qt::Key_Return);
    EXPECT_FALSE(lookup.isVisible());
    EXPECT_EQ(lookup.result(), QDialog::Rejected);

    // The same dialog is shown again after it has ended, so a lookup has to stand being shown more
    // than once.
    lookup.show();
    ok.setFocus();
    QTest::keyClick(&ok, Qt::Key_Enter);
    EXPECT_FALSE(lookup.isVisible());
    EXPECT_EQ(lookup.result(), QDialog::Accepted);

    // The close box is Cancel.
    lookup.show();
    // The result is set to Accepted first, so that Rejected afterwards can only come from closing
    // the window.
    lookup.setResult(QDialog::Accepted);
    lookup.close();
    EXPECT_EQ(lookup.result(), QDialog::Rejected);
}

void ExpectWindowRules(TLookupDialog& lookup) {
    lookup.show();
    const Qt::WindowFlags flags = lookup.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(lookup.minimumSize(), lookup.maximumSize());
    // Measured with the frame, against the part of the screen left free by panels, so the title
    // bar counts towards the centre.
    const QPoint offCentre =
        lookup.frameGeometry().center() - lookup.screen()->availableGeometry().center();
    // Within the window frame's margins, which are not known before the window is on screen.
    EXPECT_LE(std::abs(offCentre.x()), 4);
    EXPECT_LE(std::abs(offCentre.y()), 4);
    for (QWidget* control : lookup.findChildren<QWidget*>()) {
        // Only controls placed directly on the dialog or in a group box need a name for screen
        // readers. Inner parts, such as the grid's viewport and its headers, are skipped.
        if (control->parentWidget() != &lookup &&
            !qobject_cast<QGroupBox*>(control->parentWidget()))
            continue;
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
}

} // namespace

TEST_F(ClientLookup, KeysAndWindowRulesOfEveryLookup) {
    const TKeyLookupKind* const oneKeyLookups[] = {&EmployeeLookup, &OfficeLookup, &GroupLookup};
    // Each check gets a new lookup, since the first one leaves its dialog closed with a result and
    // its focus moved.
    for (void (*expect)(TLookupDialog&) : {ExpectKeysOfTheFamily, ExpectWindowRules}) {
        {
            TfrmClientLookup lookup(firm.Module());
            expect(lookup);
        }
        for (const TKeyLookupKind* kind : oneKeyLookups) {
            TfrmKeyLookup lookup(firm.Module(), *kind);
            expect(lookup);
        }
    }
}

TEST_F(ClientLookup, TabOrderFollowsTheForm) {
    TfrmClientLookup lookup(firm.Module());
    lookup.show();
    QStringList order;
    QWidget* at = lookup.focusWidget();
    // Seven is the number of stops expected. The focus chain is a ring that also holds labels and
    // inner widgets, so the inner loop goes on to the next widget that Tab can reach.
    for (int i = 0; i < 7; ++i) {
        order.append(at->objectName());
        at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus))
            at = at->nextInFocusChain();
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("txtFindClient"), QStringLiteral("rbByName"),
                                  QStringLiteral("rbByID"), QStringLiteral("cbExcludeDropped"),
                                  QStringLiteral("dbgClients"), QStringLiteral("btnOK"),
                                  QStringLiteral("btnCancel")}));
}

TEST_F(ClientLookup, AnEngineErrorOnOpeningIsShownAndTheDialogStillComes) {
    // Has to come before the lookup is made, because the constructor is what opens the table and
    // shows the error.
    clients.SetTableName(QStringLiteral("NOSUCHTABLE"));
    TModalAnswerer answerer(PressOK);
    TfrmClientLookup lookup(firm.Module());
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_FALSE(answerer.Texts().at(0).isEmpty());
    // Showing then fails too: the lookup ends with Cancel and no further message.
    EXPECT_EQ(ExecModal(lookup), QDialog::Rejected);
    // The count is still one, so the failure on showing is answered by the result alone and the
    // user does not see the same trouble twice.
    EXPECT_EQ(answerer.Texts().size(), 1);
}

namespace {

struct TFailingNameCase {
    const char* Name;
    // The row of the list, as it opens, whose calculated Name the hook cannot put together.
    int FailingRow;
    // The hook throws a standard exception rather than the library's own.
    bool StandardError;
};

// Has to stay in the namespace of the struct, where GoogleTest finds it by the type of its
// argument; otherwise a failure would print the bytes of the struct.
void PrintTo(const TFailingNameCase& failingCase, std::ostream* out) {
    *out << failingCase.Name;
}

const QString NameFailure = QStringLiteral("The client's name cannot be put together.");

// The client lookup's table with a hook that fails for one row of each reading.
class FailingClientName : public ::testing::TestWithParam<TFailingNameCase> {
protected:
    void SetUp() override {
        // The hook that was there is copied into the new one before it is replaced, so the other
        // rows still get their names from it. The failing row throws at each reading, so it is the
        // lookup that has to keep the error to one box.
        clients.OnCalcFields = [hook = clients.OnCalcFields](TAdsTable& table) {
            if (table.RecNo() == GetParam().FailingRow) {
                if (GetParam().StandardError)
                    throw std::runtime_error(NameFailure.toStdString());
                throw EDatabaseError(NameFailure);
            }
            hook(table);
        };
    }

    TLookupFirm firm;
    TAdsTable& clients = firm.Module().tblClients;
};

} // namespace

// The first row is read as the lookup opens, and its error shown as an error opening the table
// is; a later row's error is met while painting, and shown once from the event loop. Either way
// the row's name stays empty and the dialog goes on.
TEST_P(FailingClientName, IsShownOnceAndLeavesTheNameEmpty) {
    const TFailingNameCase& c = GetParam();
    const bool firstRow = c.FailingRow == 0;
    TModalAnswerer answerer(PressOK);
    TfrmClientLookup lookup(firm.Module());
    // With row 0 failing the box has come up before the dialog is shown; with row 3 failing
    // nothing has been read that could fail yet.
    EXPECT_EQ(answerer.Texts(), firstRow ? QStringList{NameFailure} : QStringList());
    lookup.show();
    TLookupGrid& grid = GridOf(lookup);
    // The failing row is among those painted.
    ASSERT_TRUE(
        grid.viewport()->rect().intersects(grid.visualRect(grid.model()->index(c.FailingRow, 2))));

    // Painting shows no box itself: a box shown from within it would be answered inside grab().
    grid.viewport()->grab();
    // For a later row the error is already known here, but its box has to wait for the event loop,
    // so the count is still 0.
    EXPECT_EQ(answerer.Texts().size(), firstRow ? 1 : 0);
    // Every pass paints the failing row again and lets waiting boxes appear. Three rounds would
    // give three boxes if the error were reported at each reading.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents();
        grid.viewport()->grab();
        grid.viewport()->repaint();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(answerer.Texts(), QStringList{NameFailure});

    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        const QString name = grid.model()->index(row, 2).data().toString();
        // The name must be empty in the failing row and in no other, while the ID in column 0 is
        // there for each row, so one failed field does not cost the rest of its record.
        EXPECT_EQ(name.isEmpty(), row == c.FailingRow) << row << ": " << name.toStdString();
        EXPECT_FALSE(grid.model()->index(row, 0).data().toString().isEmpty()) << row;
    }
    // The error stays where the row is read.
    EXPECT_THROW(clients.FieldAt(c.FailingRow, QStringLiteral("Name")), std::exception);
    EXPECT_TRUE(lookup.isVisible());
    QTest::keyClicks(&Child(lookup, "txtFindClient"), QStringLiteral("ev"));
    EXPECT_EQ(Current(clients, "ClientID"), QStringLiteral("E500"));
    QCoreApplication::processEvents();
    // Searching repaints and reads rows again, and still adds no second box.
    EXPECT_EQ(answerer.Texts().size(), 1);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. The last case repeats row 3 with a standard exception, which has to be handled like
// the library's own.
INSTANTIATE_TEST_SUITE_P(Rows, FailingClientName,
                         ::testing::Values(TFailingNameCase{"FirstRow", 0, false},
                                           TFailingNameCase{"LaterRow", 3, false},
                                           TFailingNameCase{"LaterRowStandardError", 3, true}),
                         [](const auto& failing) { return std::string(failing.param.Name); });

namespace {

struct TOneRowCase {
    const char* Name;
    const TKeyLookupKind* Kind;
    // What the user sees of the form: its name, caption, find label, and whether it offers the
    // two orders (and the list's label beside them).
    const char* FormName;
    const char* Caption;
    const char* FindLabel;
    // True where the form has the choice between name and ID order. It decides which controls must
    // exist and how many Tab stops there are.
    bool Orders;
    // Typed into the find box in the lookup's opening order, and the ID it lands on.
    const char* Typed;
    // The text the box holds after typing. It differs from the typed one where the lookup searches
    // IDs in upper case: "ch" becomes "CH" for offices.
    const char* Shown;
    const char* Found;
};

// Cases print as their name, in test names too.
void PrintTo(const TOneRowCase& oneRowCase, std::ostream* out) {
    *out << oneRowCase.Name;
}

} // namespace

class OneRowLookup : public ::testing::TestWithParam<TOneRowCase> {
protected:
    TLookupFirm firm;
};

TEST_P(OneRowLookup, ShowsItsOwnNamesAndTheOrdersOnlyWhereItOffersThem) {
    const TOneRowCase& c = GetParam();
    TfrmKeyLookup lookup(firm.Module(), *c.Kind);
    lookup.show();
    EXPECT_EQ(lookup.objectName(), QString::fromLatin1(c.FormName));
    EXPECT_EQ(lookup.windowTitle(), QString::fromLatin1(c.Caption));
    EXPECT_EQ(lookup.accessibleName(), QString::fromLatin1(c.Caption));
    auto& label = Child<QLabel>(lookup, "lblFind");
    EXPECT_EQ(label.text(), QString::fromLatin1(c.FindLabel));
    EXPECT_EQ(label.buddy(), &Child(lookup, "txtFind"));
    // The spoken names come from the label's text: "&Find Employee:" gives "Find Employee:" for
    // the label, and without its colon "Find Employee" for the box.
    QString spoken = QString::fromLatin1(c.FindLabel).remove(u'&');
    EXPECT_EQ(label.accessibleName(), spoken);
    spoken.chop(1);
    EXPECT_EQ(Child(lookup, "txtFind").accessibleName(), spoken);
    EXPECT_EQ(lookup.focusWidget(), &Child(lookup, "txtFind"));

    // The controls must be absent, not just hidden, where a lookup has a single order: findChild
    // would find a hidden one too.
    EXPECT_EQ(lookup.findChild<QGroupBox*>(QStringLiteral("RadioGroup1")) != nullptr, c.Orders);
    EXPECT_EQ(lookup.findChild<QLabel*>(QStringLiteral("lblLookupList")) != nullptr, c.Orders);
    QStringList order;
    QWidget* const find = lookup.focusWidget();
    QWidget* at = find;
    // Goes once round the ring of widgets, back to the find box, and notes those that Tab stops
    // at. The limit of ten ends the walk should it find far more stops than expected.
    do {
        if (at->focusPolicy() & Qt::TabFocus)
            order.append(at->objectName());
        at = at->nextInFocusChain();
    } while (at != find && order.size() < 10);
    const QStringList withOrders{QStringLiteral("txtFind"), QStringLiteral("rbByName"),
                                 QStringLiteral("rbByID"),  QStringLiteral("dbgLookup"),
                                 QStringLiteral("btnOK"),   QStringLiteral("btnCancel")};
    const QStringList withoutOrders{QStringLiteral("txtFind"), QStringLiteral("dbgLookup"),
                                    QStringLiteral("btnOK"), QStringLiteral("btnCancel")};
    EXPECT_EQ(order, c.Orders ? withOrders : withoutOrders);
}

// Unlike in the client lookup, the current row is the answer: typing alone selects it, and a
// double click ends the dialog as OK does.
TEST_P(OneRowLookup, FindsSelectsTheCurrentRowAndEndsWithOKOnDoubleClick) {
    const TOneRowCase& c = GetParam();
    auto lookup = std::make_unique<TfrmKeyLookup>(firm.Module(), *c.Kind);
    lookup->show();
    TLookupGrid& grid = GridOf(*lookup);
    EXPECT_TRUE(grid.verticalHeader()->isHidden());
    EXPECT_TRUE(grid.horizontalHeader()->isHidden());
    const auto& find = *qobject_cast<QLineEdit*>(lookup->focusWidget());
    QTest::keyClicks(lookup->focusWidget(), QString::fromUtf8(c.Typed));
    EXPECT_EQ(find.text(), QString::fromUtf8(c.Shown));
    EXPECT_EQ(lookup->SelectedID(), QString::fromLatin1(c.Found));
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 1);
    // The one selected row has to be the current one, so that what the user sees marked is what
    // SelectedID gives.
    EXPECT_EQ(grid.selectionModel()->selectedRows().value(0).row(), grid.currentIndex().row());

    DoubleClickRow(grid, 0);
    EXPECT_FALSE(lookup->isVisible());
    EXPECT_EQ(lookup->result(), QDialog::Accepted);
    // The ID is read after the dialog has closed, as a caller would do, and it is that of the
    // double-clicked row, no longer the one found by typing.
    EXPECT_EQ(lookup->SelectedID(), grid.model()->index(0, 0).data().toString());
}

// The text is searched in the order each lookup opens with: by name for employees and groups, by
// ID for offices.
INSTANTIATE_TEST_SUITE_P(
    Lookups, OneRowLookup,
    ::testing::Values(TOneRowCase{"Employee", &EmployeeLookup, "frmEmployeeLookup",
                                  "Employee Lookup", "&Find Employee:", true, "sm", "sm", "E02"},
                      TOneRowCase{"Office", &OfficeLookup, "frmOfficeLookup", "Office Lookup",
                                  "&Find Office:", false, "ch", "CH", "CHI"},
                      TOneRowCase{"Group", &GroupLookup, "frmGroupLookup", "Group Lookup",
                                  "&Find Group:", true, "co", "co", "G3"}),
    [](const auto& lookup) { return std::string(lookup.param.Name); });

TEST(EmployeeLookup, OrdersByLastNameOrEmpIDAndRemembersTheChoice) {
    TLookupFirm firm;
    TAdsTable& staff = firm.Module().tblStaff;
    {
        TfrmKeyLookup lookup(firm.Module(), EmployeeLookup);
        lookup.show();
        EXPECT_EQ(staff.IndexName(), QStringLiteral("BYNAME"));
        EXPECT_EQ(Current(staff, "LastName"), QStringLiteral("Adler"));
        QTest::mouseClick(&Child(lookup, "rbByID"), Qt::LeftButton);
        EXPECT_EQ(staff.IndexName(), QStringLiteral("EMPID"));
        // With nothing typed, a change of order goes to the first row of the new order; it does
        // not stay on Adler.
        EXPECT_EQ(Current(staff, "EmpID"), QStringLiteral("E01"));
        QTest::keyClicks(&Child(lookup, "txtFind"), QStringLiteral("e03"));
        EXPECT_EQ(lookup.SelectedID(), QStringLiteral("E03"));
    }
    EXPECT_EQ(firm.Module().Preferences->EmployeeLookupByName, 0);
    // The index outlives the lookup on the shared table, as it does for clients.
    EXPECT_EQ(staff.IndexName(), QStringLiteral("EMPID"));
    TfrmKeyLookup again(firm.Module(), EmployeeLookup);
    again.show();
    EXPECT_TRUE(Child<QRadioButton>(again, "rbByID").isChecked());
    const TLookupGrid& grid = GridOf(again);
    // These widths are plain pixels and do not depend on the font, unlike those of the client
    // lookup.
    EXPECT_EQ(grid.columnWidth(0), 55);
    EXPECT_EQ(grid.columnWidth(3), 155);
}

TEST(GroupLookup, OrdersByNameOrGroupID) {
    TLookupFirm firm;
    // Set before the lookup is made, so that it opens in ID order without a click.
    firm.Module().Preferences->GroupLookupByName = 0;
    TfrmKeyLookup lookup(firm.Module(), GroupLookup);
    lookup.show();
    EXPECT_EQ(firm.Module().tblGroup.IndexName(), QStringLiteral("PRIMARY"));
    EXPECT_EQ(lookup.SelectedID(), QStringLiteral("G1"));
    QTest::mouseClick(&Child(lookup, "rbByName"), Qt::LeftButton);
    EXPECT_EQ(firm.Module().Preferences->GroupLookupByName, 1);
    // G2 comes first by name although G1 comes first by ID, so the answer changes with the order
    // even though the user has picked no row.
    EXPECT_EQ(lookup.SelectedID(), QStringLiteral("G2"));
}

TEST(OfficeLookup, SearchesOfficeIDsInUpperCaseAndDrawsRowLines) {
    TLookupFirm firm;
    TfrmKeyLookup lookup(firm.Module(), OfficeLookup);
    lookup.show();
    EXPECT_FALSE(lookup.findChild<QRadioButton*>());
    auto& find = Child<QLineEdit>(lookup, "txtFind");
    QTest::keyClicks(&find, QStringLiteral("bo"));
    EXPECT_EQ(find.text(), QStringLiteral("BO"));
    EXPECT_EQ(lookup.SelectedID(), QStringLiteral("BOS"));
    // Offices have no choice of order, so the table stays on its primary index, the one by ID.
    EXPECT_EQ(firm.Module().tblOffice.IndexName(), QStringLiteral("PRIMARY"));
    EXPECT_EQ(GridOf(lookup).columnWidth(1), 270);
}

TEST(OneRowLookups, OKOnAnEmptyListGivesAnEmptyID) {
    TLookupFirm firm;
    // The name is quoted because GROUP is a word of SQL. The rows go before the lookup opens, so
    // it never has a current row.
    firm.Db().Exec(QStringLiteral("DELETE FROM \"GROUP\""));
    TfrmKeyLookup lookup(firm.Module(), GroupLookup);
    lookup.show();
    QTest::mouseClick(&Child(lookup, "btnOK"), Qt::LeftButton);
    // An empty list does not keep OK from working, so a caller has to check the ID as well as the
    // result.
    EXPECT_EQ(lookup.result(), QDialog::Accepted);
    EXPECT_EQ(lookup.SelectedID(), QString());
}

namespace {

// Whether a line is drawn under a row that is neither current nor selected: the pixel on its
// last line against one inside it, in the blank end of the last column.
bool DrawsRowLines(TCorvaModule& module, const TKeyLookupKind& kind) {
    TfrmKeyLookup lookup(module, kind);
    lookup.show();
    const TLookupGrid& grid = GridOf(lookup);
    // Row 1 is used because row 0 is current and selected when the lookup opens, and its frame and
    // colour would disturb the comparison. The list must therefore hold at least two rows.
    const QRect row = grid.visualRect(grid.model()->index(1, grid.model()->columnCount() - 1));
    const QImage picture = grid.viewport()->grab().toImage();
    const int x = row.right() - 3;
    // Compares the row's lowest line with one near its top. Without row lines both pixels show the
    // plain background and are equal.
    return picture.pixel(x, row.bottom()) != picture.pixel(x, row.top() + 1);
}

} // namespace

TEST(OneRowLookups, OnlyTheOfficeGridDrawsRowLines) {
    TLookupFirm firm;
    // Each call makes a lookup of its own and drops it before the next, so the three grids share
    // only the firm's data.
    EXPECT_TRUE(DrawsRowLines(firm.Module(), OfficeLookup));
    EXPECT_FALSE(DrawsRowLines(firm.Module(), EmployeeLookup));
    EXPECT_FALSE(DrawsRowLines(firm.Module(), GroupLookup));
}
