/*
 * Shows a TCheckTree as a flat list of one column: rows_ holds, in pre-order, the nodes that are
 * neither hidden nor below a closed or hidden one. As the tree's observer, the model turns each
 * notification into row insertions, removals or a layout change, and gathers changes of node data
 * in pending_ until SendChanges passes them on. While gathering_ is above zero, showing, hiding,
 * opening and closing only mark the rows as due, and EndGathering lists them anew. A reset empties
 * the model and withholds the rows until ListRows has walked the whole tree; generation_ goes up
 * with changes made meanwhile, so that a running walk notices and stops.
 */
#include "CheckTreeModel.h"

#include <QList>
#include <QVarLengthArray>

#include <algorithm>
#include <iterator>

namespace {

// More changed nodes than this go out as one layout change: each dataChanged costs a tree view a
// search through the rows it shows.
constexpr std::size_t MaxSingleChanges = 8;

// The tool tip starts with the node's text, and the accessible description depends on the box and
// its grayed state, so each goes out with the role it follows. A change with none of these flags
// gives an empty list, which dataChanged takes to mean all roles.
QList<int> RolesOf(TNodeChanges what) {
    QList<int> roles;
    if (what & TNodeChange::Text)
        roles << Qt::DisplayRole << Qt::ToolTipRole;
    if (what & (TNodeChange::Checked | TNodeChange::Grayed | TNodeChange::ShowCheckbox))
        roles << Qt::CheckStateRole << Qt::AccessibleDescriptionRole;
    return roles;
}

// The rows of the node and of its ancestors, from the top level down: the pre-order of two nodes
// is the order of their paths.
using TPath = QVarLengthArray<int, 8>;

// Filled from the back while climbing to the top level, so Level() must equal the number of
// ancestors. The fourth child of the first child of the sixth top-level node has the path {5, 0,
// 3}.
TPath PathOf(const TCheckTreeNode* node) {
    TPath path(node->Level() + 1);
    for (qsizetype level = path.size() - 1; node; node = node->Parent(), --level)
        path[level] = node->Row();
    return path;
}

// A node does not count as its own descendant.
bool Descends(const TCheckTreeNode* node, const TCheckTreeNode* ancestor) {
    for (const TCheckTreeNode* above = node->Parent(); above; above = above->Parent()) {
        if (above == ancestor)
            return true;
    }
    return false;
}

} // namespace

// Visits the top first, then everything below it, closed and hidden nodes included. The next
// sibling is read after the visit, so the visitor must not remove nodes.
void ForEachInSubtree(TCheckTreeNode* top, const std::function<void(TCheckTreeNode*)>& visit) {
    visit(top);
    for (TCheckTreeNode* child = top->FirstChild(); child; child = child->NextSibling())
        ForEachInSubtree(child, visit);
}

TCheckTreeModel::TCheckTreeModel(TCheckTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
    // The tree is held by reference and used again in the destructor, so it must outlive the
    // model.
    tree_.SetObserver(this);
    ListBelow(nullptr, rows_, nullptr);
}

TCheckTreeModel::~TCheckTreeModel() {
    tree_.SetObserver(nullptr);
}

// Null for an invalid index. The pointer is only cast, not checked, so the index must come from
// this model.
TCheckTreeNode* TCheckTreeModel::NodeOf(const QModelIndex& index) {
    return static_cast<TCheckTreeNode*>(index.internalPointer());
}

QModelIndex TCheckTreeModel::IndexOf(const TCheckTreeNode* node) const {
    if (!node || withheld_)
        return {};
    // RowFor gives the place where the node is or would be, so only the comparison tells whether
    // it really is a row.
    const int row = RowFor(node);
    if (row == static_cast<int>(rows_.size()) || rows_[row] != node)
        return {};
    return createIndex(row, 0, rows_[row]);
}

// A binary search by path, which works only while rows_ is in the tree's current order. A path
// sorts before those it begins, so a parent precedes its children. With rows {0}, {0, 1} and {2},
// node {1} belongs at row 2 and node {0, 0} at row 1.
int TCheckTreeModel::RowFor(const TCheckTreeNode* node) const {
    const TPath path = PathOf(node);
    const auto found =
        std::partition_point(rows_.begin(), rows_.end(), [&path](const TCheckTreeNode* row) {
            const TPath rowPath = PathOf(row);
            return std::lexicographical_compare(rowPath.begin(), rowPath.end(), path.begin(),
                                                path.end());
        });
    return static_cast<int>(found - rows_.begin());
}

// In pre-order a node's descendants follow it without a gap, so the first row that does not
// descend from it ends the subtree. If row 2 has rows 3 and 4 below it, the result is 5.
int TCheckTreeModel::EndOfSubtree(int row) const {
    const TCheckTreeNode* top = rows_[row];
    const auto end =
        std::partition_point(rows_.begin() + row + 1, rows_.end(),
                             [top](const TCheckTreeNode* below) { return Descends(below, top); });
    return static_cast<int>(end - rows_.begin());
}

// Appends the shown nodes below the parent, which is itself taken as open without a check. With a
// serve function, it is called after each open node's subtree and may let the tree change; false
// then means that the walk was given up and the list is incomplete. Without one the result is
// always true.
bool TCheckTreeModel::ListBelow(const TCheckTreeNode* parent, std::vector<TCheckTreeNode*>& rows,
                                const std::function<void()>* serve) const {
    const int generation = generation_;
    for (TCheckTreeNode* node = parent ? parent->FirstChild() : tree_.FirstNode(); node;
         node = node->NextSibling()) {
        // Skipping a hidden node here also leaves out everything below it.
        if (!hidden_.empty() && hidden_.contains(node))
            continue;
        rows.push_back(node);
        if (!node->Expanded() || !node->HasChildren())
            continue;
        if (!ListBelow(node, rows, serve))
            return false;
        if (serve) {
            (*serve)();
            // Must come before the loop moves on: after a change the node may no longer exist, so
            // its next sibling must not be read.
            if (generation != generation_)
                return false;
        }
    }
    return true;
}

// Fills a list of its own, so that a walk given up leaves the model empty and still withheld, and
// the caller can try again. It also returns false if the rows are not withheld, for instance
// because serve has already had them listed.
bool TCheckTreeModel::ListRows(const std::function<void()>& serve) {
    std::vector<TCheckTreeNode*> rows;
    if (!ListBelow(nullptr, rows, &serve) || !withheld_)
        return false;
    beginResetModel();
    rows_ = std::move(rows);
    withheld_ = false;
    endResetModel();
    return true;
}

void TCheckTreeModel::BeginRelisting(QAbstractItemModel::LayoutChangeHint hint) {
    Q_EMIT layoutAboutToBeChanged({}, hint);
    // Taken after the signal, because views make persistent indexes in answer to it and those must
    // be moved as well.
    movedIndexes_ = persistentIndexList();
}

void TCheckTreeModel::EndRelisting(QAbstractItemModel::LayoutChangeHint hint) {
    rows_.clear();
    ListBelow(nullptr, rows_, nullptr);
    QModelIndexList moved;
    moved.reserve(movedIndexes_.size());
    // The old indexes still carry their node pointers, so the nodes must live from BeginRelisting
    // until here. A node that is no longer a row gets an invalid index.
    for (const QModelIndex& index : std::as_const(movedIndexes_))
        moved << IndexOf(NodeOf(index));
    changePersistentIndexList(movedIndexes_, moved);
    movedIndexes_.clear();
    Q_EMIT layoutChanged({}, hint);
}

void TCheckTreeModel::RelistRows() {
    std::vector<TCheckTreeNode*> rows;
    ListBelow(nullptr, rows, nullptr);
    // With the same rows in the same order no index has to move, but views are still told to fetch
    // the data again.
    if (rows == rows_) {
        SendDataOnlyLayoutChange();
        return;
    }
    BeginRelisting(QAbstractItemModel::NoLayoutChangeHint);
    EndRelisting(QAbstractItemModel::NoLayoutChangeHint);
}

// True means that the caller must leave the rows alone. Withheld rows need no later relisting, as
// ListRows lists them all, but a walk already running has to stop. During gathering the rows are
// marked as due for EndGathering.
bool TCheckTreeModel::Deferred() {
    if (withheld_) {
        ++generation_;
        return true;
    }
    if (gathering_ > 0) {
        rowsDue_ = true;
        return true;
    }
    return false;
}

void TCheckTreeModel::EndGathering() {
    // Only the outermost end acts: from 2 to 1 nothing happens and rowsDue_ stays set, from 1 to 0
    // it is cleared and the rows are listed once. Withheld rows are left to ListRows.
    if (--gathering_ == 0 && std::exchange(rowsDue_, false) && !withheld_) {
        const auto follow = Follow();
        RelistRows();
    }
}

void TCheckTreeModel::InsertRows(int row, const std::vector<TCheckTreeNode*>& nodes) {
    // Qt wants the last row, not the end: three nodes at row 4 are announced as 4 to 6. The list
    // must not be empty, or the last row would come before the first.
    beginInsertRows({}, row, row + static_cast<int>(nodes.size()) - 1);
    rows_.insert(rows_.begin() + row, nodes.begin(), nodes.end());
    endInsertRows();
}

void TCheckTreeModel::RemoveRows(int first, int end) {
    beginRemoveRows({}, first, end - 1);
    rows_.erase(rows_.begin() + first, rows_.begin() + end);
    endRemoveRows();
}

void TCheckTreeModel::ShowNode(TCheckTreeNode* node, bool shown) {
    // Goes on only if something changes: a hidden node to be shown, or one not hidden to be
    // hidden.
    if (hidden_.contains(node) != shown)
        return;
    if (shown)
        hidden_.erase(node);
    else
        hidden_.insert(node);
    const auto follow = Follow();
    // hidden_ is already up to date here, so a later listing takes the change into account.
    if (Deferred())
        return;
    if (shown) {
        InsertRowsOf(node);
    } else if (const QModelIndex index = IndexOf(node); index.isValid()) {
        RemoveRows(index.row(), EndOfSubtree(index.row()));
    }
}

void TCheckTreeModel::InsertRowsOf(TCheckTreeNode* node) {
    // A node is a row at the top level or below an open row.
    const TCheckTreeNode* parent = node->Parent();
    if (parent && (!parent->Expanded() || !IndexOf(parent).isValid()))
        return;
    std::vector<TCheckTreeNode*> rows{node};
    if (node->Expanded())
        ListBelow(node, rows, nullptr);
    // The node is not in rows_ yet, so RowFor gives the row where it belongs; its open descendants
    // go in right behind it.
    InsertRows(RowFor(node), rows);
}

// Asks only about hiding, for the node and its ancestors: a node below a closed one still counts
// as shown.
bool TCheckTreeModel::NodeShown(const TCheckTreeNode* node) const {
    for (; node; node = node->Parent()) {
        if (hidden_.contains(node))
            return false;
    }
    return true;
}

bool TCheckTreeModel::ShownSiblingFollows(const TCheckTreeNode* node) const {
    if (hidden_.empty())
        return node->NextSibling() != nullptr;
    const QModelIndex index = IndexOf(node);
    if (!index.isValid())
        return false;
    const int end = EndOfSubtree(index.row());
    // The row after the subtree is the next shown sibling if it has the same parent; otherwise it
    // belongs to an ancestor's level, or there is none.
    return end < static_cast<int>(rows_.size()) && rows_[end]->Parent() == node->Parent();
}

QModelIndex TCheckTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || column != 0 || row < 0 || row >= static_cast<int>(rows_.size()))
        return {};
    return createIndex(row, column, rows_[row]);
}

QModelIndex TCheckTreeModel::parent(const QModelIndex&) const {
    return {};
}

int TCheckTreeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TCheckTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TCheckTreeModel::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && !rows_.empty();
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
        // Grayed comes first, so a grayed box shows as partly checked whether or not the node is
        // checked.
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
    // The value is ignored, since the box can only be toggled. No dataChanged is sent from here;
    // node changes go out through NodeChanged and SendChanges.
    tree_.ToggleCheckbox(node);
    return true;
}

Qt::ItemFlags TCheckTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || withheld_)
        return Qt::NoItemFlags;
    // The same for every row, so that laying the rows out touches no node: a row without a
    // box has no check state, which keeps a view from showing one or toggling it.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
           Qt::ItemNeverHasChildren;
}

void TCheckTreeModel::NodeAboutToBeInserted(TCheckTreeNode*, int) {
    const auto follow = Follow();
    // Sent before the insertion, while the rows and the paths in the tree still agree.
    SendChanges();
}

void TCheckTreeModel::NodeInserted(TCheckTreeNode* node) {
    const auto follow = Follow();
    // Asks withheld_ alone, not Deferred(): an inserted node gets its row at once, even during
    // gathering.
    if (withheld_) {
        ++generation_;
        return;
    }
    // An open node shows the children it gains.
    InsertRowsOf(node);
}

void TCheckTreeModel::NodeAboutToBeRemoved(TCheckTreeNode* node) {
    const auto follow = Follow();
    // A gathered change may name a node that is about to go, so the changes must be sent while it
    // still exists.
    SendChanges();
    if (!hidden_.empty()) {
        // A node made later in the same memory is not hidden.
        ForEachInSubtree(node, [this](TCheckTreeNode* below) { hidden_.erase(below); });
    }
    // An empty range tells NodeRemoved that no removal was begun, as for a node that is not a row.
    removedFirst_ = removedEnd_ = 0;
    if (withheld_) {
        ++generation_;
        return;
    }
    if (const QModelIndex index = IndexOf(node); index.isValid()) {
        removedFirst_ = index.row();
        removedEnd_ = EndOfSubtree(removedFirst_);
        beginRemoveRows({}, removedFirst_, removedEnd_ - 1);
    }
}

void TCheckTreeModel::NodeRemoved(TCheckTreeNode*, int) {
    const auto follow = Follow();
    // endRemoveRows may only follow a beginRemoveRows. The range was stored beforehand because the
    // node can no longer be looked up by its place in the tree.
    if (removedEnd_ == removedFirst_)
        return;
    rows_.erase(rows_.begin() + removedFirst_, rows_.begin() + removedEnd_);
    removedFirst_ = removedEnd_ = 0;
    endRemoveRows();
}

// Sends nothing yet. Several changes to one node merge into one entry, so text and then check
// state give one signal with both flags; the ninth different node drops the list in favour of one
// layout change for all.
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
    if (Deferred())
        return;
    const QModelIndex index = IndexOf(node);
    if (!index.isValid())
        return;
    const int row = index.row();
    if (node->Expanded()) {
        std::vector<TCheckTreeNode*> rows;
        ListBelow(node, rows, nullptr);
        // An opened node can have no rows to add, for instance if all its children are hidden.
        if (!rows.empty())
            InsertRows(row + 1, rows);
    } else if (const int end = EndOfSubtree(row); end > row + 1) {
        RemoveRows(row + 1, end);
    }
    // The button beside the node shows open or closed.
    Q_EMIT dataChanged(index, index, {Qt::DecorationRole});
}

void TCheckTreeModel::SelectionChanged(TCheckTreeNode* node) {
    const auto follow = Follow();
    Q_EMIT TreeSelectionChanged(node);
}

void TCheckTreeModel::TopItemSet(TCheckTreeNode* node) {
    const auto follow = Follow();
    Q_EMIT TreeTopItemSet(node);
}

void TCheckTreeModel::OrderAboutToChange() {
    const auto follow = Follow();
    SendChanges();
    // Leaves the layout change open, with the persistent indexes in movedIndexes_, until
    // OrderChanged closes it; withheld_ must not change in between.
    if (!withheld_)
        BeginRelisting(QAbstractItemModel::VerticalSortHint);
}

void TCheckTreeModel::OrderChanged() {
    const auto follow = Follow();
    if (withheld_)
        ++generation_;
    else
        EndRelisting(QAbstractItemModel::VerticalSortHint);
}

void TCheckTreeModel::ResetBegun() {
    const auto follow = Follow();
    // The reset covers every change gathered so far, and their nodes may go.
    pending_.clear();
    manyPending_ = false;
    ++generation_;
    // The whole reset is sent now, so views hold an empty model while the tree is rebuilt and
    // touch none of its nodes.
    beginResetModel();
    rows_.clear();
    hidden_.clear();
    withheld_ = true;
    endResetModel();
}

void TCheckTreeModel::ResetEnded() {
    const auto follow = Follow();
    // The rows are still withheld at this point; only ListRows brings them back.
    Q_EMIT TreeStateChanged();
}

void TCheckTreeModel::DataChanged() {
    const auto follow = Follow();
    // The bracket may have opened or closed nodes; the rows listed again stand for its changes
    // of data too.
    pending_.clear();
    manyPending_ = false;
    // Dropping the gathered changes loses nothing: RelistRows sends a layout change even if the
    // rows are the same, here or at the end of the gathering.
    if (!Deferred())
        RelistRows();
    Q_EMIT TreeStateChanged();
}

void TCheckTreeModel::ChangesEnded() {
    const auto follow = Follow();
    SendChanges();
}

void TCheckTreeModel::SendDataOnlyLayoutChange() {
    // No row moves: every persistent index stays as it is.
    dataOnlyLayoutChange_ = true;
    // Clears the flag on every way out, so that it is set only while the two signals are being
    // handled.
    const auto end = qScopeGuard([this] { dataOnlyLayoutChange_ = false; });
    Q_EMIT layoutAboutToBeChanged();
    Q_EMIT layoutChanged();
}

void TCheckTreeModel::SendChanges() {
    if (manyPending_) {
        // Cleared before the signals, so that changes reported by their receivers are gathered
        // afresh and not lost.
        manyPending_ = false;
        if (!withheld_)
            SendDataOnlyLayoutChange();
        return;
    }
    // Moved into a list of its own because a receiver of dataChanged may cause new changes, which
    // would otherwise alter the list during the loop.
    const std::vector<TPendingChange> changes = std::move(pending_);
    pending_.clear();
    for (const TPendingChange& change : changes) {
        // Nodes without a row are passed over; their data is read when they become rows.
        if (const QModelIndex index = IndexOf(change.Node); index.isValid())
            Q_EMIT dataChanged(index, index, RolesOf(change.What));
    }
}
