#include "CheckTreeModel.h"

#include <QList>

#include <algorithm>

namespace {

// More changed nodes than this go out as one layout change: each dataChanged of a row hidden
// under a collapsed parent costs a view a search through every row it shows.
constexpr std::size_t MaxSingleChanges = 8;

QList<int> RolesOf(TNodeChanges what) {
    QList<int> roles;
    if (what & TNodeChange::Text)
        roles << Qt::DisplayRole << Qt::ToolTipRole;
    if (what & (TNodeChange::Checked | TNodeChange::Grayed | TNodeChange::ShowCheckbox))
        roles << Qt::CheckStateRole << Qt::AccessibleDescriptionRole;
    return roles;
}

} // namespace

TCheckTreeModel::TCheckTreeModel(TCheckTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
    tree_.SetObserver(this);
}

TCheckTreeModel::~TCheckTreeModel() {
    tree_.SetObserver(nullptr);
}

TCheckTreeNode* TCheckTreeModel::NodeOf(const QModelIndex& index) {
    return static_cast<TCheckTreeNode*>(index.internalPointer());
}

QModelIndex TCheckTreeModel::IndexOf(TCheckTreeNode* node) const {
    return node && !withheld_ ? createIndex(node->Row(), 0, node) : QModelIndex();
}

QModelIndex TCheckTreeModel::IndexOf(TCheckTreeNode* node, int row) const {
    return node && !withheld_ ? createIndex(row, 0, node) : QModelIndex();
}

QModelIndex TCheckTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (withheld_ || row < 0 || column != 0 || parent.column() > 0)
        return {};
    TCheckTreeNode* parentNode = NodeOf(parent);
    if (row >= (parentNode ? parentNode->ChildCount() : tree_.TopCount()))
        return {};
    return createIndex(row, column, ChildAt(parentNode, row));
}

TCheckTreeNode* TCheckTreeModel::ChildAt(TCheckTreeNode* parent, int row) const {
    // A view lays its rows out one after the other: the next row is the last one's sibling.
    TCheckTreeNode* child = nullptr;
    if (lastChild_ && lastParent_ == parent && row == lastRow_ + 1)
        child = lastChild_->NextSibling();
    else if (lastChild_ && lastParent_ == parent && row == lastRow_)
        child = lastChild_;
    else
        child = parent ? parent->Child(row) : tree_.TopNode(row);
    lastParent_ = parent;
    lastRow_ = row;
    lastChild_ = child;
    return child;
}

void TCheckTreeModel::ForgetLastChild() {
    lastChild_ = nullptr;
}

QModelIndex TCheckTreeModel::parent(const QModelIndex& child) const {
    const TCheckTreeNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TCheckTreeModel::rowCount(const QModelIndex& parent) const {
    if (withheld_ || parent.column() > 0)
        return 0;
    const TCheckTreeNode* node = NodeOf(parent);
    return node ? node->ChildCount() : tree_.TopCount();
}

int TCheckTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TCheckTreeModel::hasChildren(const QModelIndex& parent) const {
    if (withheld_ || parent.column() > 0)
        return false;
    const TCheckTreeNode* node = NodeOf(parent);
    return node ? node->HasChildren() : tree_.TopCount() > 0;
}

QVariant TCheckTreeModel::data(const QModelIndex& index, int role) const {
    const TCheckTreeNode* node = NodeOf(index);
    if (!node || withheld_)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return node->Text();
    case Qt::ToolTipRole:
        if (const QString line = toolTipLine_ ? toolTipLine_(*node) : QString(); !line.isEmpty())
            return QString(node->Text() + QLatin1Char('\n') + line);
        return node->Text();
    case Qt::CheckStateRole:
        if (!node->ShowCheckbox())
            return {};
        if (node->Grayed())
            return Qt::PartiallyChecked;
        return node->Checked() ? Qt::Checked : Qt::Unchecked;
    case Qt::AccessibleDescriptionRole:
        if (node->ShowCheckbox() && node->Grayed())
            return tr("partly checked");
        return {};
    default:
        return {};
    }
}

bool TCheckTreeModel::setData(const QModelIndex& index, const QVariant&, int role) {
    TCheckTreeNode* node = NodeOf(index);
    if (withheld_ || role != Qt::CheckStateRole || !node || !node->ShowCheckbox())
        return false;
    tree_.ToggleCheckbox(node);
    return true;
}

Qt::ItemFlags TCheckTreeModel::flags(const QModelIndex& index) const {
    const TCheckTreeNode* node = NodeOf(index);
    if (!node || withheld_)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (node->ShowCheckbox())
        flags |= Qt::ItemIsUserCheckable;
    // A view then neither asks a leaf for children nor looks it up among the expanded rows.
    if (!node->HasChildren())
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

void TCheckTreeModel::NodeAboutToBeInserted(TCheckTreeNode* parent, int row) {
    const auto follow = Follow();
    ForgetLastChild();
    SendChanges();
    beginInsertRows(IndexOf(parent), row, row);
}

void TCheckTreeModel::NodeInserted(TCheckTreeNode* node) {
    const auto follow = Follow();
    endInsertRows();
    // A view keeps no expansion for a row without children: an open node shows open once it has
    // some.
    TCheckTreeNode* parent = node->Parent();
    if (parent && parent->ChildCount() == 1 && parent->Expanded())
        Q_EMIT TreeExpandedChanged(IndexOf(parent));
}

void TCheckTreeModel::NodeAboutToBeRemoved(TCheckTreeNode* node) {
    const auto follow = Follow();
    ForgetLastChild();
    SendChanges();
    const int row = node->Row();
    beginRemoveRows(IndexOf(node->Parent()), row, row);
}

void TCheckTreeModel::NodeRemoved(TCheckTreeNode*, int) {
    const auto follow = Follow();
    endRemoveRows();
}

void TCheckTreeModel::NodeChanged(TCheckTreeNode* node, TNodeChanges what) {
    if (manyPending_)
        return;
    const auto found =
        std::find_if(pending_.begin(), pending_.end(),
                     [node](const TPendingChange& change) { return change.Node == node; });
    if (found != pending_.end()) {
        found->What |= what;
    } else if (pending_.size() < MaxSingleChanges) {
        pending_.push_back({node, what});
    } else {
        pending_.clear();
        manyPending_ = true;
    }
}

void TCheckTreeModel::NodeExpandedChanged(TCheckTreeNode* node) {
    const auto follow = Follow();
    Q_EMIT TreeExpandedChanged(IndexOf(node));
}

void TCheckTreeModel::SelectionChanged(TCheckTreeNode* node) {
    const auto follow = Follow();
    Q_EMIT TreeSelectionChanged(IndexOf(node));
}

void TCheckTreeModel::TopItemSet(TCheckTreeNode* node) {
    const auto follow = Follow();
    Q_EMIT TreeTopItemSet(IndexOf(node));
}

void TCheckTreeModel::OrderAboutToChange() {
    const auto follow = Follow();
    ForgetLastChild();
    SendChanges();
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sortedIndexes_ = persistentIndexList();
}

void TCheckTreeModel::OrderChanged() {
    const auto follow = Follow();
    QModelIndexList moved;
    moved.reserve(sortedIndexes_.size());
    for (const QModelIndex& index : std::as_const(sortedIndexes_)) {
        TCheckTreeNode* node = NodeOf(index);
        moved << createIndex(node->Row(), index.column(), node);
    }
    changePersistentIndexList(sortedIndexes_, moved);
    sortedIndexes_.clear();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TCheckTreeModel::ResetBegun() {
    const auto follow = Follow();
    // The reset covers every change gathered so far, and their nodes may go.
    pending_.clear();
    manyPending_ = false;
    ForgetLastChild();
    beginResetModel();
    withheld_ = true;
    endResetModel();
}

void TCheckTreeModel::ResetEnded() {
    const auto follow = Follow();
    ForgetLastChild();
    beginResetModel();
    withheld_ = false;
    endResetModel();
    Q_EMIT TreeStateChanged();
}

void TCheckTreeModel::DataChanged() {
    const auto follow = Follow();
    pending_.clear();
    manyPending_ = true;
    Q_EMIT TreeStateChanged();
}

void TCheckTreeModel::ChangesEnded() {
    const auto follow = Follow();
    SendChanges();
}

void TCheckTreeModel::SendChanges() {
    if (manyPending_) {
        manyPending_ = false;
        // No node moves: every persistent index stays as it is.
        dataOnlyLayoutChange_ = true;
        const auto end = qScopeGuard([this] { dataOnlyLayoutChange_ = false; });
        Q_EMIT layoutAboutToBeChanged();
        Q_EMIT layoutChanged();
        return;
    }
    const std::vector<TPendingChange> changes = std::move(pending_);
    pending_.clear();
    for (const TPendingChange& change : changes) {
        const QModelIndex index = IndexOf(change.Node);
        Q_EMIT dataChanged(index, index, RolesOf(change.What));
    }
}
