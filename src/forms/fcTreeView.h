#pragma once

#include "CheckTree.h"

#include <QTreeView>

#include <memory>

class TfcTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TfcTreeView(QWidget* parent = nullptr);
    ~TfcTreeView() override;
    // The tree the view shows; the view owns it. Its OnToggleCheckbox and OnChange are the
    // dialog's to set.
    TCheckTree& Tree() { return *tree_; }

private:
    std::unique_ptr<TCheckTree> tree_;
};
