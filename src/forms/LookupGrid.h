#pragma once

#include "LookupGridModel.h"
#include "LookupGridPicks.h"

#include <QList>
#include <QTableView>

#include <map>
#include <memory>

// The list of a lookup dialog: the rows of one table with the table's current row as its own.
// A find or any other move of the table's row moves the grid there; a click or a key in the grid
// moves the table's row.
//
// In one-row mode the current row is the selected row. In several-rows mode the selection is
// the user's own: a plain click selects the clicked row alone, a click with Ctrl or Shift adds
// the row or takes it out, and so does Space or Ctrl+Space for the current row, which the arrow
// keys move without touching the selection and which is framed so that it can be seen. The
// selection is kept as the table's bookmarks in the order they were picked, and survives a new
// reading of the table for every row still in it.
class TLookupGrid : public QTableView {
    Q_OBJECT
public:
    explicit TLookupGrid(QWidget* parent = nullptr);
    ~TLookupGrid() override;

    // Shows the table; the grid holds it until it is given another one or is freed.
    void SetTable(TAdsTable& table, const QList<TLookupColumn>& columns);

    // Reads the first row's cells, computing its calculated fields: throws what that throws, for
    // the opener of the table to show as it shows an error opening it. An error met later, while
    // the rows are painted, the grid shows by itself, once.
    void ReadFirstRow() const;

    // Several-rows mode; a grid is in one-row mode until then.
    void AllowSeveralRows();
    // The row indicator left of the rows; a grid has none until it is shown.
    void SetRowIndicator(bool shown);
    // A line under each row; a grid draws none until then.
    void ShowRowLines();

    // Several-rows mode: the picked rows, in the order they were picked.
    QList<TBookmark> SelectedBookmarks() const { return selected_.InOrder(); }
    void ClearSelectedRows();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // The list is read-only: no cell is ever edited, and no event is offered to its delegate for
    // editing (which would cost every move of the current row a styling of the cell).
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    void FollowTable(int row);
    // True when bringing the row into view leaves none of the rows shown now in view.
    bool FartherThanAPage(int row) const;
    void ShowSelectedRows();
    void SelectOnly(int row);
    void Toggle(int row);
    // Both true when the row is a run of its own, before it is taken out or once it is added.
    bool AddToRuns(int row);
    bool RemoveFromRuns(int row);
    void ShowPickedRuns();
    int WidthOf(const TLookupColumn& column) const;

    std::unique_ptr<TLookupGridModel> model_;
    bool severalRows_ = false;
    bool rowLines_ = false;
    bool followingTable_ = false;
    TLookupGridPicks selected_;
    // The picked rows of the present reading as runs: each run's first row to its last.
    std::map<int, int> pickedRuns_;
};
