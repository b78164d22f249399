#pragma once

#include "CheckTree.h"
#include "CheckTreeModel.h"

#include <QTreeView>

#include <functional>
#include <memory>
#include <optional>

// The check-box tree view: a tree view that owns the check-box tree it shows. The user's click
// on a box, or Space on the selected node, is the tree's ToggleCheckbox; the view's current row
// is the tree's Selected, both ways. Opening and closing a node, by its button, a double click,
// the keyboard or the context menu ("Expand all", "Collapse all"), is the node's Expanded.
//
// The view shows the rows of its model as a list, which it lays out in one pass whatever the
// shape of the tree, and draws each row's level itself: the lines and the open or close button
// left of the row, as a tree view draws its branches.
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
    // Until the guard goes, nodes shown, hidden, opened or closed are laid out in one go at its
    // end.
    [[nodiscard]] auto GatherRowChanges() { return model_->GatherRowChanges(); }
    // Opens or closes every node, as the context menu's "Expand all" and "Collapse all" do.
    void ExpandAll(bool expanded);
    // A second line under a node's text in its tool tip, where the function gives one.
    void SetToolTipLine(std::function<QString(const TCheckTreeNode&)> line);
    // The longest the listing of the rows after a reset runs before it serves the event loop.
    void SetListingServiceMs(int ms) { listingServiceMs_ = ms; }
    // The part of the row at index right of its lines and button: its box and text.
    QRect ItemRect(const QModelIndex& index) const;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    class TRowDelegate;

    int BranchesWidth(const TCheckTreeNode& node) const;
    // The part of a row's rectangle for its item, and the one for the node's button.
    QRect ItemPart(const QRect& row, const TCheckTreeNode& node) const;
    QRect ButtonPart(const QRect& row, const TCheckTreeNode& node) const;
    void PaintBranches(QPainter* painter, const QStyleOptionViewItem& option,
                       const TCheckTreeNode& node) const;
    // The node whose open or close button is at point; none elsewhere.
    TCheckTreeNode* ButtonAt(const QPoint& point) const;
    // The node's row, opening the nodes above it as a tree view does for a row it scrolls to.
    QModelIndex OpenTo(TCheckTreeNode* node);
    void ShowSelection(TCheckTreeNode* node);
    void ShowTopItem(TCheckTreeNode* node);
    // Shows the rows again after a bracket, with the selection, keeping the scroll position.
    void ShowState();
    void SaveScrollPosition();

    std::unique_ptr<TCheckTree> tree_;
    std::unique_ptr<TCheckTreeModel> model_;
    TRowDelegate* rowDelegate_;
    // The scroll position before a reset, until the view is filled again.
    std::optional<int> savedScrollPosition_;
    int listingServiceMs_ = 50;
    // True while the listing of the rows serves the event loop.
    bool listing_ = false;
};
