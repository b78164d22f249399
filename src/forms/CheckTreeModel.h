#pragma once

#include "CheckTree.h"

#include <QAbstractItemModel>
#include <QScopeGuard>

#include <functional>
#include <vector>

// A one-column item model over a check-box tree, following the tree's reports. The index of a
// node holds the node itself; a node shows its Text, as its tool tip too (with
// a second line where the view asks for one), and a check state only
// where it shows its box: Grayed as partly checked, which screen readers learn through the
// accessible description.
//
// Within an update bracket that changes the structure, from its first such change to its end, the
// model shows no rows at all: the tree is half changed meanwhile, and a view that paints or answers
// while a long step serves the event loop must read none of it.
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
    QModelIndex IndexOf(TCheckTreeNode* node) const;
    // The same for a node known to lie at row among its siblings, without looking that up.
    QModelIndex IndexOf(TCheckTreeNode* node, int row) const;
    // True while the model passes on a report of the tree: what its views do meanwhile follows
    // the tree and is not to be written back to it.
    bool Following() const { return following_ > 0; }
    // True during a layout change that only stands for changes of data: every row stays where it
    // is, with its children, so a view need not lay its rows out again.
    bool DataOnlyLayoutChange() const { return dataOnlyLayoutChange_; }
    // True while the model shows no rows because a bracket is rebuilding the tree: then nothing
    // of the event loop reads the tree through it.
    bool Withheld() const { return withheld_; }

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
    void TreeExpandedChanged(const QModelIndex& index);
    // The tree's selection moved to index (invalid: none).
    void TreeSelectionChanged(const QModelIndex& index);
    void TreeTopItemSet(const QModelIndex& index);
    // After a bracket the expansion and selection of every node are to be read afresh.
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
    // The child at row, found from the one looked up last where it can be.
    TCheckTreeNode* ChildAt(TCheckTreeNode* parent, int row) const;
    // Before a change of structure: the child looked up last may move or go.
    void ForgetLastChild();

    TCheckTree& tree_;
    TToolTipLine toolTipLine_;
    int following_ = 0;
    // Gathered changes: each node once, until there are too many to send one by one.
    std::vector<TPendingChange> pending_;
    bool manyPending_ = false;
    bool dataOnlyLayoutChange_ = false;
    bool withheld_ = false;
    QModelIndexList sortedIndexes_;
    mutable TCheckTreeNode* lastParent_ = nullptr;
    mutable int lastRow_ = 0;
    mutable TCheckTreeNode* lastChild_ = nullptr;
};
