/*
 * Keeps a multiset of a list's nodes in key order beside a running count of descents, the
 * neighbouring pairs whose first node has the greater keys. The owner's calls adjust that count at
 * once, while nodes new to the list or about to change keys wait in a pending list until a search
 * needs the set. With no descents, the last node alone can rule a search out. Calls named AboutTo
 * must come while the node still has its old place and keys, because both the count and the set
 * lookup read them.
 */
#include "ChildKeyIndex.h"

#include <algorithm>

namespace {

bool Descends(const TCheckTreeNode& a, const TCheckTreeNode& b) {
    return CompareKeys(a.Key1(), a.Key2(), b.Key1(), b.Key2()) > 0;
}

} // namespace

bool TChildKeyIndex::TKeyOrder::operator()(const TCheckTreeNode* a, const TCheckTreeNode* b) const {
    return CompareKeys(a->Key1(), a->Key2(), b->Key1(), b->Key2()) < 0;
}

// Comparing a node with a bare key pair lets a search run without building a node.
bool TChildKeyIndex::TKeyOrder::operator()(const TCheckTreeNode* a, const TKeyPair& b) const {
    return CompareKeys(a->Key1(), a->Key2(), b.Key1, b.Key2) < 0;
}

bool TChildKeyIndex::TKeyOrder::operator()(const TKeyPair& a, const TCheckTreeNode* b) const {
    return CompareKeys(a.Key1, a.Key2, b->Key1(), b->Key2()) < 0;
}

TChildKeyIndex::TChildKeyIndex(const TNodeVector& nodes) {
    for (const auto& node : nodes)
        nodes_.insert(node.get());
    Reordered(nodes);
}

// The node is already in the list at position. Its neighbours were adjacent before, so their pair
// leaves the count and the two new pairs enter it: putting C between B and A takes away B-A and
// adds C-A, so the count stays 1.
void TChildKeyIndex::Inserted(const TNodeVector& nodes, int position) {
    const int size = static_cast<int>(nodes.size());
    if (position > 0 && position + 1 < size)
        descents_ -= Descends(*nodes[position - 1], *nodes[position + 1]);
    descents_ += DescentsAround(nodes, position);
    AddPending(nodes[position].get());
}

void TChildKeyIndex::AboutToRemove(const TNodeVector& nodes, int position) {
    const int size = static_cast<int>(nodes.size());
    descents_ -= DescentsAround(nodes, position);
    if (position > 0 && position + 1 < size)
        descents_ += Descends(*nodes[position - 1], *nodes[position + 1]);
    TCheckTreeNode* node = nodes[position].get();
    // A pending node is not in the set, so it has to leave the pending list instead, or a later
    // search would insert a removed node.
    if (node->keyIndexPending_) {
        node->keyIndexPending_ = false;
        std::erase(pending_, node);
    } else {
        Erase(node);
    }
}

// Must be paired with KeysChanged once the new keys are stored. The node leaves the set first,
// since changing keys inside it would break its ordering.
void TChildKeyIndex::AboutToChangeKeys(const TNodeVector& nodes, int position) {
    descents_ -= DescentsAround(nodes, position);
    TCheckTreeNode* node = nodes[position].get();
    if (!node->keyIndexPending_) {
        Erase(node);
        AddPending(node);
    }
}

void TChildKeyIndex::KeysChanged(const TNodeVector& nodes, int position) {
    descents_ += DescentsAround(nodes, position);
}

// Order in the set depends on keys alone, so a new row order needs only a recount.
void TChildKeyIndex::Reordered(const TNodeVector& nodes) {
    descents_ = 0;
    for (std::size_t i = 1; i < nodes.size(); ++i)
        descents_ += Descends(*nodes[i - 1], *nodes[i]);
}

TCheckTreeNode* TChildKeyIndex::Find(const TNodeVector& nodes, QStringView key1, QStringView key2) {
    if (const std::optional<int> last = CompareWithLast(nodes, key1, key2); last && *last < 0)
        return nullptr;
    // Reached only when the last node could not settle the answer; until then pending nodes stay
    // out of the set.
    InsertPending();
    return FirstInList(nodes_.equal_range(TKeyPair{key1, key2}));
}

TCheckTreeNode* TChildKeyIndex::FindAfter(const TNodeVector& nodes, int from, QStringView key1,
                                          QStringView key2) {
    const int size = static_cast<int>(nodes.size());
    if (from >= size)
        return nullptr;
    if (const std::optional<int> last = CompareWithLast(nodes, key1, key2); last && *last <= 0)
        return nullptr;
    // Out of key order, a match may stand at any row, so the rows are read one by one.
    if (descents_ > 0) {
        for (int i = from; i < size; ++i) {
            if (CompareKeys(nodes[i]->Key1(), nodes[i]->Key2(), key1, key2) > 0)
                return nodes[i].get();
        }
        return nullptr;
    }
    // The list is in key order: the nodes after the pair are its tail, which the first node of
    // the next greater key begins.
    InsertPending();
    const auto after = nodes_.upper_bound(TKeyPair{key1, key2});
    if (after == nodes_.end())
        return nullptr;
    TCheckTreeNode* first = FirstInList(nodes_.equal_range(*after));
    const auto skipped = nodes.begin() + from;
    // With keys A, B, B, C, from 2 and a search after A, the run of B begins at row 1, before
    // from. Every later row also sorts after A, so row 2 is the answer.
    const bool beforeFrom = std::any_of(nodes.begin(), skipped,
                                        [first](const auto& node) { return node.get() == first; });
    return beforeFrom ? skipped->get() : first;
}

int TChildKeyIndex::DescentsAround(const TNodeVector& nodes, int position) {
    const int size = static_cast<int>(nodes.size());
    int descents = 0;
    if (position > 0)
        descents += Descends(*nodes[position - 1], *nodes[position]);
    if (position + 1 < size)
        descents += Descends(*nodes[position], *nodes[position + 1]);
    return descents;
}

// Equal keys lie in the set in an order unrelated to their rows, so duplicates are settled by the
// lowest row.
TCheckTreeNode*
TChildKeyIndex::FirstInList(std::pair<TNodeSet::const_iterator, TNodeSet::const_iterator> range) {
    if (range.first == range.second)
        return nullptr;
    if (std::next(range.first) == range.second)
        return *range.first;
    return *std::min_element(
        range.first, range.second,
        [](const TCheckTreeNode* a, const TCheckTreeNode* b) { return a->Row() < b->Row(); });
}

// Negative when the last node sorts before the pair. No value for an empty list or one with
// descents, where the last node need not hold the greatest keys.
std::optional<int> TChildKeyIndex::CompareWithLast(const TNodeVector& nodes, QStringView key1,
                                                   QStringView key2) const {
    if (descents_ > 0 || nodes.empty())
        return std::nullopt;
    const TCheckTreeNode& last = *nodes.back();
    return CompareKeys(last.Key1(), last.Key2(), key1, key2);
}

void TChildKeyIndex::AddPending(TCheckTreeNode* node) {
    node->keyIndexPending_ = true;
    pending_.push_back(node);
}

void TChildKeyIndex::InsertPending() {
    for (TCheckTreeNode* node : pending_) {
        node->keyIndexPending_ = false;
        // Constant time for a node that sorts last, as in a list built in key order.
        nodes_.insert(nodes_.end(), node);
    }
    pending_.clear();
}

// Several nodes may share the keys, so the exact pointer is sought within their range.
void TChildKeyIndex::Erase(TCheckTreeNode* node) {
    auto [it, end] = nodes_.equal_range(node);
    it = std::find(it, end, node);
    if (it != end)
        nodes_.erase(it);
}
