#pragma once

#include "CheckTree.h"

#include <QStringView>

#include <set>

// The children of one list ordered by their keys, so that a child is found by its keys in
// logarithmic time. It also counts the neighbouring pairs of the list that stand out of key
// order, so that it knows when the list itself is in key order and an ordered search of the
// list may be answered from the index.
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
    TCheckTreeNode* Find(QStringView key1, QStringView key2) const;
    // The first node of the list at position from or later whose keys sort after the pair.
    TCheckTreeNode* FindAfter(const TNodeVector& nodes, int from, QStringView key1,
                              QStringView key2) const;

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
    void Erase(TCheckTreeNode* node);

    TNodeSet nodes_;
    int descents_ = 0;
};
