#pragma once

#include "CheckTree.h"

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

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void ShowSelection(const QModelIndex& index);
    void ShowExpanded(const QModelIndex& index);
    void ShowTopItem(const QModelIndex& index);
    // Reads the expansion and the selection of every node afresh, keeping the scroll position.
    void ShowState();
    void SaveScrollPosition();

    std::unique_ptr<TCheckTree> tree_;
    std::unique_ptr<TCheckTreeModel> model_;
    // The scroll position before a reset, until the view is filled again.
    std::optional<int> savedScrollPosition_;
};
