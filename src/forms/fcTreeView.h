#pragma once

#include "CheckTree.h"

#include <QElapsedTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <optional>

class TCheckTreeModel;

// The check-box tree view: a tree view that owns the check-box tree it shows. The user's click
// on a box, or Space on the selected node, is the tree's ToggleCheckbox; the view's current row
// is the tree's Selected, and the expansion of each row its node's Expanded, both ways. Its
// context menu opens or closes every node.
class TfcTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit TfcTreeView(QWidget* parent = nullptr);
    ~TfcTreeView() override;

    // The tree the view shows; the view owns it. Its OnToggleCheckbox and OnChange are the
    // dialog's to set.
    TCheckTree& Tree();
    // Shows or hides the node's row (with its subtree); its state stays as it is.
    void ShowNode(TCheckTreeNode* node, bool shown);
    bool NodeShown(TCheckTreeNode* node) const;
    // Opens or closes every node, as the context menu's "Expand all" and "Collapse all" do.
    void ExpandAll(bool expanded);
    // A second line under a node's text in its tool tip, where the function gives one.
    void SetToolTipLine(std::function<QString(const TCheckTreeNode&)> line);
    // The longest the expansion of the open nodes after a reset runs before it serves the event
    // loop; the rows are laid out once it is done.
    void SetExpansionServiceMs(int ms) { expansionServiceMs_ = ms; }

    void doItemsLayout() override;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void ShowSelection(const QModelIndex& index);
    void ShowExpanded(const QModelIndex& index);
    void ShowTopItem(const QModelIndex& index);
    // Reads the expansion and the selection of every node afresh, keeping the scroll position.
    void ShowState();
    void SaveScrollPosition();
    // After a reset: expands the open nodes among the children of parent (the top level for
    // none) and below, serving the event loop when sinceServed has run long. False when the
    // tree's structure changed meanwhile.
    bool ExpandOpenNodes(TCheckTreeNode* parent, QElapsedTimer& sinceServed);
    bool ServeWhileExpanding(QElapsedTimer& sinceServed);

    std::unique_ptr<TCheckTree> tree_;
    std::unique_ptr<TCheckTreeModel> model_;
    // The scroll position before a reset, until the view is filled again.
    std::optional<int> savedScrollPosition_;
    int expansionServiceMs_ = 50;
    // Counts the changes of structure the model announced.
    int structureGeneration_ = 0;
    // While the open nodes are expanded, the layout of the rows waits; layoutDue_ says one did.
    bool expanding_ = false;
    bool layoutDue_ = false;
};
