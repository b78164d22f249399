/*
 * Gives each TfcTreeView an accessible tree whose rows are read live from the view and its model.
 * The installed factory makes one TTreeAccessible for a view, which makes the header and the row
 * interfaces when they are first asked for, registers them with QAccessible and keeps only their
 * ids. A row interface holds a persistent index, so it follows its row as the model changes, and
 * it asks the TCheckTreeNode behind that index for what the flat model does not tell. The tree
 * finds its rows through a map keyed by row number, whose keys can go stale; cellAt puts them
 * right as it meets them, and modelChange empties the map.
 */
#include "CheckTreeAccessible.h"

#include "CheckTreeModel.h"
#include "fcTreeView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <optional>
#include <unordered_map>

namespace {

// Null also while the top-level window has no native window yet, so callers must accept null from
// a live view.
QWindow* WindowOf(const QWidget* widget) {
    return widget ? widget->window()->windowHandle() : nullptr;
}

// The view's column header, which the view hides: a child of the tree before its rows.
class THeaderAccessible final : public QAccessibleInterface {
public:
    explicit THeaderAccessible(TfcTreeView* view) : view_(view) {}

    bool isValid() const override { return view_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return WindowOf(view_); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }

private:
    // Turns null by itself when the view is destroyed, which makes isValid() false and the window
    // and parent null.
    QPointer<TfcTreeView> view_;
};

// One row of the view, wherever the model moves it; invalid once the row is gone.
class TRowAccessible final : public QAccessibleInterface,
                             public QAccessibleTableCellInterface,
                             public QAccessibleActionInterface {
public:
    TRowAccessible(TfcTreeView* view, const QModelIndex& index) : view_(view), index_(index) {}

    // Either can go first: the view by its destruction, the row by a removal or reset in the
    // model. Methods that use both must check this before anything else.
    bool isValid() const override { return view_ && index_.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return WindowOf(view_); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return table(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            // TCheckTreeModel answers nothing for this role, so its rows take their name from the
            // node's text below.
            if (const QString name = index_.data(Qt::AccessibleTextRole).toString();
                !name.isEmpty())
                return name;
            return index_.data(Qt::DisplayRole).toString();
        case QAccessible::Description:
            return index_.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        // visualRect counts from the viewport's corner, screen readers from the screen's. With the
        // viewport at (100, 200), a row at (0, 40) is reported at (100, 240).
        return view_->visualRect(index_).translated(view_->viewport()->mapToGlobal(QPoint()));
    }

    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QAccessible::State state() const override {
        QAccessible::State state;
        // Everything after this uses the view and the node without further checks.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = index_.flags().testFlag(Qt::ItemIsSelectable);
        state.focusable = true;
        state.selected = isSelected();
        state.focused = view_->hasFocus() && index_ == view_->currentIndex();
        state.checkable = HasBox();
        // A grayed box gives PartiallyChecked and so does not count as checked here; the
        // description text tells that state. A row without a box gives an invalid value, which
        // reads as 0, unchecked.
        state.checked = index_.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The index's internal pointer is taken for a node, so the view's model must be a
        // TCheckTreeModel. The node has to be asked because the model is flat and its flags say
        // that no row has children.
        const TCheckTreeNode* node = TCheckTreeModel::NodeOf(index_);
        state.expandable = node && node->HasChildren();
        state.expanded = state.expandable && node->Expanded();
        state.collapsed = state.expandable && !node->Expanded();
        // A row scrolled out of sight has a rectangle outside the viewport, or an empty one, and
        // so counts as invisible although it is still a child of the tree.
        state.invisible =
            !view_->isVisible() || !view_->viewport()->rect().intersects(view_->visualRect(index_));
        return state;
    }

    // Each base has its own address within the object, and the caller casts the void pointer
    // straight back to the type it asked for. Hence the cast to exactly that base first; returning
    // plain this would hand out a wrong address.
    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
        case QAccessible::TableCellInterface:
            return static_cast<QAccessibleTableCellInterface*>(this);
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface*>(this);
        default:
            return nullptr;
        }
    }

    bool isSelected() const override {
        return isValid() && view_->selectionModel()->isSelected(index_);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return index_.column(); }
    // Gives -1 once the row is gone, as an invalid index does; TTreeAccessible::cellAt relies on
    // that to tell a dead cell.
    int rowIndex() const override { return index_.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    // QAccessible keeps one interface for each object, so this is the same TTreeAccessible that
    // made the row; its indexOfChild compares the pointers.
    QAccessibleInterface* table() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    }

    QStringList actionNames() const override {
        return HasBox() ? QStringList{toggleAction()} : QStringList();
    }
    // As the user's Space: the tree toggles the node's box.
    void doAction(const QString& actionName) override {
        // The value is left empty because TCheckTreeModel::setData ignores it and toggles the box
        // whatever it is given; only the role matters.
        if (actionName == toggleAction() && HasBox())
            view_->model()->setData(index_, {}, Qt::CheckStateRole);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // A row without a box has no check state.
    bool HasBox() const { return isValid() && index_.data(Qt::CheckStateRole).isValid(); }

    QPointer<TfcTreeView> view_;
    QPersistentModelIndex index_;
};

// The view as a tree of one column. Child 0 is the header, hidden or not, and child n the
// row n - 1, as in the view's focus events.
class TTreeAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TTreeAccessible(TfcTreeView* view) : QAccessibleWidget(view, QAccessible::Tree) {}

    // Registered interfaces belong to QAccessible's cache and stay there until deleted by id. The
    // header is deleted only if it was ever made.
    ~TTreeAccessible() override {
        DropCells();
        if (header_)
            QAccessible::deleteAccessibleInterface(*header_);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The header counts as a child even though it is hidden: three rows give four children, the
    // rows being children 1 to 3.
    int childCount() const override { return View() ? rowCount() + 1 : 0; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0)
            return Header();
        return cellAt(index - 1, 0);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        // Looks the header up by its id instead of calling Header(), so that a mere question does
        // not create one.
        if (header_ && QAccessible::accessibleInterface(*header_) == child)
            return 0;
        // tableCellInterface() is not a const method; nothing is changed through the pointer.
        QAccessibleInterface* row = const_cast<QAccessibleInterface*>(child);
        // Rows of another tree fail the comparison with this, and a row that is gone fails
        // isValid(), which would otherwise give -1 + 1 = 0, the header's place.
        if (const QAccessibleTableCellInterface* cell = row->tableCellInterface();
            cell && cell->table() == this && row->isValid())
            return cell->rowIndex() + 1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const TfcTreeView* view = View();
        if (!view)
            return nullptr;
        const QPoint point = view->viewport()->mapFromGlobal(QPoint(x, y));
        // A point over the frame or a scroll bar belongs to no row.
        if (!view->viewport()->rect().contains(point))
            return nullptr;
        const QModelIndex index = view->indexAt(point);
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        const TfcTreeView* view = View();
        // A view keeps its current row when it loses the focus, so the current index alone does
        // not mean that a row has the focus.
        if (!view || !view->hasFocus() || !view->currentIndex().isValid())
            return nullptr;
        return cellAt(view->currentIndex().row(), view->currentIndex().column());
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }

    // Returns the interface already made for the row, or makes and registers one. The key in
    // cells_ may be out of date, so a hit is used only if the cell's own persistent index still
    // names that row. Rows out of range and columns other than 0 give null.
    QAccessibleInterface* cellAt(int row, int column) const override {
        TfcTreeView* view = View();
        if (!view || row < 0 || row >= rowCount() || column != 0)
            return nullptr;
        if (const auto found = cells_.find(row); found != cells_.end()) {
            // Copied out because erasing the entry below invalidates the iterator.
            const QAccessible::Id id = found->second;
            QAccessibleInterface* cell = QAccessible::accessibleInterface(id);
            const int cellRow = cell ? cell->tableCellInterface()->rowIndex() : -1;
            if (cellRow == row)
                return cell;
            // The rows moved or went since: the cell keeps its own row, if it still has one.
            cells_.erase(found);
            // Say a row was inserted above the cell kept under 2: its index now says 3, so it
            // moves to key 3 and a new cell is made for row 2. If the cell's row is gone, or key 3
            // is taken, it is deleted here, since no entry would be left to delete it by later.
            if (cellRow < 0 || !cells_.try_emplace(cellRow, id).second)
                QAccessible::deleteAccessibleInterface(id);
        }
        auto* cell = new TRowAccessible(view, view->model()->index(row, 0));
        // Registering hands the interface to QAccessible's cache; the id is kept so that DropCells
        // can have it deleted.
        cells_.emplace(row, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    int selectedCellCount() const override { return selectedCells().size(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        // Goes through cellAt so that a selected row is the same interface that child() returns
        // for it.
        for (const QModelIndex& index :
             View() ? View()->selectionModel()->selectedIndexes() : QModelIndexList())
            if (QAccessibleInterface* cell = cellAt(index.row(), index.column()))
                cells << cell;
        return cells;
    }

    // Neither the hidden header nor the rows have a caption of their own.
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }

    int selectedColumnCount() const override { return selectedColumns().size(); }
    int selectedRowCount() const override { return selectedRows().size(); }
    int columnCount() const override { return View() ? View()->model()->columnCount() : 0; }
    int rowCount() const override { return View() ? View()->model()->rowCount() : 0; }
    QList<int> selectedColumns() const override {
        QList<int> columns;
        for (const QModelIndex& index :
             View() ? View()->selectionModel()->selectedColumns() : QModelIndexList())
            columns << index.column();
        return columns;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const QModelIndex& index :
             View() ? View()->selectionModel()->selectedRows() : QModelIndexList())
            rows << index.row();
        return rows;
    }
    bool isColumnSelected(int column) const override {
        return View() && View()->selectionModel()->isColumnSelected(column);
    }
    bool isRowSelected(int row) const override {
        return View() && View()->selectionModel()->isRowSelected(row);
    }

    // As the user's click: the row becomes the current and only selected one, and the tree's
    // Selected.
    bool selectRow(int row) override {
        // A valid index also proves that the view exists, so View() needs no check of its own
        // after this test.
        const QModelIndex index = RowIndex(row);
        if (!index.isValid())
            return false;
        View()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        return true;
    }
    // A column is every row, more than the view selects.
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override {
        const QModelIndex index = RowIndex(row);
        // False for a row that was not selected, so true means that the selection did change.
        if (!index.isValid() || !View()->selectionModel()->isSelected(index))
            return false;
        View()->selectionModel()->select(index, QItemSelectionModel::Deselect);
        return true;
    }
    bool unselectColumn(int) override { return false; }

    // A cell reads its row's data afresh each time: only rows that come, go or move drop them.
    void modelChange(QAccessibleTableModelChangeEvent* event) override {
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            DropCells();
    }

private:
    // None once the view is being destroyed.
    TfcTreeView* View() const { return qobject_cast<TfcTreeView*>(object()); }

    QModelIndex RowIndex(int row) const {
        return View() ? View()->model()->index(row, 0) : QModelIndex();
    }

    QAccessibleInterface* Header() const {
        if (!View())
            return nullptr;
        // Made at the first request and then kept for the tree's lifetime; DropCells leaves it
        // alone because it depends on no row.
        if (!header_)
            header_ = QAccessible::registerAccessibleInterface(new THeaderAccessible(View()));
        return QAccessible::accessibleInterface(*header_);
    }

    // Deletes the interfaces themselves, so pointers returned earlier by cellAt or child must not
    // be used afterwards; callers ask again and get new ones.
    void DropCells() const {
        for (const auto& [row, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    // The rows' cells asked for, by the row each had when last asked for.
    mutable std::unordered_map<int, QAccessible::Id> cells_;
    mutable std::optional<QAccessible::Id> header_;
};

// Null for any other object leaves it to the other installed factories.
QAccessibleInterface* CheckTreeAccessibleFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<TfcTreeView*>(object))
        return new TTreeAccessible(view);
    return nullptr;
}

} // namespace

void InstallCheckTreeAccessibility() {
    // The initialiser of a local static runs at the first call only, which is what keeps the
    // factory from being installed again.
    static const bool installed = [] {
        QAccessible::installFactory(&CheckTreeAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
