/*
 * Checks what a screen reader gets from the tree view through Qt's accessibility interfaces:
 * names, states, positions, actions, selection and focus. The fixture shows a small tree with a
 * known set of open and checked nodes, and the tests compare its rows, read through the table
 * interface, with expected TRowState values. Row numbers count only the rows on show: 0 root, 1
 * Alpha, 2 Alpha P1, 3 Alpha P2, 4 and 5 its tasks, 6 Bravo, 7 Charlie. A second fixture adds a
 * recorder of focus events and runs only where a screen reader's bus is present.
 */
#include "SampleTree.h"
#include "fcTreeView.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What a screen reader learns of a row.
struct TRowState {
    QString Name;
    QString Description;
    bool Checkable;
    bool Checked;
    bool Expandable;
    bool Expanded;

    // Compares all six fields, so a wrong description fails a row as surely as a wrong tick; the
    // operator below prints both rows when that happens.
    bool operator==(const TRowState&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const TRowState& row) {
        return out << '"' << row.Name.toStdString() << "\" \"" << row.Description.toStdString()
                   << "\" checkable " << row.Checkable << " checked " << row.Checked
                   << " expandable " << row.Expandable << " expanded " << row.Expanded;
    }
};

// Reads a cell into a TRowState and, on the way, checks that collapsed agrees with the other two
// flags, which is why TRowState has no field for it.
TRowState StateOf(QAccessibleInterface& cell) {
    const QAccessible::State state = cell.state();
    // An open node is not closed, and a closed one is not open; a leaf is neither.
    EXPECT_EQ(bool(state.collapsed), state.expandable && !state.expanded)
        << cell.text(QAccessible::Name).toStdString();
    // The state flags are one-bit integer fields; without bool() the braces would reject them as a
    // narrowing conversion.
    return {cell.text(QAccessible::Name), cell.text(QAccessible::Description),
            bool(state.checkable),        bool(state.checked),
            bool(state.expandable),       bool(state.expanded)};
}

// A row without a box that has children, such as a client.
TRowState Parent(const char* name, bool expanded) {
    return {QString::fromLatin1(name), {}, false, false, true, expanded};
}

// A row with a box; the defaults describe a leaf, such as a task.
TRowState Boxed(const char* name, bool checked, bool expandable = false, bool expanded = false) {
    return {QString::fromLatin1(name), {}, true, checked, expandable, expanded};
}

// A shown view of the sample tree, its root partly checked; Alpha and Alpha P2 are open, Alpha
// P1 and Alpha P2 T1 checked.
class CheckTreeAccessibleTest : public ::testing::Test {
protected:
    // The window must be active before the tests run, since the focused state of a row depends on
    // it. A failed ASSERT here keeps the test body from running, so the tests use both interface
    // pointers without checking them again.
    void SetUp() override {
        view.resize(320, 240);
        sample = AddSampleTree(tree, {u"Alpha"_qs, u"Bravo"_qs, u"Charlie"_qs});
        sample.Root->SetGrayed(true);
        sample.Root->Expand();
        Alpha()->Expand();
        P1()->SetChecked(true);
        P2()->Expand();
        P2()->Child(0)->SetChecked(true);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        accessible = QAccessible::queryAccessibleInterface(&view);
        ASSERT_NE(accessible, nullptr);
        table = accessible->tableInterface();
        ASSERT_NE(table, nullptr);
    }

    TCheckTreeNode* Alpha() const { return sample.Clients[0]; }
    TCheckTreeNode* P1() const { return Alpha()->Child(0); }
    TCheckTreeNode* P2() const { return Alpha()->Child(1); }

    // Throws instead of using ASSERT, which can't be used in a function that returns a value;
    // GoogleTest reports the exception as a failure of the running test. Callers therefore always
    // get a real cell.
    QAccessibleInterface& Cell(int row) const {
        QAccessibleInterface* cell = table->cellAt(row, 0);
        if (!cell)
            throw std::runtime_error("no cell for row " + std::to_string(row));
        return *cell;
    }

    // Asks for each cell afresh on every call, so a second call after a change to the tree shows
    // the rows as they are now.
    std::vector<TRowState> Rows() const {
        std::vector<TRowState> rows;
        for (int row = 0; row < table->rowCount(); ++row)
            rows.push_back(StateOf(Cell(row)));
        return rows;
    }

    TfcTreeView view;
    // Refers into view, so view must stay declared before it.
    TCheckTree& tree = view.Tree();
    TSampleTree sample{};
    // Both pointers stay null until SetUp; the interfaces belong to Qt and aren't deleted here.
    QAccessibleInterface* accessible = nullptr;
    QAccessibleTableInterface* table = nullptr;
};

// A grey box counts as not checked; only the description tells it from an empty one.
const TRowState partlyCheckedRoot{
    u"All Selected Clients"_qs, u"partly checked"_qs, true, false, true, true};

TEST_F(CheckTreeAccessibleTest, EachRowTellsItsBoxAndWhetherItsNodeHasChildrenAndIsOpen) {
    const std::vector<TRowState> expected{partlyCheckedRoot,
                                          Parent("Alpha", true),
                                          Boxed("Alpha P1", true, true, false),
                                          Boxed("Alpha P2", false, true, true),
                                          Boxed("Alpha P2 T1", true),
                                          Boxed("Alpha P2 T2", false),
                                          Parent("Bravo", false),
                                          Parent("Charlie", false)};
    EXPECT_EQ(Rows(), expected);
}

// Children and rows are numbered differently: the header is child 0, so row r is child r + 1 and
// eight rows make nine children. The pointer comparisons also require that asking for the same row
// twice, by either way, gives the same interface.
TEST_F(CheckTreeAccessibleTest, TheTreesChildrenAreItsHiddenHeaderAndThenItsRows) {
    EXPECT_EQ(accessible->role(), QAccessible::Tree);
    EXPECT_EQ(table->rowCount(), 8);
    EXPECT_EQ(table->columnCount(), 1);
    ASSERT_EQ(accessible->childCount(), 9);
    QAccessibleInterface* header = accessible->child(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
    EXPECT_TRUE(header->state().invisible);
    EXPECT_EQ(accessible->indexOfChild(header), 0);
    EXPECT_EQ(header->parent(), accessible);
    for (int row = 0; row < table->rowCount(); ++row) {
        SCOPED_TRACE(row);
        QAccessibleInterface& cell = Cell(row);
        EXPECT_EQ(cell.role(), QAccessible::TreeItem);
        EXPECT_EQ(accessible->child(row + 1), &cell);
        EXPECT_EQ(accessible->indexOfChild(&cell), row + 1);
        EXPECT_EQ(cell.parent(), accessible);
        QAccessibleTableCellInterface* place = cell.tableCellInterface();
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->rowIndex(), row);
        EXPECT_EQ(place->columnIndex(), 0);
        EXPECT_EQ(place->rowExtent(), 1);
        EXPECT_EQ(place->columnExtent(), 1);
        EXPECT_EQ(place->table(), accessible);
    }
    // Rows end at 7 and columns at 0, so these are the first places past each end.
    EXPECT_EQ(table->cellAt(8, 0), nullptr);
    EXPECT_EQ(table->cellAt(0, 1), nullptr);
}

TEST_F(CheckTreeAccessibleTest, ARowAskedForAgainAfterAChangeIsTheRowNowAtItsPlace) {
    // Every row asked for once, so that each has a cell from before each change.
    Rows();
    // Ids rather than pointers are kept, because an id can still be looked up after its cell is
    // gone.
    const QAccessible::Id bravo = QAccessible::uniqueId(&Cell(6));
    const QAccessible::Id task = QAccessible::uniqueId(&Cell(4));

    // Opening Alpha P1 puts its two tasks above Bravo, which moves from row 6 to row 8.
    P1()->Expand();
    EXPECT_EQ(Rows(),
              (std::vector<TRowState>{
                  partlyCheckedRoot, Parent("Alpha", true), Boxed("Alpha P1", true, true, true),
                  Boxed("Alpha P1 T1", false), Boxed("Alpha P1 T2", false),
                  Boxed("Alpha P2", false, true, true), Boxed("Alpha P2 T1", true),
                  Boxed("Alpha P2 T2", false), Parent("Bravo", false), Parent("Charlie", false)}));
    // A cell moved with its row is still the one a screen reader holds.
    EXPECT_EQ(QAccessible::accessibleInterface(bravo), &Cell(8));

    // Closing Alpha hides everything below it, including the open Alpha P2 and its tasks. Four
    // rows are left, and with the header five children.
    Alpha()->SetExpanded(false);
    // The task's row went: its cell is gone or says it is no row.
    const QAccessibleInterface* gone = QAccessible::accessibleInterface(task);
    EXPECT_TRUE(!gone || !gone->isValid());
    EXPECT_EQ(Rows(), (std::vector<TRowState>{partlyCheckedRoot, Parent("Alpha", false),
                                              Parent("Bravo", false), Parent("Charlie", false)}));
    EXPECT_EQ(accessible->childCount(), 5);

    // The new node has neither box nor children, so all its flags are false. It lands at row 2,
    // where Bravo was.
    TCheckTreeNode* able = tree.InsertBefore(sample.Clients[1], u"Able"_qs);
    EXPECT_EQ(Rows(), (std::vector<TRowState>{partlyCheckedRoot,
                                              Parent("Alpha", false),
                                              {u"Able"_qs, {}, false, false, false, false},
                                              Parent("Bravo", false),
                                              Parent("Charlie", false)}));

    tree.Delete(able);
    // Charlie gains a box but keeps its children, so it is now both checkable and expandable.
    sample.Clients[2]->SetShowCheckbox(true);
    EXPECT_EQ(Rows(), (std::vector<TRowState>{partlyCheckedRoot, Parent("Alpha", false),
                                              Parent("Bravo", false),
                                              Boxed("Charlie", false, true, false)}));
}

// The four rows cover a grey box that becomes checked (0), a row without a box (1), a checked box
// that is cleared (2) and an empty box that is checked (5). The tree's own toggle event must name
// the row exactly once, as it would for a user's toggle.
TEST_F(CheckTreeAccessibleTest, TheToggleActionIsTheUsersToggleOfARowWithABox) {
    QStringList toggled;
    tree.OnToggleCheckbox = [&toggled](TCheckTreeNode* node) {
        toggled << node->Text();
    };
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const struct {
        int Row;
        bool Boxed;
        bool CheckedAfter;
    } rows[] = {{0, true, true}, {1, false, false}, {2, true, false}, {5, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Row);
        QAccessibleInterface& cell = Cell(row.Row);
        const QString name = cell.text(QAccessible::Name);
        QAccessibleActionInterface* actions = cell.actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->actionNames(), row.Boxed ? QStringList{toggle} : QStringList());
        toggled.clear();
        // Also done on the row without a box, which doesn't offer the action: it must then change
        // nothing and raise no event.
        actions->doAction(toggle);
        EXPECT_EQ(toggled, row.Boxed ? QStringList{name} : QStringList());
        EXPECT_EQ(bool(cell.state().checked), row.CheckedAfter);
    }
    // The tree clears the grey of a box it toggles.
    EXPECT_FALSE(sample.Root->Grayed());
    EXPECT_TRUE(sample.Root->Checked());
}

TEST_F(CheckTreeAccessibleTest, ARowSelectedThroughTheTableIsTheTreesSelection) {
    // Row 3 is Alpha P2. The selection must show alike in the tree, the table, the cell's state
    // and the focus child.
    ASSERT_TRUE(table->selectRow(3));
    EXPECT_EQ(tree.Selected(), P2());
    EXPECT_EQ(table->selectedRows(), QList<int>{3});
    EXPECT_EQ(table->selectedRowCount(), 1);
    EXPECT_TRUE(table->isRowSelected(3));
    EXPECT_EQ(table->selectedCells(), QList<QAccessibleInterface*>{&Cell(3)});
    EXPECT_TRUE(Cell(3).tableCellInterface()->isSelected());
    EXPECT_TRUE(Cell(3).state().selected);
    EXPECT_TRUE(Cell(3).state().focused);
    EXPECT_FALSE(Cell(0).state().selected);
    EXPECT_FALSE(Cell(0).state().focused);
    EXPECT_EQ(accessible->focusChild(), &Cell(3));

    // Row 0 isn't selected, so there is nothing to take back and the call reports false without
    // disturbing row 3.
    EXPECT_FALSE(table->unselectRow(0));
    EXPECT_TRUE(table->unselectRow(3));
    EXPECT_EQ(table->selectedCellCount(), 0);
    EXPECT_FALSE(Cell(3).state().selected);
}

TEST_F(CheckTreeAccessibleTest, ARowOutOfViewIsInvisibleAndARowInViewIsWhereTheViewShowsIt) {
    // Sixty more rows can't fit in a view 240 pixels high, so the last one is out of sight.
    for (int i = 0; i < 60; ++i)
        tree.AddChild(sample.Root, u"Client %1"_qs.arg(i));
    // Lets the view handle its pending events, layout among them, before positions are read.
    QCoreApplication::processEvents();
    const int last = table->rowCount() - 1;
    // Guards the premise: were the last row in view, the check for invisible would prove nothing.
    ASSERT_FALSE(view.viewport()->rect().intersects(view.visualRect(view.model()->index(last, 0))));
    EXPECT_TRUE(Cell(last).state().invisible);
    EXPECT_FALSE(Cell(1).state().invisible);

    const QRect row = view.visualRect(view.model()->index(1, 0));
    // Accessibility rectangles are in screen coordinates, whereas visualRect is relative to the
    // viewport.
    const QRect shown(view.viewport()->mapToGlobal(row.topLeft()), row.size());
    EXPECT_EQ(Cell(1).rect(), shown);
    EXPECT_EQ(accessible->childAt(shown.center().x(), shown.center().y()), &Cell(1));
}

// Focus events as the view sends them while a test runs.
std::vector<QAccessibleInterface*> focusedChildren;

// Qt takes a plain function as update handler, so the record is a global and not a member of the
// fixture. Events with a child below 0 concern the view itself and are left out; for the others
// accessibleInterface() gives the child's own interface.
void RecordFocus(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus && event->child() >= 0)
        focusedChildren.push_back(event->accessibleInterface());
}

// The view while a screen reader listens, recording its focus events. Qt's widgets send their
// accessibility events only then: these tests run for real in a CTest entry of their own, on a
// screen reader's bus (scripts/with-screen-reader-bus), and are skipped elsewhere.
class CheckTreeAccessibleOnBus : public CheckTreeAccessibleTest {
protected:
    // A skip returns before any handler is installed, and TearDown still runs after it.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PDASELECT_SCREEN_READER_BUS"))
            GTEST_SKIP() << "needs a screen reader's bus";
        CheckTreeAccessibleTest::SetUp();
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }));
        previousHandler = QAccessible::installUpdateHandler(&RecordFocus);
    }

    void TearDown() override {
        // Puts back the handler only if SetUp replaced it, and empties the global record so that
        // no pointers reach the next test.
        if (previousHandler)
            QAccessible::installUpdateHandler(*previousHandler);
        focusedChildren.clear();
    }

    // Qt may return a null handler when none was installed before. The optional tells that case,
    // where null must be put back, from SetUp never having got that far.
    std::optional<QAccessible::UpdateHandler> previousHandler;
};

TEST_F(CheckTreeAccessibleOnBus, TheViewsFocusEventNamesTheCurrentRowsCell) {
    ASSERT_TRUE(view.hasFocus());
    // Starts at row 0, so the three Down keys reach rows 1, 2 and 3 in turn.
    tree.SetSelected(sample.Root);

    for (const int row : {1, 2, 3}) {
        SCOPED_TRACE(row);
        // Drops what came before the key, so that exactly one event can be asked of each key
        // press.
        focusedChildren.clear();
        QTest::keyClick(&view, Qt::Key_Down);
        ASSERT_EQ(view.currentIndex().row(), row);
        ASSERT_EQ(focusedChildren.size(), 1u);
        EXPECT_EQ(focusedChildren.front(), &Cell(row));
        EXPECT_TRUE(Cell(row).state().focused);
    }
}

TEST_F(CheckTreeAccessibleOnBus, ACellStaysThroughAChangeOfDataAndGoesWhenRowsCome) {
    const QAccessible::Id p1 = QAccessible::uniqueId(&Cell(2));
    // Only the text changes, so the id must still lead to the same cell, which now reads the new
    // name.
    P1()->SetText(u"Alpha P0"_qs);
    EXPECT_EQ(QAccessible::accessibleInterface(p1), &Cell(2));
    EXPECT_EQ(Cell(2).text(QAccessible::Name), u"Alpha P0"_qs);

    // Two rows come in below Alpha P1. It stays at row 2 itself, yet its old id no longer leads to
    // a cell, and a new one must be asked for by row.
    P1()->Expand();
    EXPECT_EQ(QAccessible::accessibleInterface(p1), nullptr);
    EXPECT_EQ(StateOf(Cell(2)), Boxed("Alpha P0", true, true, true));
    EXPECT_EQ(StateOf(Cell(3)), Boxed("Alpha P1 T1", false));
}

} // namespace
