#include "LookupGrid.h"

#include "HandlerGuard.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace {

// Draws a line under each row: the grid's row lines without column lines.
class TRowLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        const auto restore = qScopeGuard([painter] { painter->restore(); });
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }
};

// The row indicator: a narrow column left of the rows that marks the current row.
class TRowIndicator : public QHeaderView {
public:
    explicit TRowIndicator(QTableView& grid) : QHeaderView(Qt::Vertical, &grid), grid_(grid) {
        setSectionResizeMode(QHeaderView::Fixed);
        setDefaultSectionSize(fontMetrics().height() + 4);
        setHighlightSections(false);
        setSectionsClickable(false);
        width_ = fontMetrics().height();
    }

    // Fixed, so that no row's contents are measured.
    QSize sizeHint() const override { return {width_, 0}; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        {
            // The style's header drawing may leave a clip behind.
            painter->save();
            const auto restore = qScopeGuard([painter] { painter->restore(); });
            QHeaderView::paintSection(painter, rect, logicalIndex);
        }
        if (logicalIndex != grid_.currentIndex().row())
            return;
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = rect;
        style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, painter, this);
    }

private:
    const QTableView& grid_;
    int width_ = 0;
};

} // namespace

TLookupGrid::TLookupGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setVerticalHeader(new TRowIndicator(*this));
    verticalHeader()->hide();
    // The selection stays as visible when the grid loses the focus.
    QPalette colours = palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
}

TLookupGrid::~TLookupGrid() {
    // The view lets go of the model before the model goes.
    setModel(nullptr);
}

int TLookupGrid::WidthOf(const TLookupColumn& column) const {
    if (!column.WidthInCharacters)
        return column.Width;
    return column.Width * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 4;
}

void TLookupGrid::SetTable(TAdsTable& table, const QList<TLookupColumn>& columns) {
    auto model = std::make_unique<TLookupGridModel>(table, columns);
    setModel(model.get());
    model_ = std::move(model);
    connect(model_.get(), &TLookupGridModel::CurrentRowMoved, this, &TLookupGrid::FollowTable);
    connect(model_.get(), &QAbstractItemModel::modelReset, this, &TLookupGrid::ShowSelectedRows);
    int width = 0;
    for (int column = 0; column < columns.size(); ++column) {
        setColumnWidth(column, WidthOf(columns.at(column)));
        width += columnWidth(column);
    }
    if (!verticalHeader()->isHidden())
        width += verticalHeader()->width();
    setMinimumWidth(width + 2 * frameWidth() + verticalScrollBar()->sizeHint().width());
    FollowTable(table.RecNo());
}

void TLookupGrid::ReadFirstRow() const {
    if (model_)
        model_->ReadRow(0);
}

void TLookupGrid::AllowSeveralRows() {
    severalRows_ = true;
    // The user's clicks select here, in mousePressEvent; the view's own rules are off
    // (selectionCommand). The mode tells screen readers that several rows may be selected.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QItemSelectionModel::SelectionFlags TLookupGrid::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    if (severalRows_)
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

void TLookupGrid::SetRowIndicator(bool shown) {
    verticalHeader()->setVisible(shown);
}

void TLookupGrid::ShowRowLines() {
    if (rowLines_)
        return;
    rowLines_ = true;
    setItemDelegate(new TRowLineDelegate(this));
}

void TLookupGrid::FollowTable(int row) {
    if (!model_)
        return;
    const QModelIndex index = model_->index(row, 0);
    const QScopedValueRollback following(followingTable_, true);
    if (!index.isValid()) {
        selectionModel()->clearCurrentIndex();
        return;
    }
    const bool moved = index != currentIndex();
    // A move farther than a page leaves none of the rows shown: the list and the row indicator
    // are repainted whole, once, instead of being scrolled and repainted a row at a time.
    const bool repaintWhole = moved && isVisible() && FartherThanAPage(row);
    const std::array<QWidget*, 2> areas{viewport(), verticalHeader()->viewport()};
    if (repaintWhole)
        for (QWidget* area : areas)
            area->setUpdatesEnabled(false);
    const auto repaint = qScopeGuard([&] {
        if (repaintWhole)
            for (QWidget* area : areas)
                area->setUpdatesEnabled(true);
    });
    selectionModel()->setCurrentIndex(index, severalRows_ ? QItemSelectionModel::NoUpdate
                                                          : QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    // A move of the current row scrolls the view to it by itself.
    if (!moved || !hasAutoScroll() || !isVisible())
        scrollTo(index);
}

bool TLookupGrid::FartherThanAPage(int row) const {
    const int first = rowAt(0);
    const int last = rowAt(viewport()->height() - 1);
    if (first < 0 || last < 0)
        return false;
    const int page = last - first + 1;
    return row >= last + page || row <= first - page;
}

void TLookupGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The view repaints the first cell of the rows the current row leaves and reaches, and the
    // row indicator their arrows.
    QTableView::currentChanged(current, previous);
    // The frame of the current row spans all its columns.
    if (severalRows_)
        for (const QModelIndex& row : {previous, current})
            if (row.isValid())
                viewport()->update(0, rowViewportPosition(row.row()), viewport()->width(),
                                   rowHeight(row.row()));
    if (followingTable_ || !model_ || !current.isValid())
        return;
    Guarded([&] {
        if (model_->Table().RecNo() != current.row())
            model_->Table().SetRecNo(current.row());
    });
}

bool TLookupGrid::edit(const QModelIndex& /*index*/, EditTrigger /*trigger*/, QEvent* /*event*/) {
    return false;
}

void TLookupGrid::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    if (!severalRows_ || event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        Toggle(index.row());
    else
        SelectOnly(index.row());
}

void TLookupGrid::keyPressEvent(QKeyEvent* event) {
    const bool toggles =
        event->key() == Qt::Key_Space &&
        (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ControlModifier);
    // Select all would pass by the rows picked.
    if (severalRows_ && event->matches(QKeySequence::SelectAll)) {
        event->accept();
        return;
    }
    if (!severalRows_ || !toggles || !currentIndex().isValid()) {
        QTableView::keyPressEvent(event);
        return;
    }
    Toggle(currentIndex().row());
    event->accept();
}

void TLookupGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // Selected or not, the current row has a frame in the text colour across all its columns.
    const QModelIndex current = currentIndex();
    if (!severalRows_ || !current.isValid())
        return;
    const QRect row =
        visualRect(model_->index(current.row(), 0))
            .united(visualRect(model_->index(current.row(), model_->columnCount() - 1)));
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawRect(row.adjusted(0, 0, -1, -1));
}

void TLookupGrid::SelectOnly(int row) {
    selected_.Clear();
    selected_.Toggle(model_->Table().BookmarkAt(row));
    pickedRuns_ = {{row, row}};
    ShowPickedRuns();
}

void TLookupGrid::Toggle(int row) {
    const bool picked = selected_.Toggle(model_->Table().BookmarkAt(row));
    // A run of its own row alone is one range of the selection model, which that row's own
    // change keeps so; a run that grows, joins, shrinks or splits is given anew.
    if (picked ? AddToRuns(row) : RemoveFromRuns(row))
        selectionModel()->select(model_->index(row, 0), (picked ? QItemSelectionModel::Select
                                                                : QItemSelectionModel::Deselect) |
                                                            QItemSelectionModel::Rows);
    else
        ShowPickedRuns();
}

void TLookupGrid::ClearSelectedRows() {
    selected_.Clear();
    pickedRuns_.clear();
    selectionModel()->clearSelection();
}

bool TLookupGrid::AddToRuns(int row) {
    int first = row;
    int last = row;
    if (const auto after = pickedRuns_.find(row + 1); after != pickedRuns_.end()) {
        last = after->second;
        pickedRuns_.erase(after);
    }
    if (auto before = pickedRuns_.lower_bound(row); before != pickedRuns_.begin()) {
        --before;
        if (before->second == row - 1) {
            first = before->first;
            pickedRuns_.erase(before);
        }
    }
    pickedRuns_[first] = last;
    return first == last;
}

bool TLookupGrid::RemoveFromRuns(int row) {
    auto run = pickedRuns_.upper_bound(row);
    if (run == pickedRuns_.begin() || (--run)->second < row)
        return true;
    const auto [first, last] = *run;
    pickedRuns_.erase(run);
    if (first < row)
        pickedRuns_[first] = row - 1;
    if (row < last)
        pickedRuns_[row + 1] = last;
    return first == last;
}

// The selection model takes time for each of its ranges at every change: it is given one range
// for each run of picked rows, never one for each row.
void TLookupGrid::ShowPickedRuns() {
    QItemSelection rows;
    for (const auto& [first, last] : pickedRuns_)
        rows.select(model_->index(first, 0), model_->index(last, model_->columnCount() - 1));
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
}

void TLookupGrid::ShowSelectedRows() {
    if (!severalRows_)
        return;
    const TAdsTable& table = model_->Table();
    std::vector<int> rows;
    // A row the new reading no longer holds (hidden by the filter) leaves the selection.
    selected_.RemoveIf([&](TBookmark bookmark) {
        const int row = table.RowOfBookmark(bookmark);
        if (row < 0)
            return true;
        rows.push_back(row);
        return false;
    });
    std::sort(rows.begin(), rows.end());
    pickedRuns_.clear();
    for (const int row : rows)
        if (pickedRuns_.empty() || std::prev(pickedRuns_.end())->second != row - 1)
            pickedRuns_.emplace_hint(pickedRuns_.end(), row, row);
        else
            std::prev(pickedRuns_.end())->second = row;
    ShowPickedRuns();
}
