#pragma once

#include "KeyOrder.h"

#include <QStringView>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// The nodes of one list ordered by their keys, so that a node is found by its keys in
// logarithmic time. It also counts the neighbouring pairs of the list that stand out of key
// order, so that it knows when the list itself is in key order and an ordered search of the
// list may be answered from the index.
//
// Nodes inserted, or whose keys change, join the ordered set only at the next search, because
// a new node gets its keys one by one after its insertion. When the list is in key order, a
// search for keys beyond its last node is answered from that node alone: so a list built in
// key order, as a contacts tree loaded from the client table is, costs constant time per node.
//
// A node offers Key1(), Key2() and Row(), and a flag keyPending_ that only the index sets, false
// when the node joins the list; a list offers Size(), At(row), Front(), Back(), Before(node) and
// After(node).
// The owner reports every change of the list: the row, or the node, concerned.
template <typename TNode, typename TList>
class TChildKeyIndex {
public:
    explicit TChildKeyIndex(const TList& list) {
        for (TNode* node = list.Front(); node; node = list.After(node))
            nodes_.insert(nodes_.end(), node);
        Reordered(list);
    }

    void Inserted(const TList& list, int row) {
        TNode* node = list.At(row);
        const TNode* before = list.Before(node);
        const TNode* after = list.After(node);
        if (before && after)
            descents_ -= Descends(before, after);
        descents_ += DescentsAround(before, node, after);
        AddPending(node);
    }

    void AboutToRemove(const TList& list, int row) {
        TNode* node = list.At(row);
        const TNode* before = list.Before(node);
        const TNode* after = list.After(node);
        descents_ -= DescentsAround(before, node, after);
        if (before && after)
            descents_ += Descends(before, after);
        // The pending nodes are placed first, so that none of them is freed while listed.
        if (node->keyPending_)
            InsertPending();
        Erase(node);
    }

    void AboutToChangeKeys(const TList& list, TNode* node) {
        descents_ -= DescentsAround(list.Before(node), node, list.After(node));
        if (!node->keyPending_) {
            Erase(node);
            AddPending(node);
        }
    }

    void KeysChanged(const TList& list, const TNode* node) {
        descents_ += DescentsAround(list.Before(node), node, list.After(node));
    }

    void Reordered(const TList& list) {
        descents_ = 0;
        const TNode* previous = nullptr;
        for (const TNode* node = list.Front(); node; node = list.After(node)) {
            if (previous)
                descents_ += Descends(previous, node);
            previous = node;
        }
    }

    // The first node of the list with the keys, or none.
    TNode* Find(const TList& list, QStringView key1, QStringView key2) {
        if (const std::optional<int> last = CompareWithLast(list, key1, key2); last && *last < 0)
            return nullptr;
        InsertPending();
        const auto found = nodes_.lower_bound(TKeyPair{key1, key2});
        Remember(found);
        if (found == nodes_.end() ||
            CompareKeys((*found)->Key1(), (*found)->Key2(), key1, key2) != 0)
            return nullptr;
        return FirstInList(found);
    }

    // The first node of the list at row from or later whose keys sort after the pair.
    TNode* FindAfter(const TList& list, int from, QStringView key1, QStringView key2) {
        if (from >= list.Size())
            return nullptr;
        if (const std::optional<int> last = CompareWithLast(list, key1, key2); last && *last <= 0)
            return nullptr;
        if (descents_ > 0) {
            for (TNode* node = list.At(from); node; node = list.After(node)) {
                if (CompareKeys(node->Key1(), node->Key2(), key1, key2) > 0)
                    return node;
            }
            return nullptr;
        }
        // The list is in key order: the nodes after the pair are its tail, which the first node
        // of the next greater key begins.
        InsertPending();
        const TKeyPair pair{key1, key2};
        const auto after = IsUpperBound(lastFound_, pair) ? lastFound_ : nodes_.upper_bound(pair);
        Remember(after);
        if (after == nodes_.end())
            return nullptr;
        TNode* first = FirstInList(after);
        return first->Row() < from ? list.At(from) : first;
    }

private:
    struct TKeyPair {
        QStringView Key1;
        QStringView Key2;
    };
    struct TKeyOrder {
        using is_transparent = void;
        bool operator()(const TNode* a, const TNode* b) const {
            return CompareKeys(a->Key1(), a->Key2(), b->Key1(), b->Key2()) < 0;
        }
        bool operator()(const TNode* a, const TKeyPair& b) const {
            return CompareKeys(a->Key1(), a->Key2(), b.Key1, b.Key2) < 0;
        }
        bool operator()(const TKeyPair& a, const TNode* b) const {
            return CompareKeys(a.Key1, a.Key2, b->Key1(), b->Key2()) < 0;
        }
    };
    using TNodeSet = std::multiset<TNode*, TKeyOrder>;

    static bool Descends(const TNode* a, const TNode* b) {
        return CompareKeys(a->Key1(), a->Key2(), b->Key1(), b->Key2()) > 0;
    }

    // Out-of-order pairs among a node and its neighbours, none at an end of the list.
    static int DescentsAround(const TNode* before, const TNode* node, const TNode* after) {
        return (before && Descends(before, node)) + (after && Descends(node, after));
    }

    // The node that comes first in the list among those of the keys of the node at first, which
    // begins their run in the set.
    TNode* FirstInList(typename TNodeSet::const_iterator first) const {
        TNode* earliest = *first;
        for (auto it = std::next(first); it != nodes_.end() && SameKeys(*it, *first); ++it) {
            if ((*it)->Row() < earliest->Row())
                earliest = *it;
        }
        return earliest;
    }

    static bool SameKeys(const TNode* a, const TNode* b) {
        return CompareKeys(a->Key1(), a->Key2(), b->Key1(), b->Key2()) == 0;
    }

    // Compares the pair with the list's last node, when the list is in key order.
    std::optional<int> CompareWithLast(const TList& list, QStringView key1,
                                       QStringView key2) const {
        if (descents_ > 0 || list.Size() == 0)
            return std::nullopt;
        const TNode* last = list.Back();
        return CompareKeys(last->Key1(), last->Key2(), key1, key2);
    }

    void AddPending(TNode* node) {
        if (node->keyPending_)
            return;
        node->keyPending_ = true;
        pending_.push_back(node);
    }

    void InsertPending() {
        for (TNode* node : pending_) {
            node->keyPending_ = false;
            // Constant time for a node that goes where the last search ended, as a node inserted
            // at the place that a search for its keys found does, or that sorts last, as in a
            // list built in key order.
            const auto hint = lastFoundValid_ ? lastFound_ : nodes_.end();
            lastFoundValid_ = false;
            nodes_.insert(hint, node);
        }
        pending_.clear();
    }

    void Remember(typename TNodeSet::iterator found) {
        lastFound_ = found;
        lastFoundValid_ = true;
    }

    // Whether it is the first node whose keys sort after the pair.
    bool IsUpperBound(typename TNodeSet::iterator it, const TKeyPair& pair) const {
        if (!lastFoundValid_)
            return false;
        const TKeyOrder before;
        return (it == nodes_.end() || before(pair, *it)) &&
               (it == nodes_.begin() || !before(pair, *std::prev(it)));
    }

    void Erase(TNode* node) {
        auto [it, end] = nodes_.equal_range(node);
        it = std::find(it, end, node);
        if (it == end)
            return;
        if (lastFoundValid_ && lastFound_ == it)
            lastFoundValid_ = false;
        nodes_.erase(it);
    }

    TNodeSet nodes_;
    // Where the last search ended, while that node is in the set.
    typename TNodeSet::iterator lastFound_;
    bool lastFoundValid_ = false;
    // In the list but not yet in nodes_, in the order they came.
    std::vector<TNode*> pending_;
    int descents_ = 0;
};
