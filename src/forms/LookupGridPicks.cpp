/*
 * Keeps the order of picks in a vector and each picked row's place in a hash. Taking a row out
 * touches only the hash, and the vector entry stays until Compact sweeps it away through RemoveIf.
 */
#include "LookupGridPicks.h"

bool TLookupGridPicks::IsPickedAt(size_t place) const {
    // A row picked, taken out and picked again may stand in order_ twice; only the later place
    // matches the hash.
    const auto found = placeOf_.constFind(order_[place]);
    return found != placeOf_.cend() && found.value() == place;
}

bool TLookupGridPicks::Toggle(TBookmark bookmark) {
    if (placeOf_.remove(bookmark)) {
        // Compacted once as many places are left as rows are picked: constant time per pick.
        if (order_.size() > 2 * static_cast<size_t>(placeOf_.size()) + 16)
            Compact();
        return false;
    }
    placeOf_.insert(bookmark, order_.size());
    order_.push_back(bookmark);
    return true;
}

void TLookupGridPicks::Clear() {
    order_.clear();
    placeOf_.clear();
}

void TLookupGridPicks::Compact() {
    RemoveIf([](TBookmark) { return false; });
}

void TLookupGridPicks::RemoveIf(const std::function<bool(TBookmark)>& drop) {
    size_t kept = 0;
    for (size_t place = 0; place < order_.size(); ++place) {
        if (!IsPickedAt(place))
            continue;
        const TBookmark bookmark = order_[place];
        if (drop(bookmark)) {
            placeOf_.remove(bookmark);
            continue;
        }
        // kept never passes place, so no entry still to be looked at is overwritten.
        placeOf_[bookmark] = kept;
        order_[kept++] = bookmark;
    }
    order_.resize(kept);
}

QList<TBookmark> TLookupGridPicks::InOrder() const {
    QList<TBookmark> picked;
    picked.reserve(placeOf_.size());
    for (size_t place = 0; place < order_.size(); ++place)
        if (IsPickedAt(place))
            picked.append(order_[place]);
    return picked;
}
