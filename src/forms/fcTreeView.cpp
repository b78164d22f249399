#include "fcTreeView.h"

#include "CheckTreeModel.h"
#include "Reaper.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <utility>

TfcTreeView::TfcTreeView(QWidget* parent)
    : QTreeView(parent), tree_(std::make_unique<TCheckTree>()),
      model_(std::make_unique<TCheckTreeModel>(*tree_)) {
    setHeaderHidden(true);
    setUniformRowHeights(true);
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
    connect(model_.get(), &TCheckTreeModel::TreeExpandedChanged, this, &TfcTreeView::ShowExpanded);
    connect(model_.get(), &TCheckTreeModel::TreeTopItemSet, this, &TfcTreeView::ShowTopItem);
    connect(model_.get(), &TCheckTreeModel::TreeStateChanged, this, &TfcTreeView::ShowState);
    connect(model_.get(), &QAbstractItemModel::modelAboutToBeReset, this,
            &TfcTreeView::SaveScrollPosition);
    // A walk of the tree that serves the event loop learns of a change of its structure.
    const auto structureChanging = [this] {
        ++structureGeneration_;
    };
    connect(model_.get(), &QAbstractItemModel::modelAboutToBeReset, this, structureChanging);
    connect(model_.get(), &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        if (!model_->DataOnlyLayoutChange())
            ++structureGeneration_;
    });
    connect(model_.get(), &QAbstractItemModel::rowsAboutToBeInserted, this, structureChanging);
    connect(model_.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this, structureChanging);
    // A layout change of data alone needs a repaint, not the new layout of every row shown (which
    // costs several times the cascade of 100,000 nodes that it stands for). A layout already due
    // is done first; the one the change asks for is then replaced by a repaint.
    connect(model_.get(), &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        if (model_->DataOnlyLayoutChange())
            executeDelayedItemsLayout();
    });
    connect(model_.get(), &QAbstractItemModel::layoutChanged, this, [this] {
        if (model_->DataOnlyLayoutChange())
            QAbstractItemView::doItemsLayout();
    });
    // The view also expands by itself, to show a row that becomes current.
    connect(this, &QTreeView::expanded, this,
            [](const QModelIndex& index) { TCheckTreeModel::NodeOf(index)->SetExpanded(true); });
    connect(this, &QTreeView::collapsed, this,
            [](const QModelIndex& index) { TCheckTreeModel::NodeOf(index)->SetExpanded(false); });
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
    const QModelIndex parent = model_->IndexOf(node->Parent());
    if (isRowHidden(node->Row(), parent) == shown)
        setRowHidden(node->Row(), parent, !shown);
}

bool TfcTreeView::NodeShown(TCheckTreeNode* node) const {
    for (; node; node = node->Parent()) {
        if (isRowHidden(node->Row(), model_->IndexOf(node->Parent())))
            return false;
    }
    return true;
}

void TfcTreeView::ExpandAll(bool expanded) {
    // The view opens or closes every row in one layout; the nodes then learn it.
    if (expanded)
        expandAll();
    else
        collapseAll();
    for (TCheckTreeNode* node = tree_->FirstNode(); node; node = node->NextNode())
        node->SetExpanded(expanded && node->HasChildren());
}

void TfcTreeView::SetToolTipLine(std::function<QString(const TCheckTreeNode&)> line) {
    model_->SetToolTipLine(std::move(line));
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

void TfcTreeView::ShowSelection(const QModelIndex& index) {
    if (index == currentIndex())
        return;
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
}

void TfcTreeView::ShowExpanded(const QModelIndex& index) {
    setExpanded(index, TCheckTreeModel::NodeOf(index)->Expanded());
}

void TfcTreeView::ShowTopItem(const QModelIndex& index) {
    scrollTo(index, QAbstractItemView::PositionAtTop);
}

void TfcTreeView::SaveScrollPosition() {
    // A rebuild withholds the rows first: the position is the one from before.
    if (!savedScrollPosition_)
        savedScrollPosition_ = verticalScrollBar()->value();
}

bool TfcTreeView::ExpandOpenNodes(TCheckTreeNode* parent, QElapsedTimer& sinceServed) {
    // After a reset no row is expanded in the view, and a row without children keeps no
    // expansion: only the open nodes with children need the view's expansion.
    int row = 0;
    for (TCheckTreeNode* node = parent ? parent->FirstChild() : tree_->FirstNode(); node;
         node = node->NextSibling(), ++row) {
        if (!node->HasChildren())
            continue;
        if (node->Expanded())
            expand(model_->IndexOf(node, row));
        if (!ExpandOpenNodes(node, sinceServed))
            return false;
        if (sinceServed.elapsed() >= expansionServiceMs_ && !ServeWhileExpanding(sinceServed))
            return false;
    }
    return true;
}

bool TfcTreeView::ServeWhileExpanding(QElapsedTimer& sinceServed) {
    const int generation = structureGeneration_;
    // The rows are laid out once every open node is expanded: a layout of a tree half expanded
    // would be done again.
    const QScopedValueRollback expanding(expanding_, true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sinceServed.restart();
    return generation == structureGeneration_;
}

void TfcTreeView::doItemsLayout() {
    if (expanding_) {
        layoutDue_ = true;
        return;
    }
    layoutDue_ = false;
    QTreeView::doItemsLayout();
}

void TfcTreeView::ShowState() {
    {
        // The selection comes back where the view stands; it does not scroll to it.
        const bool scrollsToCurrent = hasAutoScroll();
        setAutoScroll(false);
        const auto restore = qScopeGuard([&] { setAutoScroll(scrollsToCurrent); });
        if (savedScrollPosition_) {
            // The event loop is served between parts of a long expansion; a change of the
            // tree's structure meanwhile starts it again.
            QElapsedTimer sinceServed;
            sinceServed.start();
            while (!ExpandOpenNodes(nullptr, sinceServed)) {
            }
            if (layoutDue_)
                doItemsLayout();
        } else {
            for (TCheckTreeNode* node = tree_->FirstNode(); node; node = node->NextNode()) {
                const QModelIndex index = model_->IndexOf(node);
                if (isExpanded(index) != node->Expanded())
                    setExpanded(index, node->Expanded());
            }
        }
        ShowSelection(model_->IndexOf(tree_->Selected()));
    }
    // A reset inside a serving of an expansion leaves the scroll position to that expansion,
    // which lays the rows out when it is done.
    if (savedScrollPosition_ && !expanding_) {
        executeDelayedItemsLayout();
        verticalScrollBar()->setValue(*std::exchange(savedScrollPosition_, std::nullopt));
    }
}
