#pragma once

#include "fcTreeView.h"

#include <QPoint>

// Drives a shown check-box tree view as a user would, by node.
class TTreeViewDriver {
public:
    explicit TTreeViewDriver(TfcTreeView& view);

    // The node's row; invalid where it shows none.
    QModelIndex IndexOf(TCheckTreeNode* node) const;
    // True when the row below the node's is its child, by the view's own layout.
    bool ShowsOpen(TCheckTreeNode* node) const;

    void ClickBox(TCheckTreeNode* node);
    // A click on the node's text, away from its box.
    void ClickText(TCheckTreeNode* node);
    void DoubleClickText(TCheckTreeNode* node);
    // A click on the button left of the node that opens or closes it.
    void ClickExpandButton(TCheckTreeNode* node);
    void Press(Qt::Key key);
    // The tool tip the view shows over the node's row.
    QString ToolTipOver(TCheckTreeNode* node);

private:
    QPoint TextPoint(TCheckTreeNode* node) const;

    TfcTreeView& view_;
};
