#include "fcTreeView.h"

#include "CheckTreeAccessible.h"
#include "Reaper.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

// Paints, measures and hits a row's item right of its lines and button, which it paints too.
class TfcTreeView::TRowDelegate final : public QStyledItemDelegate {
public:
    explicit TRowDelegate(TfcTreeView& view) : QStyledItemDelegate(&view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const TCheckTreeNode* node = TCheckTreeModel::NodeOf(index);
        if (!node) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        view_.PaintBranches(painter, option, *node);
        QStyledItemDelegate::paint(painter, ItemOption(option, *node), index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (const TCheckTreeNode* node = TCheckTreeModel::NodeOf(index))
            size.rwidth() += view_.BranchesWidth(*node);
        return size;
    }

    bool OnBox(const QModelIndex& index, const QPoint& point) const {
        const TCheckTreeNode* node = TCheckTreeModel::NodeOf(index);
        if (!node || !node->ShowCheckbox())
            return false;
        QStyleOptionViewItem option;
        option.initFrom(view_.viewport());
        option.widget = &view_;
        option.rect = view_.ItemRect(index);
        initStyleOption(&option, index);
        return view_.style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view_)
            .contains(point);
    }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const TCheckTreeNode* node = TCheckTreeModel::NodeOf(index);
        return QStyledItemDelegate::editorEvent(event, model,
                                                node ? ItemOption(option, *node) : option, index);
    }

private:
    QStyleOptionViewItem ItemOption(const QStyleOptionViewItem& option,
                                    const TCheckTreeNode& node) const {
        QStyleOptionViewItem item(option);
        item.rect = view_.ItemPart(option.rect, node);
        return item;
    }

    TfcTreeView& view_;
};

TfcTreeView::TfcTreeView(QWidget* parent)
    : QTreeView(parent), tree_(std::make_unique<TCheckTree>()),
      model_(std::make_unique<TCheckTreeModel>(*tree_)), rowDelegate_(new TRowDelegate(*this)) {
    InstallCheckTreeAccessibility();
    setHeaderHidden(true);
    setUniformRowHeights(true);
    // The rows are a list to the tree view; the levels, and opening and closing, are ours.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setItemDelegate(rowDelegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(model_.get());
    // A name longer than the view is read by scrolling sideways. The column is as wide as the
    // rows in view: measuring more of them costs a cascade over every node several times over.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setResizeContentsPrecision(0);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* expandAllNodes = new QAction(tr("Expand all"), this);
    connect(expandAllNodes, &QAction::triggered, this, [this] { ExpandAll(true); });
    addAction(expandAllNodes);
    auto* collapseAllNodes = new QAction(tr("Collapse all"), this);
    connect(collapseAllNodes, &QAction::triggered, this, [this] { ExpandAll(false); });
    addAction(collapseAllNodes);

    connect(model_.get(), &TCheckTreeModel::TreeSelectionChanged, this,
            &TfcTreeView::ShowSelection);
    connect(model_.get(), &TCheckTreeModel::TreeTopItemSet, this, &TfcTreeView::ShowTopItem);
    connect(model_.get(), &TCheckTreeModel::TreeStateChanged, this, &TfcTreeView::ShowState);
    connect(model_.get(), &QAbstractItemModel::modelAboutToBeReset, this,
            &TfcTreeView::SaveScrollPosition);
    // A layout change of data alone needs a repaint, not the new layout of every row shown. A
    // layout already due is done first; the one the change asks for is then replaced by a
    // repaint.
    connect(model_.get(), &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        if (model_->DataOnlyLayoutChange())
            executeDelayedItemsLayout();
    });
    connect(model_.get(), &QAbstractItemModel::layoutChanged, this, [this] {
        if (model_->DataOnlyLayoutChange())
            QAbstractItemView::doItemsLayout();
    });
}

TfcTreeView::~TfcTreeView() {
    // Without its model and its events nothing reaches the tree any more: its nodes are freed on
    // the reaper's thread, and closing does not wait for them.
    model_.reset();
    tree_->OnToggleCheckbox = nullptr;
    tree_->OnChange = nullptr;
    Reaper().Free(std::move(tree_));
}

TCheckTree& TfcTreeView::Tree() {
    return *tree_;
}

void TfcTreeView::ShowNode(TCheckTreeNode* node, bool shown) {
    model_->ShowNode(node, shown);
}

bool TfcTreeView::NodeShown(TCheckTreeNode* node) const {
    return model_->NodeShown(node);
}

void TfcTreeView::ExpandAll(bool expanded) {
    const auto gathered = model_->GatherRowChanges();
    for (TCheckTreeNode* node = tree_->FirstNode(); node; node = node->NextNode())
        node->SetExpanded(expanded && node->HasChildren());
}

void TfcTreeView::SetToolTipLine(std::function<QString(const TCheckTreeNode&)> line) {
    model_->SetToolTipLine(std::move(line));
}

QRect TfcTreeView::ItemRect(const QModelIndex& index) const {
    const TCheckTreeNode* node = TCheckTreeModel::NodeOf(index);
    const QRect row = visualRect(index);
    return node ? ItemPart(row, *node) : row;
}

int TfcTreeView::BranchesWidth(const TCheckTreeNode& node) const {
    return (node.Level() + 1) * indentation();
}

QRect TfcTreeView::ItemPart(const QRect& row, const TCheckTreeNode& node) const {
    const int branches = std::min(BranchesWidth(node), row.width());
    return QStyle::visualRect(layoutDirection(), row, row.adjusted(branches, 0, 0, 0));
}

QRect TfcTreeView::ButtonPart(const QRect& row, const TCheckTreeNode& node) const {
    const QRect button(row.left() + node.Level() * indentation(), row.top(), indentation(),
                       row.height());
    return QStyle::visualRect(layoutDirection(), row, button);
}

void TfcTreeView::PaintBranches(QPainter* painter, const QStyleOptionViewItem& option,
                                const TCheckTreeNode& node) const {
    QStyleOption branch(option);
    const QStyle::State shared = option.state & (QStyle::State_Enabled | QStyle::State_Active);
    if (option.showDecorationSelected && (option.state & QStyle::State_Selected)) {
        const QRect branches = QStyle::visualRect(
            layoutDirection(), option.rect,
            QRect(option.rect.topLeft(), QSize(BranchesWidth(node), option.rect.height())));
        painter->fillRect(branches, option.palette.brush(QPalette::Highlight));
    }
    // From the node's own button leftwards, one column for each level above it: a line goes on
    // down where a sibling follows.
    for (const TCheckTreeNode* column = &node; column; column = column->Parent()) {
        QStyle::State state = shared;
        if (model_->ShownSiblingFollows(column))
            state |= QStyle::State_Sibling;
        if (column == &node) {
            state |= QStyle::State_Item;
            if (node.HasChildren())
                state |= QStyle::State_Children;
            if (node.HasChildren() && node.Expanded())
                state |= QStyle::State_Open;
        }
        branch.state = state;
        branch.rect = ButtonPart(option.rect, *column);
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, this);
    }
}

TCheckTreeNode* TfcTreeView::ButtonAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    TCheckTreeNode* node = TCheckTreeModel::NodeOf(index);
    if (!node || !node->HasChildren() || !ButtonPart(visualRect(index), *node).contains(point))
        return nullptr;
    return node;
}

void TfcTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // A row removed or a reset moves the current row by the view's own rules; the tree reports
    // its own choice right after.
    if (model_->Following())
        return;
    // The focus makes a row current without selecting it.
    if (current.isValid() && !selectionModel()->isSelected(current))
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    tree_->SetSelected(TCheckTreeModel::NodeOf(current));
}

QModelIndex TfcTreeView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    TCheckTreeNode* node = TCheckTreeModel::NodeOf(current);
    if (!node || (action != MoveLeft && action != MoveRight))
        return QTreeView::moveCursor(action, modifiers);
    // As a tree view moves: left closes an open node, right opens a closed one, and otherwise
    // they go to the parent or the first child where the style says so, else scroll sideways.
    const bool opening = (action == MoveRight) != isRightToLeft();
    const bool intoChildren =
        style()->styleHint(QStyle::SH_ItemView_ArrowKeysNavigateIntoChildren, nullptr, this);
    QScrollBar* sideways = horizontalScrollBar();
    const bool open = node->HasChildren() && node->Expanded();
    if (!opening && open && sideways->value() == sideways->minimum()) {
        node->SetExpanded(false);
        return current;
    }
    if (opening && node->HasChildren() && !node->Expanded()) {
        node->SetExpanded(true);
        return current;
    }
    if (intoChildren && !opening && node->Parent())
        return model_->IndexOf(node->Parent());
    if (intoChildren && opening && open)
        return model_->IndexOf(node->FirstChild());
    sideways->setValue(sideways->value() + (opening ? 1 : -1) * sideways->singleStep());
    return current;
}

void TfcTreeView::keyPressEvent(QKeyEvent* event) {
    if (TCheckTreeNode* node = TCheckTreeModel::NodeOf(currentIndex());
        node && node->HasChildren()) {
        switch (event->key()) {
        case Qt::Key_Asterisk: {
            const auto gathered = model_->GatherRowChanges();
            ForEachInSubtree(node, [](TCheckTreeNode* below) {
                if (below->HasChildren())
                    below->SetExpanded(true);
            });
            break;
        }
        case Qt::Key_Plus:
            node->SetExpanded(true);
            break;
        case Qt::Key_Minus:
            node->SetExpanded(false);
            break;
        default:
            break;
        }
    }
    QTreeView::keyPressEvent(event);
}

void TfcTreeView::mousePressEvent(QMouseEvent* event) {
    // A press on a button opens or closes its node, and selects nothing.
    if (TCheckTreeNode* node = ButtonAt(event->position().toPoint())) {
        node->SetExpanded(!node->Expanded());
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TfcTreeView::mouseReleaseEvent(QMouseEvent* event) {
    if (!ButtonAt(event->position().toPoint()))
        QTreeView::mouseReleaseEvent(event);
}

void TfcTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (ButtonAt(point))
        return;
    const QPersistentModelIndex index = indexAt(point);
    // A double click on a box is two toggles, and opens nothing.
    const bool onBox = event->button() == Qt::LeftButton && rowDelegate_->OnBox(index, point);
    QTreeView::mouseDoubleClickEvent(event);
    TCheckTreeNode* node = TCheckTreeModel::NodeOf(index);
    if (node && !onBox && expandsOnDoubleClick() && state() == NoState && node->HasChildren())
        node->SetExpanded(!node->Expanded());
}

QModelIndex TfcTreeView::OpenTo(TCheckTreeNode* node) {
    QModelIndex index = model_->IndexOf(node);
    if (node && !index.isValid() && model_->NodeShown(node)) {
        for (TCheckTreeNode* above = node->Parent(); above; above = above->Parent())
            above->SetExpanded(true);
        index = model_->IndexOf(node);
    }
    return index;
}

void TfcTreeView::ShowSelection(TCheckTreeNode* node) {
    const QModelIndex index = hasAutoScroll() ? OpenTo(node) : model_->IndexOf(node);
    if (index == currentIndex())
        return;
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
}

void TfcTreeView::ShowTopItem(TCheckTreeNode* node) {
    scrollTo(OpenTo(node), QAbstractItemView::PositionAtTop);
}

void TfcTreeView::SaveScrollPosition() {
    // A rebuild withholds the rows first: the position is the one from before.
    if (!savedScrollPosition_)
        savedScrollPosition_ = verticalScrollBar()->value();
}

void TfcTreeView::ShowState() {
    {
        // The selection comes back where the view stands; it does not scroll to it.
        const bool scrollsToCurrent = hasAutoScroll();
        setAutoScroll(false);
        const auto restore = qScopeGuard([&] { setAutoScroll(scrollsToCurrent); });
        // The event loop is served while the rows are listed; a change of the tree meanwhile
        // starts the listing again, unless a listing inside the serving showed the rows.
        QElapsedTimer sinceServed;
        sinceServed.start();
        const std::function<void()> serve = [&] {
            if (sinceServed.elapsed() < listingServiceMs_)
                return;
            const QScopedValueRollback listing(listing_, true);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceServed.restart();
        };
        while (model_->Withheld() && !model_->ListRows(serve)) {
        }
        ShowSelection(tree_->Selected());
    }
    // A reset inside a serving of a listing leaves the scroll position to that listing.
    if (savedScrollPosition_ && !listing_) {
        executeDelayedItemsLayout();
        verticalScrollBar()->setValue(*std::exchange(savedScrollPosition_, std::nullopt));
    }
}
