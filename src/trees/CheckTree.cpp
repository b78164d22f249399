#include "CheckTree.h"

#include "ChildKeyIndex.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// True when node lies in the subtree of root (root included).
bool IsWithin(const TCheckTreeNode* node, const TCheckTreeNode* root) {
    for (; node; node = node->Parent()) {
        if (node == root)
            return true;
    }
    return false;
}

} // namespace

int CompareKeys(QStringView key1a, QStringView key2a, QStringView key1b, QStringView key2b) {
    const int first = key1a.compare(key1b, Qt::CaseSensitive);
    return first != 0 ? first : key2a.compare(key2b, Qt::CaseSensitive);
}

TNodeList::TNodeList() = default;
TNodeList::~TNodeList() = default;

// ---- TCheckTreeNode

TCheckTreeNode::TCheckTreeNode(TCheckTree& tree, TCheckTreeNode* parent, int level,
                               const QString& text, bool inTree)
    : tree_(tree), parent_(parent), text_(text), level_(level), inTree_(inTree) {}

TCheckTreeNode::~TCheckTreeNode() = default;

void TCheckTreeNode::SetText(const QString& text) {
    if (text_ == text)
        return;
    const auto change = tree_.ChangeScope();
    text_ = text;
    tree_.ReportChanged(this, TNodeChange::Text);
}

void TCheckTreeNode::SetKey1(const QString& key) {
    SetKeys(key, key2_);
}

void TCheckTreeNode::SetKey2(const QString& key) {
    SetKeys(key1_, key);
}

void TCheckTreeNode::SetKeys(const QString& key1, const QString& key2) {
    if (key1_ == key1 && key2_ == key2)
        return;
    TNodeList& siblings = Siblings();
    TChildKeyIndex* index = siblings.KeyIndex.get();
    const int position = index ? Locate() : 0;
    if (index)
        index->AboutToChangeKeys(siblings.Nodes, position);
    key1_ = key1;
    key2_ = key2;
    if (index)
        index->KeysChanged(siblings.Nodes, position);
}

void TCheckTreeNode::SetChecked(bool checked) {
    if (checked_ == checked)
        return;
    const auto change = tree_.ChangeScope();
    checked_ = checked;
    if (!inTree_)
        return;
    tree_.ReportChanged(this, TNodeChange::Checked);
    tree_.Fire(tree_.OnToggleCheckbox, this);
}

void TCheckTreeNode::SetShowCheckbox(bool show) {
    if (showCheckbox_ == show)
        return;
    const auto change = tree_.ChangeScope();
    showCheckbox_ = show;
    tree_.ReportChanged(this, TNodeChange::ShowCheckbox);
}

void TCheckTreeNode::SetGrayed(bool grayed) {
    if (grayed_ == grayed)
        return;
    const auto change = tree_.ChangeScope();
    grayed_ = grayed;
    tree_.ReportChanged(this, TNodeChange::Grayed);
}

void TCheckTreeNode::SetExpanded(bool expanded) {
    if (expanded_ == expanded)
        return;
    const auto change = tree_.ChangeScope();
    expanded_ = expanded;
    tree_.ReportExpandedChanged(this);
}

int TCheckTreeNode::Row() const {
    const TNodeVector& siblings = Siblings().Nodes;
    const auto row = static_cast<std::size_t>(row_);
    if (row >= siblings.size() || siblings[row].get() != this)
        Renumber(siblings);
    return row_;
}

int TCheckTreeNode::Locate() const {
    const TNodeVector& siblings = Siblings().Nodes;
    const auto row = static_cast<std::size_t>(row_);
    if (row >= siblings.size() || siblings[row].get() != this) {
        const auto found = std::find_if(siblings.begin(), siblings.end(),
                                        [this](const auto& node) { return node.get() == this; });
        row_ = static_cast<int>(found - siblings.begin());
    }
    return row_;
}

TNodeList& TCheckTreeNode::Siblings() const {
    if (parent_)
        return parent_->children_;
    return inTree_ ? tree_.top_ : tree_.removed_;
}

int TCheckTreeNode::TakeOutOfTree() {
    inTree_ = false;
    int taken = 1;
    for (const auto& child : children_.Nodes)
        taken += child->TakeOutOfTree();
    return taken;
}

void TCheckTreeNode::Renumber(const TNodeVector& nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->row_ = static_cast<int>(i);
}

TCheckTreeNode* TCheckTreeNode::FirstChild() const {
    return children_.Nodes.empty() ? nullptr : children_.Nodes.front().get();
}

TCheckTreeNode* TCheckTreeNode::NextSibling() const {
    if (!parent_ && !inTree_)
        return nullptr;
    const TNodeVector& siblings = Siblings().Nodes;
    const auto next = static_cast<std::size_t>(Row()) + 1;
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

TCheckTreeNode* TCheckTreeNode::NextNode() const {
    if (TCheckTreeNode* child = FirstChild())
        return child;
    for (const TCheckTreeNode* node = this; node; node = node->parent_) {
        if (TCheckTreeNode* sibling = node->NextSibling())
            return sibling;
    }
    return nullptr;
}

// ---- TCheckTree

TCheckTree::TCheckTree() = default;
TCheckTree::~TCheckTree() = default;

TCheckTreeNode* TCheckTree::FirstNode() const {
    return top_.Nodes.empty() ? nullptr : top_.Nodes.front().get();
}

TCheckTreeNode* TCheckTree::AddTopNode(const QString& text) {
    return AddChild(nullptr, text);
}

TCheckTreeNode* TCheckTree::AddChild(TCheckTreeNode* parent, const QString& text) {
    TNodeList& list = ListOf(parent);
    const bool inTree = !parent || parent->inTree_;
    const int level = parent ? parent->level_ + 1 : 0;
    return InsertNode(parent, list, static_cast<int>(list.Nodes.size()), level, text, inTree);
}

TCheckTreeNode* TCheckTree::InsertBefore(TCheckTreeNode* sibling, const QString& text) {
    if (!sibling)
        return AddTopNode(text);
    return InsertNode(sibling->parent_, sibling->Siblings(), sibling->Locate(), sibling->level_,
                      text, sibling->inTree_);
}

TCheckTreeNode* TCheckTree::InsertNode(TCheckTreeNode* parent, TNodeList& list, int position,
                                       int level, const QString& text, bool inTree) {
    const auto change = ChangeScope();
    TCheckTreeObserver* observer = inTree ? StructureObserver() : nullptr;
    if (observer)
        observer->NodeAboutToBeInserted(parent, position);
    std::unique_ptr<TCheckTreeNode> owned(new TCheckTreeNode(*this, parent, level, text, inTree));
    TCheckTreeNode* node = owned.get();
    node->row_ = position;
    list.Nodes.insert(list.Nodes.begin() + position, std::move(owned));
    if (list.KeyIndex)
        list.KeyIndex->Inserted(list.Nodes, position);
    if (inTree)
        ++count_;
    if (observer)
        observer->NodeInserted(node);
    return node;
}

void TCheckTree::Delete(TCheckTreeNode* node) {
    if (!node || !node->inTree_)
        return;
    const auto change = ChangeScope();
    TCheckTreeNode* parent = node->parent_;
    TNodeList& list = node->Siblings();
    const int position = node->Locate();
    TCheckTreeObserver* observer = StructureObserver();

    TCheckTreeNode* newSelection = selected_;
    if (IsWithin(selected_, node)) {
        const auto next = static_cast<std::size_t>(position) + 1;
        if (next < list.Nodes.size())
            newSelection = list.Nodes[next].get();
        else if (position > 0)
            newSelection = list.Nodes[position - 1].get();
        else
            newSelection = parent;
    }

    if (observer)
        observer->NodeAboutToBeRemoved(node);
    if (list.KeyIndex)
        list.KeyIndex->AboutToRemove(list.Nodes, position);
    TNodeVector removed;
    removed.push_back(std::move(list.Nodes[position]));
    list.Nodes.erase(list.Nodes.begin() + position);
    node->parent_ = nullptr;
    count_ -= node->TakeOutOfTree();
    if (IsWithin(topItem_, node))
        topItem_ = nullptr;
    const bool selectionMoved = newSelection != selected_;
    selected_ = newSelection;
    if (observer)
        observer->NodeRemoved(parent, position);
    Discard(std::move(removed));

    if (selectionMoved) {
        if (TCheckTreeObserver* selectionObserver = DataObserver())
            selectionObserver->SelectionChanged(selected_);
        Fire(OnChange, selected_);
    }
}

void TCheckTree::Clear() {
    if (top_.Nodes.empty()) {
        Discard({});
        return;
    }
    const auto change = ChangeScope();
    const TTreeUpdate update(*this);
    StructureObserver();
    TNodeVector removed = std::move(top_.Nodes);
    top_.Nodes.clear();
    top_.KeyIndex.reset();
    for (const auto& node : removed)
        node->TakeOutOfTree();
    count_ = 0;
    selected_ = nullptr;
    topItem_ = nullptr;
    Discard(std::move(removed));
}

void TCheckTree::Discard(TNodeVector nodes) {
    if (eventDepth_ > 0) {
        // A caller up the stack may still hold these nodes.
        for (auto& node : nodes)
            removed_.Nodes.push_back(std::move(node));
        return;
    }
    removed_.Nodes.clear();
}

void TCheckTree::BeginUpdate() {
    ++updateDepth_;
}

void TCheckTree::EndUpdate() {
    if (updateDepth_ == 0)
        return;
    const auto change = ChangeScope();
    if (--updateDepth_ > 0)
        return;
    const bool structure = std::exchange(bracketStructure_, false);
    const bool data = std::exchange(bracketData_, false);
    const bool topItemSet = std::exchange(bracketTopItem_, false);
    if (structure) {
        if (TCheckTreeObserver* observer = Notified())
            observer->ResetEnded();
    } else if (data) {
        if (TCheckTreeObserver* observer = Notified())
            observer->DataChanged();
    }
    if (topItemSet && topItem_) {
        if (TCheckTreeObserver* observer = Notified())
            observer->TopItemSet(topItem_);
    }
}

void TCheckTree::AlphaSort() {
    if (top_.Nodes.empty())
        return;
    const auto change = ChangeScope();
    TCheckTreeObserver* observer = StructureObserver();
    if (observer)
        observer->OrderAboutToChange();
    QCollator collator;
    SortList(top_, collator);
    if (observer)
        observer->OrderChanged();
}

void TCheckTree::SetSelected(TCheckTreeNode* node) {
    if (node && !node->inTree_)
        node = nullptr;
    if (node == selected_)
        return;
    const auto change = ChangeScope();
    selected_ = node;
    if (TCheckTreeObserver* observer = DataObserver())
        observer->SelectionChanged(node);
    Fire(OnChange, node);
}

void TCheckTree::SetTopItem(TCheckTreeNode* node) {
    if (node && !node->inTree_)
        return;
    const auto change = ChangeScope();
    topItem_ = node;
    if (!node)
        return;
    if (Updating())
        bracketTopItem_ = true;
    else if (TCheckTreeObserver* observer = Notified())
        observer->TopItemSet(node);
}

void TCheckTree::ToggleCheckbox(TCheckTreeNode* node) {
    if (!node || !node->inTree_ || !node->showCheckbox_)
        return;
    const auto change = ChangeScope();
    node->SetChecked(!node->checked_);
    node->SetGrayed(false);
}

TCheckTreeNode* TCheckTree::FindChildByKeys(TCheckTreeNode* parent, QStringView key1,
                                            QStringView key2) {
    TNodeList& list = ListOf(parent);
    return KeyIndexOf(list).Find(list.Nodes, key1, key2);
}

TCheckTreeNode* TCheckTree::FindChildAfterKeys(TCheckTreeNode* parent, int from, QStringView key1,
                                               QStringView key2) {
    TNodeList& list = ListOf(parent);
    return KeyIndexOf(list).FindAfter(list.Nodes, from, key1, key2);
}

TChildKeyIndex& TCheckTree::KeyIndexOf(TNodeList& list) {
    if (!list.KeyIndex)
        list.KeyIndex = std::make_unique<TChildKeyIndex>(list.Nodes);
    return *list.KeyIndex;
}

void TCheckTree::EndChange() {
    if (--changeDepth_ > 0 || !reported_ || Updating())
        return;
    reported_ = false;
    if (observer_)
        observer_->ChangesEnded();
}

TCheckTreeObserver* TCheckTree::Notified() {
    if (!observer_ || Updating())
        return nullptr;
    reported_ = true;
    return observer_;
}

TCheckTreeObserver* TCheckTree::StructureObserver() {
    if (!Updating())
        return Notified();
    if (!bracketStructure_) {
        bracketStructure_ = true;
        if (observer_) {
            reported_ = true;
            observer_->ResetBegun();
        }
    }
    return nullptr;
}

TCheckTreeObserver* TCheckTree::DataObserver() {
    if (!Updating())
        return Notified();
    bracketData_ = true;
    return nullptr;
}

void TCheckTree::ReportChanged(TCheckTreeNode* node, TNodeChange what) {
    if (!node->inTree_)
        return;
    if (TCheckTreeObserver* observer = DataObserver())
        observer->NodeChanged(node, what);
}

void TCheckTree::ReportExpandedChanged(TCheckTreeNode* node) {
    if (!node->inTree_)
        return;
    if (TCheckTreeObserver* observer = DataObserver())
        observer->NodeExpandedChanged(node);
}

void TCheckTree::Fire(const std::function<void(TCheckTreeNode*)>& event, TCheckTreeNode* node) {
    if (!event)
        return;
    ++eventDepth_;
    const auto leave = qScopeGuard([this] { --eventDepth_; });
    event(node);
}

void TCheckTree::SortList(TNodeList& list, const QCollator& collator) {
    TNodeVector& nodes = list.Nodes;
    if (nodes.size() > 1) {
        std::vector<QCollatorSortKey> sortKeys;
        sortKeys.reserve(nodes.size());
        for (const auto& node : nodes)
            sortKeys.push_back(collator.sortKey(node->text_));
        std::vector<std::size_t> order(nodes.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&sortKeys](std::size_t a, std::size_t b) {
            return sortKeys[a].compare(sortKeys[b]) < 0;
        });
        TNodeVector sorted;
        sorted.reserve(nodes.size());
        for (const std::size_t from : order)
            sorted.push_back(std::move(nodes[from]));
        nodes = std::move(sorted);
        TCheckTreeNode::Renumber(nodes);
        if (list.KeyIndex)
            list.KeyIndex->Reordered(nodes);
    }
    for (const auto& node : nodes)
        SortList(node->children_, collator);
}
