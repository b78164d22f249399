#pragma once

#include "ObjectPool.h"

#include <QByteArray>
#include <QFlags>
#include <QLocale>
#include <QScopeGuard>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class QCollator;
class TCheckTree;
class TCheckTreeNode;
template <typename TNode, typename TList>
class TChildKeyIndex;

// Nodes of a list; their tree's pool owns them.
using TNodeVector = std::vector<TCheckTreeNode*>;

// A run of neighbouring nodes of one list.
struct TNodeChunk {
    TNodeVector Nodes;
    // The chunk's place among the chunks of its list.
    int Ordinal = 0;
};

// The children of one node, or the top level of a tree, in their order. A long
// list lies in chunks of bounded size, counted by a Fenwick tree, so that an insert or a removal
// at any row, finding the node at a row and the row of a node take logarithmic time; walking
// from a node to the next takes constant time. A short list is its first chunk alone.
class TNodeList {
public:
    TNodeList();
    ~TNodeList();
    TNodeList(const TNodeList&) = delete;
    TNodeList& operator=(const TNodeList&) = delete;

    int Size() const;
    bool Empty() const { return first_.Nodes.empty(); }
    TCheckTreeNode* At(int row) const;
    TCheckTreeNode* Front() const;
    TCheckTreeNode* Back() const;
    // The node after node, which lies in this list; none after the last.
    TCheckTreeNode* After(const TCheckTreeNode* node) const;
    // The node before node, which lies in this list; none before the first.
    TCheckTreeNode* Before(const TCheckTreeNode* node) const;
    int RowOf(const TCheckTreeNode* node) const;

    void Insert(int row, TCheckTreeNode* node);
    TCheckTreeNode* Take(int row);
    // Every node, in order; the list is then empty.
    TNodeVector TakeAll();
    // An empty list takes these nodes, in this order.
    void Assign(TNodeVector nodes);

    // Built once the list has been searched by keys, and kept up to date from then on.
    std::unique_ptr<TChildKeyIndex<TCheckTreeNode, TNodeList>> KeyIndex;

private:
    struct TMoreChunks;

    // Tells the chunk's nodes from slot first on where they lie.
    static void Place(TNodeChunk& chunk, std::size_t first);
    // The node's place in its chunk, found from the place it last knew without touching other
    // nodes (a cache miss each).
    static int SlotOf(const TCheckTreeNode* node);
    int ChunkCount() const;
    TNodeChunk& Chunk(int chunk);
    const TNodeChunk& Chunk(int chunk) const;
    void AddChunk(int ordinal);
    void RenumberChunks(int from);
    // The chunk that holds row (row == Size() gives the last) and the row's place in it.
    std::pair<int, int> Find(int row) const;
    int RowsBefore(int chunk) const;
    void Resized(int chunk, int delta);
    const std::vector<int>& Counts() const;

    // Every chunk but the first is never empty; the first is empty only in an empty list, and
    // holds the whole of a short one.
    TNodeChunk first_;
    std::unique_ptr<TMoreChunks> more_;
};

// One node of a check-box tree. Nodes are created and owned by their tree, in its pool, and
// keep their address while they live.
//
// A node taken out of the tree while one of the tree's events runs stays allocated, out of the
// tree, until the next Delete or Clear made outside the tree's events, or until the tree goes;
// so code that still holds such a node may go on using it. A node out of the tree fires no
// event and sends no notification, and nodes added below it are out of the tree too.
class TCheckTreeNode {
public:
    ~TCheckTreeNode();
    TCheckTreeNode(const TCheckTreeNode&) = delete;
    TCheckTreeNode& operator=(const TCheckTreeNode&) = delete;

    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    const QString& Key1() const { return key1_; }
    void SetKey1(const QString& key);
    const QString& Key2() const { return key2_; }
    void SetKey2(const QString& key);
    // Both keys in one change, as the list's key index sees it.
    void SetKeys(const QString& key1, const QString& key2);

    // A different value is stored, then OnToggleCheckbox fires; the same value does nothing.
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool ShowCheckbox() const { return showCheckbox_; }
    void SetShowCheckbox(bool show);
    bool Grayed() const { return grayed_; }
    void SetGrayed(bool grayed);
    bool Expanded() const { return expanded_; }
    void SetExpanded(bool expanded);
    // Opens this node; its children keep their own state.
    void Expand() { SetExpanded(true); }

    TCheckTree& Tree() const { return tree_; }
    bool InTree() const { return inTree_; }
    TCheckTreeNode* Parent() const { return parent_; }
    int Level() const { return level_; }
    bool HasChildren() const { return !children_.Empty(); }
    int ChildCount() const { return children_.Size(); }
    TCheckTreeNode* Child(int row) const { return children_.At(row); }
    // Position among the siblings.
    int Row() const;

    TCheckTreeNode* FirstChild() const;
    TCheckTreeNode* NextSibling() const;
    // The pre-order successor: first child, else next sibling, else the next sibling of the
    // nearest ancestor that has one.
    TCheckTreeNode* NextNode() const;

    // A text that a reader derived from this node and its subtree (a client's part of the
    // handheld file), kept with the node until the Text, keys or Checked of the node or of a node
    // below it change, or its children or theirs are added, removed or reordered; none then.
    const QByteArray* Memo() const { return memo_.get(); }
    void SetMemo(QByteArray memo) const {
        memo_ = std::make_unique<const QByteArray>(std::move(memo));
    }

private:
    friend class TCheckTree;
    friend class TNodeList;
    friend class TChildKeyIndex<TCheckTreeNode, TNodeList>;

    TCheckTreeNode(TCheckTree& tree, TCheckTreeNode* parent, int level, const QString& text,
                   bool inTree);
    TNodeList& Siblings() const;
    // Marks this subtree as out of the tree; returns its number of nodes.
    int TakeOutOfTree();
    // This node's memo and those of its ancestors: their subtrees changed.
    void DropMemos();

    // A large tree is mostly nodes: every byte of one is paid in memory touched for the first
    // time on each load, so the members are packed.
    TCheckTree& tree_;
    TCheckTreeNode* parent_;
    TNodeList children_;
    QString text_;
    QString key1_;
    QString key2_;
    // Where the node lies in its list.
    TNodeChunk* chunk_ = nullptr;
    mutable std::unique_ptr<const QByteArray> memo_;
    int level_;
    // The node's place in its chunk when it was last known.
    mutable std::int16_t slot_ = 0;
    bool checked_ : 1 = false;
    bool showCheckbox_ : 1 = false;
    bool grayed_ : 1 = false;
    bool expanded_ : 1 = false;
    bool inTree_ : 1;
    // Listed among the tree's nodes that may stand out of text order.
    bool unsorted_ : 1 = false;
    // Added to its list's key index but not yet placed in its order.
    bool keyPending_ : 1 = false;
};

enum class TNodeChange : unsigned { Text = 0x1, Checked = 0x2, Grayed = 0x4, ShowCheckbox = 0x8 };
Q_DECLARE_FLAGS(TNodeChanges, TNodeChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(TNodeChanges)

// What a view needs to follow the tree.
//
// Outside an update bracket every change is reported as it happens. Between BeginUpdate and the
// outermost EndUpdate, and within Clear, nothing per node is reported: ResetBegun comes just
// before the bracket's first change of structure (an insert, a removal, a sort, a clear) and
// ResetEnded at its outermost end, after which the observer reads the whole tree afresh with
// Expanded and Selected. A bracket that changed only data (Text, Checked, Grayed, ShowCheckbox,
// Expanded, Selected) ends with one DataChanged instead, and one that changed nothing reports
// nothing. When the bracket set TopItem, TopItemSet follows its end.
//
// ChangesEnded follows every series of reports once the outermost change has returned and no
// bracket is open: a call of the program, or the user's toggle with every event that it set off. An
// observer that gathers NodeChanged reports sends them then; it must send or drop those of a node
// before that node is removed, and before any other change of structure.
//
// Attach an observer outside an update bracket and outside the tree's events.
class TCheckTreeObserver {
public:
    virtual ~TCheckTreeObserver() = default;

    // parent is none for the top level.
    virtual void NodeAboutToBeInserted(TCheckTreeNode* parent, int row) = 0;
    virtual void NodeInserted(TCheckTreeNode* node) = 0;
    // The node and its subtree are still in place.
    virtual void NodeAboutToBeRemoved(TCheckTreeNode* node) = 0;
    virtual void NodeRemoved(TCheckTreeNode* parent, int row) = 0;
    virtual void NodeChanged(TCheckTreeNode* node, TNodeChanges what) = 0;
    virtual void NodeExpandedChanged(TCheckTreeNode* node) = 0;
    virtual void SelectionChanged(TCheckTreeNode* node) = 0;
    virtual void TopItemSet(TCheckTreeNode* node) = 0;
    // AlphaSort: the same nodes in a new order.
    virtual void OrderAboutToChange() = 0;
    virtual void OrderChanged() = 0;
    virtual void ResetBegun() = 0;
    virtual void ResetEnded() = 0;
    virtual void DataChanged() = 0;
    virtual void ChangesEnded() = 0;
};

class TCheckTree {
public:
    TCheckTree();
    ~TCheckTree();
    TCheckTree(const TCheckTree&) = delete;
    TCheckTree& operator=(const TCheckTree&) = delete;

    // After a node's Checked changed, by the program or the user.
    std::function<void(TCheckTreeNode* node)> OnToggleCheckbox;
    // After the selection changed; node is the newly selected node, or none.
    std::function<void(TCheckTreeNode* node)> OnChange;

    void SetObserver(TCheckTreeObserver* observer) {
        observer_ = observer;
        reported_ = false;
    }

    // Nodes of the whole tree, all levels.
    int Count() const { return count_; }
    TCheckTreeNode* FirstNode() const;
    int TopCount() const { return top_.Size(); }
    TCheckTreeNode* TopNode(int row) const { return top_.At(row); }

    TCheckTreeNode* AddTopNode(const QString& text);
    // The new node becomes the last child of parent (none: the last top-level node).
    TCheckTreeNode* AddChild(TCheckTreeNode* parent, const QString& text);
    // The new node goes just before sibling (none: after the last top-level node).
    TCheckTreeNode* InsertBefore(TCheckTreeNode* sibling, const QString& text);
    // Removes the node with its subtree; a node already out of the tree is left alone. When the
    // selected node goes, the selection moves to the next sibling, else the previous one, else
    // the parent, else none, and OnChange fires.
    void Delete(TCheckTreeNode* node);
    // Removes every node; the selection becomes none without OnChange.
    void Clear();

    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updateDepth_ > 0; }

    // Sorts the top level and the children of every node by Text, in the order of the current
    // locale; nodes of equal text keep their order. After a sort in the same locale only the
    // nodes added or given a new text since are placed, unless they are many.
    void AlphaSort();

    TCheckTreeNode* Selected() const { return selected_; }
    // A node out of the tree selects none. Selecting the selected node does nothing.
    void SetSelected(TCheckTreeNode* node);
    TCheckTreeNode* TopItem() const { return topItem_; }
    // Asks the view to scroll node to the top.
    void SetTopItem(TCheckTreeNode* node);

    // The user's click on a node's check box or Space on it: only a node that shows its box is
    // toggled; Checked is inverted, which fires OnToggleCheckbox, and then Grayed is cleared.
    void ToggleCheckbox(TCheckTreeNode* node);

    // The first child of parent (none: the top level), in order, whose keys equal the pair.
    TCheckTreeNode* FindChildByKeys(TCheckTreeNode* parent, QStringView key1, QStringView key2);
    // The first child of parent (none: the top level) at row from or later whose keys sort
    // after the pair (CompareKeys).
    TCheckTreeNode* FindChildAfterKeys(TCheckTreeNode* parent, int from, QStringView key1,
                                       QStringView key2);

private:
    friend class TCheckTreeNode;

    TNodeList& ListOf(TCheckTreeNode* parent) { return parent ? parent->children_ : top_; }
    TChildKeyIndex<TCheckTreeNode, TNodeList>& KeyIndexOf(TNodeList& list);
    TCheckTreeNode* InsertNode(TCheckTreeNode* parent, TNodeList& list, int position, int level,
                               const QString& text, bool inTree);
    void Discard(TNodeVector nodes);
    // Gives the node and its subtree back to the pool.
    void Free(TCheckTreeNode* node);
    // Every change, of the program or of the user, runs within one; the outermost ends with
    // ChangesEnded when anything was reported meanwhile, unless a bracket is still open.
    [[nodiscard]] auto ChangeScope() {
        ++changeDepth_;
        return qScopeGuard([this] { EndChange(); });
    }
    void EndChange();
    // The observer to tell of a change now: none inside a bracket, or without an observer.
    TCheckTreeObserver* Notified();
    // Before a change of structure: the observer to tell of it node by node, or none (inside a
    // bracket, which begins its reset now).
    TCheckTreeObserver* StructureObserver();
    // Before a change of data: as StructureObserver, but a bracket only records it.
    TCheckTreeObserver* DataObserver();
    void ReportChanged(TCheckTreeNode* node, TNodeChange what);
    void ReportExpandedChanged(TCheckTreeNode* node);
    void Fire(const std::function<void(TCheckTreeNode*)>& event, TCheckTreeNode* node);
    // A node of the tree and its row.
    struct TNoted {
        TCheckTreeNode* Node;
        int Row;
    };
    // The collator of a sort, and how it orders two texts.
    class TTextOrder;
    // Sorts the children of owner (none: the top level), and with below the lists under them.
    static void SortList(TCheckTreeNode* owner, TNodeList& list, const TTextOrder& order,
                         bool below);
    static bool InOrder(const TNodeList& list, const TTextOrder& order);
    // Sorts every list of a large tree: the lists deeper than the top level's children are
    // searched for disorder by several threads at once, each reading subtrees of its own.
    void SortLargeTree(const TTextOrder& order);
    // Owner, when its children stand out of order, and each such node below it.
    static void CollectUnordered(TCheckTreeNode* owner, const TTextOrder& order,
                                 std::vector<TCheckTreeNode*>& unordered);
    // After the node was added to the tree or its text changed.
    void NoteUnsorted(TCheckTreeNode* node);
    void ForgetUnsorted();
    // Puts each node noted since the last sort where a sort of its list puts it.
    void SortNoted(const TTextOrder& order);
    // Takes the noted nodes, in their order, out of the list, which is otherwise in order, and
    // puts them back in it.
    static void PlaceNoted(TCheckTreeNode* owner, TNodeList& list, std::span<const TNoted> noted,
                           const TTextOrder& order);

    // Declared before the lists, so that it goes after them: the nodes go last, slab by slab,
    // without a walk of the tree and without a report.
    TObjectPool<TCheckTreeNode> pool_;
    TNodeList top_;
    // Nodes taken out while an event ran, kept until no caller can hold them any more.
    TNodeList removed_;
    // The collation that the last sort ordered the tree by; the tree is in its order but for
    // the nodes in unsorted_. None: the next sort orders every list.
    std::optional<QLocale> sortedFor_;
    std::vector<TCheckTreeNode*> unsorted_;
    // Nodes of unsorted_ that the removal running took out of the tree.
    int unsortedTakenOut_ = 0;
    TCheckTreeObserver* observer_ = nullptr;
    TCheckTreeNode* selected_ = nullptr;
    TCheckTreeNode* topItem_ = nullptr;
    int count_ = 0;
    int updateDepth_ = 0;
    int eventDepth_ = 0;
    int changeDepth_ = 0;
    // Something was reported since the last ChangesEnded.
    bool reported_ = false;
    // What the present bracket changed.
    bool bracketStructure_ = false;
    bool bracketData_ = false;
    bool bracketTopItem_ = false;
};

// Brackets a bulk change of a tree: BeginUpdate now, EndUpdate when the scope ends.
class TTreeUpdate {
public:
    explicit TTreeUpdate(TCheckTree& tree) : tree_(tree) { tree_.BeginUpdate(); }
    ~TTreeUpdate() { tree_.EndUpdate(); }
    TTreeUpdate(const TTreeUpdate&) = delete;
    TTreeUpdate& operator=(const TTreeUpdate&) = delete;

private:
    TCheckTree& tree_;
};
