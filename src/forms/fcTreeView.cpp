#include "fcTreeView.h"

TfcTreeView::TfcTreeView(QWidget* parent)
    : QTreeView(parent), tree_(std::make_unique<TCheckTree>()) {}

TfcTreeView::~TfcTreeView() = default;
