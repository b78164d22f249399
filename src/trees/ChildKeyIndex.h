#pragma once

#include "CheckTree.h"

#include <QStringView>

#include <optional>
#include <set>
#include <vector>

// The children of one list ordered by their keys, so that a child is found by its keys in
// logarithmic time. It also counts the neighbouring pairs of the list that stand out of key
// order, so that it knows when the list itself is in key order and an ordered search of the
// list may be answered from the index.
//
// Nodes inserted, or whose keys change, join the ordered set only at the next search, because
// a new node gets its keys one by one after its insertion. When the list is in key order, a
// search for keys beyond its last node is answered from that node alone: so a list built in
// key order, as a contacts tree loaded from the client table is, costs constant time per node.
//
// The owner reports every change of the list: the position is that of the node concerned.
class TChildKeyIndex {
public:
    explicit TChildKeyIndex(const TNodeVector& nodes);

    void Inserted(const TNodeVector& nodes, int position);
    void AboutToRemove(const TNodeVector& nodes, int position);
    void AboutToChangeKeys(const TNodeVector& nodes, int position);
    void KeysChanged(const TNodeVector& nodes, int position);
    void Reordered(const TNodeVector& nodes);

    // The first node of the list with the keys, or none.
    TCheckTreeNode* Find(const TNodeVector& nodes, QStringView key1, QStringView key2);
    // The first node of the list at position from or later whose keys sort after the pair.
    TCheckTreeNode* FindAfter(const TNodeVector& nodes, int from, QStringView key1,
                              QStringView key2);

private:
    struct TKeyPair {
        QStringView Key1;
        QStringView Key2;
    };
    struct TKeyOrder {
        using is_transparent = void;
        bool operator()(const TCheckTreeNode* a, const TCheckTreeNode* b) const;
        bool operator()(const TCheckTreeNode* a, const TKeyPair& b) const;
        bool operator()(const TKeyPair& a, const TCheckTreeNode* b) const;
    };
    using TNodeSet = std::multiset<TCheckTreeNode*, TKeyOrder>;

    // Out-of-order pairs among the neighbours at position - 1, position and position + 1.
    static int DescentsAround(const TNodeVector& nodes, int position);
    static TCheckTreeNode*
    FirstInList(std::pair<TNodeSet::const_iterator, TNodeSet::const_iterator> range);
    // Compares the pair with the list's last node, when the list is in key order.
    std::optional<int> CompareWithLast(const TNodeVector& nodes, QStringView key1,
                                       QStringView key2) const;
    void AddPending(TCheckTreeNode* node);
    void InsertPending();
    void Erase(TCheckTreeNode* node);

    TNodeSet nodes_;
    // In the list but not yet in nodes_; each has its InIndexPending flag set.
    std::vector<TCheckTreeNode*> pending_;
    int descents_ = 0;
};
