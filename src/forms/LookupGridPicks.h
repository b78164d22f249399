#pragma once

#include "AdsTable.h"

#include <QHash>
#include <QList>

#include <functional>
#include <vector>

// The rows picked in a lookup grid, as the table's bookmarks in the order they were picked. A
// pick or a take-back takes constant time however many rows are picked.
class TLookupGridPicks {
public:
    // Picks the row, last in the order, or takes it out when it is picked; true when it ends up
    // picked.
    bool Toggle(TBookmark bookmark);
    void Clear();
    // Takes out every picked row for which `drop` is true, keeping the others' order.
    void RemoveIf(const std::function<bool(TBookmark)>& drop);
    QList<TBookmark> InOrder() const;

private:
    bool IsPickedAt(size_t place) const;
    // Drops the places that rows taken out left behind.
    void Compact();

    // Each picked row's place in order_; a place no row's placeOf_ names is left behind.
    std::vector<TBookmark> order_;
    QHash<TBookmark, size_t> placeOf_;
};
