/*
 * Holds a tree of checkable text nodes, with each list of siblings stored in chunks so that a row
 * and its node can be found from each other without walking the list. A structural change runs in
 * a change scope: it warns the observer, updates the list, its key index if one was built and the
 * memos up the parent chain, then reports. Between BeginUpdate and EndUpdate the single reports
 * give way to one reset or one data change. Nodes removed while an event handler runs wait in
 * removed_ until a later Discard outside handlers frees them. AlphaSort orders the whole tree once
 * for a locale, and after that places just the nodes noted in unsorted_.
 */
#include "CheckTree.h"

#include "ChildKeyIndex.h"
#include "KeyOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <exception>
#include <new>
#include <numeric>
#include <thread>
#include <utility>

namespace {

// The most nodes a chunk holds, which bounds the pointers an insert or removal shifts. It must
// stay within std::int16_t, the type a node's slot is stored in.
constexpr std::size_t MaxChunkSize = 128;
// Lists up to this size are sorted by comparing texts; longer ones by a sort key for each node,
// or in code point order by each text's first units, kept beside the node.
constexpr std::size_t MaxComparedSortSize = 16;
// From this many nodes, a full sort searches the lists for disorder on several threads.
constexpr int MinThreadedSortNodes = 20000;
constexpr unsigned MaxSortThreads = 4;

// A stable sort by text in code point order. Most comparisons end within the texts' first units,
// which lie side by side here, so that few reach the texts themselves.
void SortByCodePoint(TNodeVector& nodes) {
    // Text is a view, so the texts must stay unchanged while the entries are in use.
    struct TEntry {
        TCodePointPrefix Prefix;
        QStringView Text;
        TCheckTreeNode* Node;
    };
    std::vector<TEntry> entries;
    entries.reserve(nodes.size());
    for (TCheckTreeNode* node : nodes)
        entries.push_back({CodePointPrefix(node->Text()), node->Text(), node});
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        // Equal prefixes decide nothing, since texts may differ further on, so those pairs go on
        // to the full comparison.
        if (a.Prefix != b.Prefix)
            return a.Prefix < b.Prefix;
        return CompareCodePoints(a.Text, b.Text) < 0;
    });
    // Just the pointers are reordered here; the nodes' chunks and slots become right again when
    // the caller hands the vector to TNodeList::Assign.
    std::transform(entries.begin(), entries.end(), nodes.begin(),
                   [](const TEntry& entry) { return entry.Node; });
}

// True when node lies in the subtree of root (root included).
bool IsWithin(const TCheckTreeNode* node, const TCheckTreeNode* root) {
    // Climbs from node to the top, so the cost is the node's depth. A null node gives false, which
    // lets callers pass an unset selection or top item.
    for (; node; node = node->Parent()) {
        if (node == root)
            return true;
    }
    return false;
}

} // namespace

// ---- TNodeList

// The chunks after a long list's first, and the Fenwick tree over the sizes of all its chunks
// (1-based), rebuilt when chunks come or go; the nodes of all chunks.
struct TNodeList::TMoreChunks {
    // Chunks[0] has ordinal 1, as the list's own first_ is chunk 0. The chunks are held by
    // pointer, so the nodes' chunk_ stays valid when this vector grows or shifts.
    std::vector<std::unique_ptr<TNodeChunk>> Chunks;
    std::vector<int> Counts;
    bool CountsValid = false;
    // Includes the nodes of first_.
    int Size = 0;
};

TNodeList::TNodeList() = default;
// Defined here, where TMoreChunks is a complete type, as destroying more_ needs.
TNodeList::~TNodeList() = default;

int TNodeList::Size() const {
    return more_ ? more_->Size : static_cast<int>(first_.Nodes.size());
}

// The row must lie in 0 to Size() - 1; it is not checked, and Size() itself would give a slot one
// past the last node.
TCheckTreeNode* TNodeList::At(int row) const {
    const auto [chunk, slot] = Find(row);
    return Chunk(chunk).Nodes[slot];
}

TCheckTreeNode* TNodeList::Front() const {
    return first_.Nodes.empty() ? nullptr : first_.Nodes.front();
}

TCheckTreeNode* TNodeList::Back() const {
    // Relies on no chunk being empty, which Take and Assign keep up.
    if (more_)
        return more_->Chunks.back()->Nodes.back();
    return first_.Nodes.empty() ? nullptr : first_.Nodes.back();
}

// Works from the node's own chunk and slot, without its row, so walking a list needs no Fenwick
// lookups. The node must be in this list, since chunk_ is null for one that was taken out.
TCheckTreeNode* TNodeList::After(const TCheckTreeNode* node) const {
    const TNodeChunk& chunk = *node->chunk_;
    const auto next = static_cast<std::size_t>(SlotOf(node)) + 1;
    if (next < chunk.Nodes.size())
        return chunk.Nodes[next];
    const int nextChunk = chunk.Ordinal + 1;
    return nextChunk < ChunkCount() ? Chunk(nextChunk).Nodes.front() : nullptr;
}

TCheckTreeNode* TNodeList::Before(const TCheckTreeNode* node) const {
    const TNodeChunk& chunk = *node->chunk_;
    if (const int slot = SlotOf(node); slot > 0)
        return chunk.Nodes[static_cast<std::size_t>(slot) - 1];
    return chunk.Ordinal > 0 ? Chunk(chunk.Ordinal - 1).Nodes.back() : nullptr;
}

int TNodeList::RowOf(const TCheckTreeNode* node) const {
    return RowsBefore(node->chunk_->Ordinal) + SlotOf(node);
}

// Takes a row from 0 to Size(), the latter appending. A row at which a chunk begins resolves to
// slot 0 of that chunk, not to the end of the one before.
void TNodeList::Insert(int row, TCheckTreeNode* node) {
    auto [chunk, slot] = Find(row);
    if (Chunk(chunk).Nodes.size() == MaxChunkSize) {
        AddChunk(chunk + 1);
        if (row == Size()) {
            // Appending: a new chunk, so that a list built in order fills its chunks.
            ++chunk;
            slot = 0;
        } else {
            // Splits the full chunk into halves of 64. A node meant for slot 100 then goes to slot
            // 36 of the new chunk, while one meant for slot 64 is appended to the old chunk.
            TNodeVector& full = Chunk(chunk).Nodes;
            TNodeVector& half = Chunk(chunk + 1).Nodes;
            const auto middle = full.begin() + MaxChunkSize / 2;
            half.assign(std::make_move_iterator(middle), std::make_move_iterator(full.end()));
            full.erase(middle, full.end());
            // The moved nodes must point to their new chunk before anything asks for their slots;
            // those that stayed keep valid ones.
            Place(Chunk(chunk + 1), 0);
            if (slot > static_cast<int>(MaxChunkSize / 2)) {
                slot -= static_cast<int>(MaxChunkSize / 2);
                ++chunk;
            }
        }
    }
    TNodeChunk& target = Chunk(chunk);
    node->chunk_ = &target;
    node->slot_ = static_cast<std::int16_t>(slot);
    // Most nodes that have children have a few: the smallest heap block holds three, and
    // growing one at a time would move them twice.
    if (target.Nodes.capacity() == 0)
        target.Nodes.reserve(3);
    // The nodes after it keep their slots, now one short, as hints (see SlotOf).
    target.Nodes.insert(target.Nodes.begin() + slot, node);
    if (more_)
        ++more_->Size;
    // Does nothing after a split, because AddChunk has already marked the counts for rebuilding.
    Resized(chunk, 1);
}

// Removes the node from the list but leaves its parent_ and the key index alone, so the caller
// must tell the index beforehand. Small neighbouring chunks are not merged; a chunk goes only when
// it is empty.
TCheckTreeNode* TNodeList::Take(int row) {
    const auto [chunk, slot] = Find(row);
    TNodeChunk& source = Chunk(chunk);
    TCheckTreeNode* node = source.Nodes[slot];
    source.Nodes.erase(source.Nodes.begin() + slot);
    node->chunk_ = nullptr;
    if (more_)
        --more_->Size;
    if (source.Nodes.empty() && more_) {
        // No chunk stays empty: the next one takes the place of an empty first.
        if (chunk == 0) {
            // first_ is a member and cannot be erased, so it takes over the nodes of chunk 1,
            // whose emptied chunk is erased instead. Place then points those nodes at first_.
            first_.Nodes = std::move(more_->Chunks.front()->Nodes);
            Place(first_, 0);
        }
        // Chunk 3 sits at index 2, and for chunk 0 the emptied donor sits at index 0.
        more_->Chunks.erase(more_->Chunks.begin() + std::max(chunk, 1) - 1);
        if (more_->Chunks.empty())
            more_.reset();
        else
            RenumberChunks(std::max(chunk, 1));
    } else {
        Resized(chunk, -1);
    }
    return node;
}

// Empties the list and returns its nodes in row order, belonging to no chunk. The key index is not
// told: the caller has to reset it, or call Reordered once the nodes are back.
TNodeVector TNodeList::TakeAll() {
    TNodeVector nodes;
    nodes.reserve(static_cast<std::size_t>(Size()));
    for (int chunk = 0; chunk < ChunkCount(); ++chunk) {
        for (TCheckTreeNode* node : Chunk(chunk).Nodes) {
            node->chunk_ = nullptr;
            nodes.push_back(node);
        }
    }
    first_.Nodes.clear();
    more_.reset();
    return nodes;
}

// Fills chunks to the bound in the order given: 300 nodes make chunks of 128, 128 and 44. The list
// must be empty, or the first chunk would be overwritten.
void TNodeList::Assign(TNodeVector nodes) {
    Q_ASSERT(Empty());
    for (std::size_t first = 0; first < nodes.size(); first += MaxChunkSize) {
        const int chunk = first == 0 ? 0 : ChunkCount();
        if (chunk > 0)
            AddChunk(chunk);
        TNodeChunk& target = Chunk(chunk);
        const std::size_t last = std::min(nodes.size(), first + MaxChunkSize);
        target.Nodes.assign(std::make_move_iterator(nodes.begin() + static_cast<qsizetype>(first)),
                            std::make_move_iterator(nodes.begin() + static_cast<qsizetype>(last)));
        Place(target, 0);
    }
    // AddChunk set the size from first_ alone when it made more_, so the true total is written
    // once all chunks are filled.
    if (more_)
        more_->Size = static_cast<int>(nodes.size());
}

// Finds the node's slot in its chunk and stores it as the next hint. With a hint of 10 and three
// nodes inserted before it since, the node is found at 13 in the fourth round. This writes slot_
// even through a const node, so two threads must not walk the same list.
int TNodeList::SlotOf(const TCheckTreeNode* node) {
    const TNodeVector& nodes = node->chunk_->Nodes;
    const int size = static_cast<int>(nodes.size());
    const int hint = node->slot_;
    // Inserts and removals before the node since its slot was last known moved it by as many
    // places, so the search goes outwards from there through the chunk's pointers alone.
    for (int distance = 0; distance <= std::max(hint, size); ++distance) {
        for (const int slot : {hint + distance, hint - distance}) {
            if (slot >= 0 && slot < size && nodes[slot] == node) {
                node->slot_ = static_cast<std::int16_t>(slot);
                return slot;
            }
        }
    }
    return hint;
}

void TNodeList::Place(TNodeChunk& chunk, std::size_t first) {
    for (std::size_t slot = first; slot < chunk.Nodes.size(); ++slot) {
        chunk.Nodes[slot]->chunk_ = &chunk;
        chunk.Nodes[slot]->slot_ = static_cast<std::int16_t>(slot);
    }
}

// At least 1, since first_ counts even when it holds nothing.
int TNodeList::ChunkCount() const {
    return more_ ? static_cast<int>(more_->Chunks.size()) + 1 : 1;
}

TNodeChunk& TNodeList::Chunk(int chunk) {
    return chunk == 0 ? first_ : *more_->Chunks[static_cast<std::size_t>(chunk) - 1];
}

const TNodeChunk& TNodeList::Chunk(int chunk) const {
    return chunk == 0 ? first_ : *more_->Chunks[static_cast<std::size_t>(chunk) - 1];
}

// Inserts an empty chunk at an ordinal of 1 or more. The caller must put nodes into it before the
// list is used again, as Back and After read a chunk's end nodes unchecked.
void TNodeList::AddChunk(int ordinal) {
    if (!more_) {
        more_ = std::make_unique<TMoreChunks>();
        more_->Size = static_cast<int>(first_.Nodes.size());
    }
    auto chunk = std::make_unique<TNodeChunk>();
    // It is filled up to the bound, or takes half of a full one and may grow to it.
    chunk->Nodes.reserve(MaxChunkSize);
    more_->Chunks.insert(more_->Chunks.begin() + ordinal - 1, std::move(chunk));
    RenumberChunks(ordinal);
}

// Ordinals at and after the changed place shift, and with them the meaning of the Fenwick entries,
// so the counts are dropped as well.
void TNodeList::RenumberChunks(int from) {
    const int chunkCount = ChunkCount();
    for (int chunk = from; chunk < chunkCount; ++chunk)
        Chunk(chunk).Ordinal = chunk;
    more_->CountsValid = false;
}

// Turns a row into a chunk and a slot within it. A list of a single chunk needs no search: the row
// is the slot.
std::pair<int, int> TNodeList::Find(int row) const {
    if (!more_)
        return {0, row};
    const int chunkCount = ChunkCount();
    // Rows at the end are answered apart, because the descent below would step past the last chunk
    // for them. Size() gives the slot just after the last node, where Insert appends.
    if (row >= more_->Size)
        return {chunkCount - 1,
                static_cast<int>(Chunk(chunkCount - 1).Nodes.size()) + row - more_->Size};
    const std::vector<int>& counts = Counts();
    // Descends the Fenwick tree to the last chunk that begins at or before row.
    int chunk = 0;
    int rest = row;
    int step = 1;
    while (step * 2 <= chunkCount)
        step *= 2;
    // With chunks of 128, 64 and 64 the counts are 128, 192 and 64. Row 200 takes the step of 2
    // (192 fits), leaving 8, and refuses the step of 1 (64 does not fit), so the answer is chunk
    // 2, slot 8.
    for (; step > 0; step /= 2) {
        if (chunk + step <= chunkCount && counts[chunk + step] <= rest) {
            chunk += step;
            rest -= counts[chunk];
        }
    }
    return {chunk, rest};
}

int TNodeList::RowsBefore(int chunk) const {
    if (chunk == 0)
        return 0;
    const std::vector<int>& counts = Counts();
    int rows = 0;
    // Each step drops the lowest set bit: for chunk 3 it adds counts[3], the size of chunk 2, and
    // counts[2], the sizes of chunks 0 and 1.
    for (int i = chunk; i > 0; i -= i & -i)
        rows += counts[i];
    return rows;
}

// Carries a change of one chunk's size into the counts. Invalid counts are left alone, since
// Counts rebuilds them from the chunks' actual sizes.
void TNodeList::Resized(int chunk, int delta) {
    if (!more_ || !more_->CountsValid)
        return;
    const int chunkCount = ChunkCount();
    // Visits the entries whose range covers the chunk: for chunk 0 of four these are 1, 2 and 4.
    for (int i = chunk + 1; i <= chunkCount; i += i & -i)
        more_->Counts[i] += delta;
}

// Rebuilds the counts when they are next needed, so several chunks added in a row cost one
// rebuild.
const std::vector<int>& TNodeList::Counts() const {
    std::vector<int>& counts = more_->Counts;
    if (more_->CountsValid)
        return counts;
    const int chunkCount = ChunkCount();
    counts.assign(static_cast<std::size_t>(chunkCount) + 1, 0);
    // Builds the tree in one pass: by the time entry i is reached, the smaller entries have added
    // their share to it, so its sum is complete and can be passed on to its parent.
    for (int i = 1; i <= chunkCount; ++i) {
        counts[i] += static_cast<int>(Chunk(i - 1).Nodes.size());
        if (const int parent = i + (i & -i); parent <= chunkCount)
            counts[parent] += counts[i];
    }
    more_->CountsValid = true;
    return counts;
}

// ---- TCheckTree::TTextOrder

// Two texts compare as their sort keys do. In the C locale the collator's keys order by code
// point while its comparison goes by UTF-16 unit, so the keys' order is compared there.
class TCheckTree::TTextOrder {
public:
    // Keeps a reference to the collator, which must outlive this object.
    explicit TTextOrder(const QCollator& collator)
        : Collator(collator), codePoints_(collator.locale().language() == QLocale::C) {}

    // Strict: equal texts are not before each other, and the stability of the sorts rests on that.
    bool Before(const QString& a, const QString& b) const {
        return (codePoints_ ? CompareCodePoints(a, b) : Collator.compare(a, b)) < 0;
    }
    // The collator's keys in the C locale are the texts' UTF-8 bytes, in code point order.
    bool ByCodePoint() const { return codePoints_; }

    const QCollator& Collator;

private:
    const bool codePoints_;
};

// ---- TCheckTreeNode

TCheckTreeNode::TCheckTreeNode(TCheckTree& tree, TCheckTreeNode* parent, int level,
                               const QString& text, bool inTree)
    : tree_(tree), parent_(parent), text_(text), level_(level), inTree_(inTree) {}

TCheckTreeNode::~TCheckTreeNode() = default;

// An equal text returns early, so it costs no report and does not mark the node for sorting. A
// changed one may now stand in the wrong place, so the node is noted for the next AlphaSort.
void TCheckTreeNode::SetText(const QString& text) {
    if (text_ == text)
        return;
    const auto change = tree_.ChangeScope();
    text_ = text;
    DropMemos();
    tree_.NoteUnsorted(this);
    tree_.ReportChanged(this, TNodeChange::Text);
}

void TCheckTreeNode::SetKey1(const QString& key) {
    SetKeys(key, key2_);
}

void TCheckTreeNode::SetKey2(const QString& key) {
    SetKeys(key1_, key);
}

// Sets both keys in one step, so the index is updated once and does not see a mix of old and new.
// The observer is not told about keys.
void TCheckTreeNode::SetKeys(const QString& key1, const QString& key2) {
    if (key1_ == key1 && key2_ == key2)
        return;
    TNodeList& siblings = Siblings();
    auto* index = siblings.KeyIndex.get();
    // The index is called while the old keys still stand, and again below once the new ones are
    // in.
    if (index)
        index->AboutToChangeKeys(siblings, this);
    key1_ = key1;
    key2_ = key2;
    DropMemos();
    if (index)
        index->KeysChanged(siblings, this);
}

// A node out of the tree still changes its state, but neither the observer nor OnToggleCheckbox
// hears of it.
void TCheckTreeNode::SetChecked(bool checked) {
    if (checked_ == checked)
        return;
    const auto change = tree_.ChangeScope();
    checked_ = checked;
    DropMemos();
    if (!inTree_)
        return;
    tree_.ReportChanged(this, TNodeChange::Checked);
    tree_.Fire(tree_.OnToggleCheckbox, this);
}

// Like SetGrayed and SetExpanded, this leaves the memos in place, so nothing kept in a memo may
// depend on these three states.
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
    return Siblings().RowOf(this);
}

// A node without a parent is in the top list while in the tree, and in removed_ afterwards. The
// answer changes with parent_ and inTree_, so code that changes these must fetch the list first.
TNodeList& TCheckTreeNode::Siblings() const {
    if (parent_)
        return parent_->children_;
    return inTree_ ? tree_.top_ : tree_.removed_;
}

// Marks the whole subtree as out of the tree and returns its number of nodes, this one included.
// Nodes still noted as unsorted are tallied in unsortedTakenOut_, so that Delete knows whether
// unsorted_ needs a sweep.
int TCheckTreeNode::TakeOutOfTree() {
    inTree_ = false;
    if (unsorted_) {
        unsorted_ = false;
        ++tree_.unsortedTakenOut_;
    }
    int taken = 1;
    for (TCheckTreeNode* child = children_.Front(); child; child = children_.After(child))
        taken += child->TakeOutOfTree();
    return taken;
}

// Clears up to the top node, so a memo may draw on anything in its node's subtree.
void TCheckTreeNode::DropMemos() {
    for (TCheckTreeNode* node = this; node; node = node->parent_)
        node->memo_.reset();
}

TCheckTreeNode* TCheckTreeNode::FirstChild() const {
    return children_.Front();
}

TCheckTreeNode* TCheckTreeNode::NextSibling() const {
    // Unrelated removed nodes lie side by side in removed_; stopping here keeps a walk that began
    // at one of them from running on into the next.
    if (!parent_ && !inTree_)
        return nullptr;
    return Siblings().After(this);
}

// Gives the next node in depth-first order: the first child, else the next sibling of the nearest
// node on the way up that has one, starting with this node.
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
    return top_.Front();
}

TCheckTreeNode* TCheckTree::AddTopNode(const QString& text) {
    return AddChild(nullptr, text);
}

TCheckTreeNode* TCheckTree::AddChild(TCheckTreeNode* parent, const QString& text) {
    TNodeList& list = ListOf(parent);
    // A child added under a removed parent is itself out of the tree: it is neither counted,
    // reported nor noted for sorting.
    const bool inTree = !parent || parent->inTree_;
    const int level = parent ? parent->level_ + 1 : 0;
    return InsertNode(parent, list, list.Size(), level, text, inTree);
}

// A null sibling appends at the top level.
TCheckTreeNode* TCheckTree::InsertBefore(TCheckTreeNode* sibling, const QString& text) {
    if (!sibling)
        return AddTopNode(text);
    return InsertNode(sibling->parent_, sibling->Siblings(), sibling->Row(), sibling->level_, text,
                      sibling->inTree_);
}

TCheckTreeNode* TCheckTree::InsertNode(TCheckTreeNode* parent, TNodeList& list, int position,
                                       int level, const QString& text, bool inTree) {
    const auto change = ChangeScope();
    // Has to come before the list changes: within an update bracket it returns null, but the first
    // such call begins the observer's reset.
    TCheckTreeObserver* observer = inTree ? StructureObserver() : nullptr;
    if (observer)
        observer->NodeAboutToBeInserted(parent, position);
    auto* node = new (pool_.Allocate()) TCheckTreeNode(*this, parent, level, text, inTree);
    list.Insert(position, node);
    if (list.KeyIndex)
        list.KeyIndex->Inserted(list, position);
    if (parent)
        parent->DropMemos();
    if (inTree) {
        ++count_;
        NoteUnsorted(node);
    }
    // Comes last, so the observer finds the list, the index and the count already up to date.
    if (observer)
        observer->NodeInserted(node);
    return node;
}

void TCheckTree::Delete(TCheckTreeNode* node) {
    if (!node || !node->inTree_)
        return;
    const auto change = ChangeScope();
    TCheckTreeNode* parent = node->parent_;
    // Fetched while parent_ and inTree_ still lead to the right list; both are cleared further
    // down.
    TNodeList& list = node->Siblings();
    const int position = node->Row();
    TCheckTreeObserver* observer = StructureObserver();

    // If the selection lies in the removed subtree it moves to the next sibling, else the previous
    // one, else the parent. Deleting the last of three rows thus selects row 1. The choice is made
    // before Take, while the neighbours can still be found from the node.
    TCheckTreeNode* newSelection = selected_;
    if (IsWithin(selected_, node)) {
        if (TCheckTreeNode* next = list.After(node))
            newSelection = next;
        else if (position > 0)
            newSelection = list.At(position - 1);
        else
            newSelection = parent;
    }

    if (observer)
        observer->NodeAboutToBeRemoved(node);
    if (list.KeyIndex)
        list.KeyIndex->AboutToRemove(list, position);
    TNodeVector removed;
    removed.push_back(list.Take(position));
    if (parent)
        parent->DropMemos();
    node->parent_ = nullptr;
    count_ -= node->TakeOutOfTree();
    // Runs before the nodes can be freed, as unsorted_ would otherwise keep pointers to them. One
    // pass serves the whole subtree and is skipped when none of its nodes was noted.
    if (std::exchange(unsortedTakenOut_, 0) > 0)
        std::erase_if(unsorted_, [](const TCheckTreeNode* noted) { return !noted->inTree_; });
    if (IsWithin(topItem_, node))
        topItem_ = nullptr;
    const bool selectionMoved = newSelection != selected_;
    // Set before the observer is told of the removal, so that it cannot read a selection that has
    // left the tree.
    selected_ = newSelection;
    if (observer)
        observer->NodeRemoved(parent, position);
    Discard(std::move(removed));

    if (selectionMoved) {
        if (TCheckTreeObserver* selectionObserver = DataObserver())
            selectionObserver->SelectionChanged(selected_);
        // Fires inside an update bracket too, where the observer gets just the closing notice.
        Fire(OnChange, selected_);
    }
}

void TCheckTree::Clear() {
    if (top_.Empty()) {
        // Even with nothing to clear, nodes left over from earlier handlers are freed here if none
        // is running.
        Discard({});
        return;
    }
    const auto change = ChangeScope();
    // Declared after the change scope and so destroyed before it: the bracket closes while the
    // scope is still open.
    const TTreeUpdate update(*this);
    // Called for its effect alone: inside the bracket it begins the observer's reset before the
    // nodes go.
    StructureObserver();
    TNodeVector removed = top_.TakeAll();
    // TakeAll does not tell the index, so it is dropped and built anew at the next lookup.
    top_.KeyIndex.reset();
    // Must precede Discard, since it writes to the noted nodes. It also clears their flags, so
    // TakeOutOfTree below adds nothing to the tally.
    ForgetUnsorted();
    // Only nodes kept for a caller up the stack live on to be asked.
    if (eventDepth_ > 0) {
        for (TCheckTreeNode* node : removed)
            node->TakeOutOfTree();
    }
    count_ = 0;
    // The selection ends here without SelectionChanged or OnChange.
    selected_ = nullptr;
    topItem_ = nullptr;
    Discard(std::move(removed));
}

// Frees the given nodes with their subtrees, and those parked earlier, unless an event handler is
// running; then the given ones are parked in removed_.
void TCheckTree::Discard(TNodeVector nodes) {
    if (eventDepth_ > 0) {
        // A caller up the stack may still hold these nodes.
        for (auto& node : nodes)
            removed_.Insert(removed_.Size(), node);
        return;
    }
    for (TCheckTreeNode* node : nodes)
        Free(node);
    for (TCheckTreeNode* node : removed_.TakeAll())
        Free(node);
}

void TCheckTree::Free(TCheckTreeNode* node) {
    for (TCheckTreeNode* child = node->children_.Front(); child;) {
        // Read before the child is freed, because After looks into the child for its chunk.
        TCheckTreeNode* next = node->children_.After(child);
        Free(child);
        child = next;
    }
    pool_.Free(node);
}

void TCheckTree::BeginUpdate() {
    ++updateDepth_;
}

// A call without a matching BeginUpdate is ignored. Inner brackets just count down; the outermost
// one reports.
void TCheckTree::EndUpdate() {
    if (updateDepth_ == 0)
        return;
    const auto change = ChangeScope();
    if (--updateDepth_ > 0)
        return;
    // The flags are cleared before the observer is called, so a bracket it opens in turn starts
    // afresh. Notified answers here because the depth has already dropped to zero.
    const bool structure = std::exchange(bracketStructure_, false);
    const bool data = std::exchange(bracketData_, false);
    const bool topItemSet = std::exchange(bracketTopItem_, false);
    // A reset makes the observer read everything again, so it stands for the data changes as well.
    if (structure) {
        if (TCheckTreeObserver* observer = Notified())
            observer->ResetEnded();
    } else if (data) {
        if (TCheckTreeObserver* observer = Notified())
            observer->DataChanged();
    }
    // Told last, after the reset, when the rows are valid again. topItem_ may have become null
    // since, if its node was deleted within the bracket.
    if (topItemSet && topItem_) {
        if (TCheckTreeObserver* observer = Notified())
            observer->TopItemSet(topItem_);
    }
}

void TCheckTree::AlphaSort() {
    if (top_.Empty())
        return;
    const auto change = ChangeScope();
    TCheckTreeObserver* observer = StructureObserver();
    if (observer)
        observer->OrderAboutToChange();
    QCollator collator;
    const QLocale collation = collator.locale();
    const TTextOrder order(collator);
    // The tree was last sorted for this locale, so just the nodes noted since can be out of place.
    // Another locale may order the same texts differently and calls for a full sort.
    if (sortedFor_ == collation) {
        SortNoted(order);
    } else {
        ForgetUnsorted();
        if (count_ < MinThreadedSortNodes)
            SortList(nullptr, top_, order, true);
        else
            SortLargeTree(order);
        sortedFor_ = collation;
    }
    if (observer)
        observer->OrderChanged();
}

// A node out of the tree counts as no selection, whereas SetTopItem ignores such a node and keeps
// the old one.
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
    // Within a bracket the rows may still change, so the notice waits for EndUpdate, which reports
    // the last top item set.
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
    // A handler of OnToggleCheckbox may have deleted the node. It then still lives in removed_,
    // and this call changes it without a report.
    node->SetGrayed(false);
}

TCheckTreeNode* TCheckTree::FindChildByKeys(TCheckTreeNode* parent, QStringView key1,
                                            QStringView key2) {
    TNodeList& list = ListOf(parent);
    return KeyIndexOf(list).Find(list, key1, key2);
}

TCheckTreeNode* TCheckTree::FindChildAfterKeys(TCheckTreeNode* parent, int from, QStringView key1,
                                               QStringView key2) {
    TNodeList& list = ListOf(parent);
    return KeyIndexOf(list).FindAfter(list, from, key1, key2);
}

// Builds the index at a list's first lookup, so lists that are not searched carry none. From then
// on each insert, removal, key change and reordering has to be passed on to it.
TChildKeyIndex<TCheckTreeNode, TNodeList>& TCheckTree::KeyIndexOf(TNodeList& list) {
    if (!list.KeyIndex)
        list.KeyIndex = std::make_unique<TChildKeyIndex<TCheckTreeNode, TNodeList>>(list);
    return *list.KeyIndex;
}

void TCheckTree::EndChange() {
    // The depth is counted down first, whatever the other conditions say. With a bracket open,
    // reported_ stays set, and the scope in EndUpdate delivers the notice.
    if (--changeDepth_ > 0 || !reported_ || Updating())
        return;
    // Cleared before the call, so that changes the observer makes in answer count as new.
    reported_ = false;
    if (observer_)
        observer_->ChangesEnded();
}

// Marks that something was reported, which later leads to ChangesEnded, so it should be called
// only when a report follows.
TCheckTreeObserver* TCheckTree::Notified() {
    if (!observer_ || Updating())
        return nullptr;
    reported_ = true;
    return observer_;
}

// To be called before the structure changes, because ResetBegun must find the old state. Later
// calls in the same bracket are silent.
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

// Unlike StructureObserver, this may be called after the change, as in a bracket it just leaves a
// note for EndUpdate.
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
    // While this is above zero, Discard frees nothing, so nodes held by callers of the handler
    // stay valid. The guard lowers it again even if the handler throws.
    ++eventDepth_;
    const auto leave = qScopeGuard([this] { --eventDepth_; });
    event(node);
}

bool TCheckTree::InOrder(const TNodeList& list, const TTextOrder& order) {
    bool inOrder = true;
    for (const TCheckTreeNode* node = list.Front(); node && inOrder;) {
        const TCheckTreeNode* next = list.After(node);
        // Compares neighbours the other way round, so equal texts count as being in order.
        inOrder = !next || !order.Before(next->text_, node->text_);
        node = next;
    }
    return inOrder;
}

// Gathers the owners of disordered lists instead of sorting them, since SortList drops memos up
// the parent chain, and those ancestors are shared between threads.
void TCheckTree::CollectUnordered(TCheckTreeNode* owner, const TTextOrder& order,
                                  std::vector<TCheckTreeNode*>& unordered) {
    if (!InOrder(owner->children_, order))
        unordered.push_back(owner);
    for (TCheckTreeNode* node = owner->children_.Front(); node; node = owner->children_.After(node))
        CollectUnordered(node, order, unordered);
}

void TCheckTree::SortLargeTree(const TTextOrder& order) {
    SortList(nullptr, top_, order, false);
    std::vector<TCheckTreeNode*> subtrees;
    for (TCheckTreeNode* top = top_.Front(); top; top = top_.After(top)) {
        SortList(top, top->children_, order, false);
        for (TCheckTreeNode* node = top->children_.Front(); node; node = top->children_.After(node))
            subtrees.push_back(node);
    }
    // The search only reads; each thread reads its own subtrees, with a collator of its own.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, MaxSortThreads);
    // One element for each thread, so the threads need no lock.
    std::vector<std::vector<TCheckTreeNode*>> unordered(threads);
    std::vector<std::exception_ptr> failures(threads);
    {
        // The block's end joins the threads, so the results and failures read after it are
        // complete.
        std::vector<std::jthread> searches;
        for (unsigned thread = 0; thread < threads; ++thread)
            searches.emplace_back([&, thread] {
                // An exception that left the thread's function would end the program; it is kept
                // and rethrown on the calling thread.
                try {
                    const QCollator collator(order.Collator.locale());
                    const TTextOrder own(collator);
                    // The shares meet without gap or overlap: ten subtrees on four threads split
                    // into 0-2, 2-5, 5-7 and 7-10, each end excluded.
                    const std::size_t first = subtrees.size() * thread / threads;
                    const std::size_t end = subtrees.size() * (thread + 1) / threads;
                    for (std::size_t i = first; i < end; ++i)
                        CollectUnordered(subtrees[i], own, unordered[thread]);
                } catch (...) {
                    failures[thread] = std::current_exception();
                }
            });
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    for (const auto& owners : unordered) {
        // Sorting one list does not disturb the order within another, so the findings hold
        // throughout this loop.
        for (TCheckTreeNode* owner : owners)
            SortList(owner, owner->children_, order, false);
    }
}

void TCheckTree::SortList(TCheckTreeNode* owner, TNodeList& list, const TTextOrder& order,
                          bool below) {
    // A list in order stays as it is, as under a stable sort.
    if (!InOrder(list, order)) {
        // A list out of order has at least two nodes, so starting at the second one below is
        // valid.
        TNodeVector nodes = list.TakeAll();
        if (nodes.size() <= MaxComparedSortSize) {
            // Insertion: each node goes after those of equal text before it.
            for (auto it = nodes.begin() + 1; it != nodes.end(); ++it) {
                TCheckTreeNode* const node = *it;
                auto to = it;
                for (; to != nodes.begin() && order.Before(node->text_, (*(to - 1))->text_); --to)
                    *to = *(to - 1);
                *to = node;
            }
        } else if (order.ByCodePoint()) {
            SortByCodePoint(nodes);
        } else {
            // A key is made once for each node, which for longer lists costs less than collating
            // two texts at each comparison.
            std::vector<QCollatorSortKey> sortKeys;
            sortKeys.reserve(nodes.size());
            for (const auto& node : nodes)
                sortKeys.push_back(order.Collator.sortKey(node->text_));
            // Sorts positions rather than keys or nodes, so that both stay matched by index until
            // the order is known.
            std::vector<std::size_t> positions(nodes.size());
            std::iota(positions.begin(), positions.end(), std::size_t{0});
            std::stable_sort(positions.begin(), positions.end(),
                             [&sortKeys](std::size_t a, std::size_t b) {
                                 return sortKeys[a].compare(sortKeys[b]) < 0;
                             });
            TNodeVector sorted;
            sorted.reserve(nodes.size());
            for (const std::size_t from : positions)
                sorted.push_back(nodes[from]);
            nodes = std::move(sorted);
        }
        if (owner)
            owner->DropMemos();
        // The nodes have to be back in the list before Reordered, which is handed that list.
        list.Assign(std::move(nodes));
        if (list.KeyIndex)
            list.KeyIndex->Reordered(list);
    }
    if (!below)
        return;
    // Goes down even when this list was already in order, as that says nothing about the lists
    // beneath.
    for (TCheckTreeNode* node = list.Front(); node; node = list.After(node))
        SortList(node, node->children_, order, true);
}

// Notes nodes only while the tree counts as sorted, since a full sort is due otherwise. The node's
// flag keeps it from being noted twice.
void TCheckTree::NoteUnsorted(TCheckTreeNode* node) {
    if (!sortedFor_ || node->unsorted_ || !node->inTree_)
        return;
    // Past a share of the tree, sorting everything costs less than placing each.
    if (unsorted_.size() >= std::max<std::size_t>(64, static_cast<std::size_t>(count_) / 4)) {
        ForgetUnsorted();
        sortedFor_.reset();
        return;
    }
    node->unsorted_ = true;
    unsorted_.push_back(node);
}

void TCheckTree::ForgetUnsorted() {
    for (TCheckTreeNode* node : unsorted_)
        node->unsorted_ = false;
    unsorted_.clear();
}

void TCheckTree::SortNoted(const TTextOrder& order) {
    std::vector<TNoted> noted;
    noted.reserve(unsorted_.size());
    // All rows are read before any node moves, as placing the nodes of a list changes its rows.
    for (TCheckTreeNode* node : unsorted_)
        noted.push_back({node, node->Row()});
    ForgetUnsorted();
    // By list, each in the list's order.
    std::sort(noted.begin(), noted.end(), [](const TNoted& a, const TNoted& b) {
        // Grouping by the parent's address is enough, because the lists can be handled in any
        // order. std::less gives unrelated pointers a total order.
        return a.Node->parent_ != b.Node->parent_ ? std::less<>()(a.Node->parent_, b.Node->parent_)
                                                  : a.Row < b.Row;
    });
    for (auto first = noted.begin(); first != noted.end();) {
        TCheckTreeNode* owner = first->Node->parent_;
        const auto last = std::find_if(
            first, noted.end(), [owner](const TNoted& n) { return n.Node->parent_ != owner; });
        PlaceNoted(owner, ListOf(owner), {first, last}, order);
        first = last;
    }
}

// Expects nodes of one list in ascending row order. From a quarter of the list on, such as 10 of
// 40, the whole list is sorted instead.
void TCheckTree::PlaceNoted(TCheckTreeNode* owner, TNodeList& list, std::span<const TNoted> noted,
                            const TTextOrder& order) {
    if (noted.size() * 4 >= static_cast<std::size_t>(list.Size())) {
        SortList(owner, list, order, false);
        return;
    }
    const QCollator& collator = order.Collator;
    struct TPlaced {
        TCheckTreeNode* Node;
        int Row;
        // The nodes of the list that are not placed and stand before it.
        int Before;
        QCollatorSortKey Key;
    };
    std::vector<TPlaced> placed;
    placed.reserve(noted.size());
    // Noted rows 2, 5 and 6 give 2, 4 and 4 for Before, as the i noted nodes ahead of each are not
    // counted.
    for (std::size_t i = 0; i < noted.size(); ++i)
        placed.push_back({noted[i].Node, noted[i].Row, noted[i].Row - static_cast<int>(i),
                          collator.sortKey(noted[i].Node->text_)});
    // From the last, so that the rows of the others hold.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        if (list.KeyIndex)
            list.KeyIndex->AboutToRemove(list, it->Row);
        list.Take(it->Row);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const TPlaced& a, const TPlaced& b) { return a.Key.compare(b.Key) < 0; });
    // The rest of the list is in order: each node goes after those that sort before it, and
    // among those of equal text where it stood among them, as a stable sort of the whole puts it.
    // The first row from `from` on whose node isAfter says is after, as are all that follow it;
    // searched outwards from `from` first, since the places come in order.
    const auto firstRow = [&list](int from, auto isAfter) {
        const int size = list.Size();
        int end = from;
        // Tries rows at growing distances: from 0 these are 0, 2, 5 and 10. If row 10 is the first
        // that is after, rows 6 to 9 remain for the halving below.
        for (int step = 1; end < size && !isAfter(list.At(end)); step *= 2) {
            from = end + 1;
            end = std::min(size, from + step);
        }
        for (int count = end - from; count > 0;) {
            const int step = count / 2;
            if (!isAfter(list.At(from + step))) {
                from += step + 1;
                count -= step + 1;
            } else {
                count = step;
            }
        }
        return from;
    };
    std::vector<int> rows;
    rows.reserve(placed.size());
    int equal = 0;
    for (const TPlaced& p : placed) {
        const QString& text = p.Node->text_;
        equal = firstRow(equal, [&](const TCheckTreeNode* node) {
            return collator.compare(node->text_, text) >= 0;
        });
        const int after = firstRow(equal, [&](const TCheckTreeNode* node) {
            return collator.compare(node->text_, text) > 0;
        });
        // With equal texts in rows 4 to 6 the bounds are 4 and 7: a Before of 5 is kept, 1 becomes
        // 4 and 9 becomes 7.
        rows.push_back(std::clamp(p.Before, equal, after));
    }
    bool moved = false;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // The rows were found in the list without the placed nodes, of which i are back by now: 3,
        // 3 and 5 become 3, 4 and 7.
        const int row = rows[i] + static_cast<int>(i);
        list.Insert(row, placed[i].Node);
        if (list.KeyIndex)
            list.KeyIndex->Inserted(list, row);
        moved = moved || row != placed[i].Row;
    }
    // If each node returned to its old row, the list is as it was and the owner's memos still
    // hold.
    if (moved && owner)
        owner->DropMemos();
}
