#pragma once

#include "CheckTree.h"

#include <QAbstractItemModel>
#include <QScopeGuard>

#include <functional>
#include <unordered_set>
#include <vector>

// Visits the node and every node below it, in pre-order; the visit changes no structure.
void ForEachInSubtree(TCheckTreeNode* top, const std::function<void(TCheckTreeNode*)>& visit);

// A one-column item model over a check-box tree that lists the rows a tree view shows: every
// node whose ancestors are all open, in the tree's pre-order, at the top level, leaving out the
// nodes hidden with their subtrees. A view of it lays out a list, in time and memory that do not
// depend on the tree's depth or on how many of its nodes are open; the view draws the levels
// itself from each node's Level. The index of a row holds its node; a node shows its Text, as
// its tool tip too (with a second line where the view asks for one), and a check state only
// where it shows its box: Grayed as partly checked, which screen readers learn through the
// accessible description.
//
// Within an update bracket that changes the structure, from its first such change until the
// rows are listed again, the model shows no rows at all: the tree is half changed meanwhile,
// and a view that paints or answers while a long step serves the event loop must read none of
// it. After the bracket the view lists the rows with ListRows.
//
// Changes of data are gathered until the tree's change has ended and then sent at once: a few
// nodes as one dataChanged each, more as one layout change, which a view takes in far faster
// than a dataChanged for every node of a cascade.
class TCheckTreeModel final : public QAbstractItemModel, private TCheckTreeObserver {
    Q_OBJECT

public:
    // A second line of a node's tool tip; empty for none.
    using TToolTipLine = std::function<QString(const TCheckTreeNode&)>;

    explicit TCheckTreeModel(TCheckTree& tree, QObject* parent = nullptr);
    ~TCheckTreeModel() override;

    void SetToolTipLine(TToolTipLine line) { toolTipLine_ = std::move(line); }

    static TCheckTreeNode* NodeOf(const QModelIndex& index);
    // Invalid for a node that is no row: below a closed node, hidden, or while withheld.
    QModelIndex IndexOf(const TCheckTreeNode* node) const;
    // True while the model passes on a report of the tree: what its views do meanwhile follows
    // the tree and is not to be written back to it.
    bool Following() const { return following_ > 0; }
    // True during a layout change that only stands for changes of data: every row stays where it
    // is, so a view need not lay its rows out again.
    bool DataOnlyLayoutChange() const { return dataOnlyLayoutChange_; }
    // True while the model shows no rows because the tree was rebuilt and its rows are not yet
    // listed again: then nothing of the event loop reads the tree through it.
    bool Withheld() const { return withheld_; }

    // Hides or shows the node's row with its subtree; its state stays as it is. A reset of the
    // tree shows every node again.
    void ShowNode(TCheckTreeNode* node, bool shown);
    // False when the node or one of its ancestors is hidden.
    bool NodeShown(const TCheckTreeNode* node) const;
    // Whether a sibling after the node is shown, for the line that joins them.
    bool ShownSiblingFollows(const TCheckTreeNode* node) const;

    // Until the guard goes, nodes opened, closed, shown or hidden are listed in one go at its end.
    [[nodiscard]] auto GatherRowChanges() {
        ++gathering_;
        return qScopeGuard([this] { EndGathering(); });
    }

    // Lists the rows of a withheld model afresh and shows them. Every so often it calls serve,
    // which may run the event loop; false when the tree changed meanwhile, so that the listing is
    // to begin again.
    bool ListRows(const std::function<void()>& serve);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // A new check state is the user's toggle of the node: the tree inverts Checked itself and
    // clears Grayed, whatever state the view asks for.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The tree's selection moved to node (none: no selection).
    void TreeSelectionChanged(TCheckTreeNode* node);
    void TreeTopItemSet(TCheckTreeNode* node);
    // After a bracket the selection is to be read afresh; after one that changed the structure
    // the rows are to be listed again first.
    void TreeStateChanged();

private:
    struct TPendingChange {
        TCheckTreeNode* Node;
        TNodeChanges What;
    };

    void NodeAboutToBeInserted(TCheckTreeNode* parent, int row) override;
    void NodeInserted(TCheckTreeNode* node) override;
    void NodeAboutToBeRemoved(TCheckTreeNode* node) override;
    void NodeRemoved(TCheckTreeNode* parent, int row) override;
    void NodeChanged(TCheckTreeNode* node, TNodeChanges what) override;
    void NodeExpandedChanged(TCheckTreeNode* node) override;
    void SelectionChanged(TCheckTreeNode* node) override;
    void TopItemSet(TCheckTreeNode* node) override;
    void OrderAboutToChange() override;
    void OrderChanged() override;
    void ResetBegun() override;
    void ResetEnded() override;
    void DataChanged() override;
    void ChangesEnded() override;

    [[nodiscard]] auto Follow() {
        ++following_;
        return qScopeGuard([this] { --following_; });
    }
    void SendChanges();
    void EndGathering();
    // A change of which rows there are, while the model is withheld or gathering: the rows are
    // listed once it is over.
    bool Deferred();
    // Appends the rows below parent (none: the top level) that are shown, below open nodes, in
    // order. With serve, calls it after each open node: false when the tree changed meanwhile.
    bool ListBelow(const TCheckTreeNode* parent, std::vector<TCheckTreeNode*>& rows,
                   const std::function<void()>* serve) const;
    // Lists every row again as one change of layout, moving the views' indexes with their nodes;
    // as a change of data alone when the rows stay the same.
    void RelistRows();
    void BeginRelisting(QAbstractItemModel::LayoutChangeHint hint);
    void EndRelisting(QAbstractItemModel::LayoutChangeHint hint);
    void SendDataOnlyLayoutChange();
    // The row after the last one of the subtree at row.
    int EndOfSubtree(int row) const;
    // The row where node is, or where it would be listed among the rows there are.
    int RowFor(const TCheckTreeNode* node) const;
    void InsertRows(int row, const std::vector<TCheckTreeNode*>& nodes);
    // The node's rows, with the rows below it where it is open, if the node is to be a row.
    void InsertRowsOf(TCheckTreeNode* node);
    void RemoveRows(int first, int end);

    TCheckTree& tree_;
    TToolTipLine toolTipLine_;
    std::vector<TCheckTreeNode*> rows_;
    std::unordered_set<const TCheckTreeNode*> hidden_;
    int following_ = 0;
    int gathering_ = 0;
    bool rowsDue_ = false;
    // Counts the changes of the rows there are, for a listing that serves the event loop.
    int generation_ = 0;
    // The rows of the node about to be removed.
    int removedFirst_ = 0;
    int removedEnd_ = 0;
    // Gathered changes: each node once, until there are too many to send one by one.
    std::vector<TPendingChange> pending_;
    bool manyPending_ = false;
    bool dataOnlyLayoutChange_ = false;
    bool withheld_ = false;
    QModelIndexList movedIndexes_;
};
