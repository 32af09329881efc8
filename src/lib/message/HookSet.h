#pragma once
// Intrusive ordered sets (red-black trees) whose entries carry their own
// tree node, key and a back link to the set that holds them: entries are
// added, found, re-keyed and removed without allocation, and an entry can
// leave whatever set holds it through its own `unlink`.
//
// Keys are four or two 32-bit words. Orders: four-word (word 0 signed, 1 and
// 2 unsigned, 3 signed), three-word (the first three words of four-word
// hooks), two-word (word 0 signed, word 1 unsigned). An entry whose key
// equals existing keys goes after them, so equal keys keep their order of
// insertion.
#include <cstddef>
#include <cstdint>

namespace lib {

struct SetNode {
    SetNode* parent;
    SetNode* greater;
    SetNode* lesser;
    uint8_t colour;  // 1 red, 0 black
    uint8_t isNil;   // 1 for a set's header and for a detached node
};

namespace rbtree {
inline constexpr uint8_t kRed = 1;
inline constexpr uint8_t kBlack = 0;
// `header`: parent = root, greater = greatest, lesser = least; absent
// children and the root's parent are the header.
void resetHeader(SetNode* header);
void detachNode(SetNode* node);
// Links `node` below `parent` (the header for an empty tree) on the lesser
// or the greater side and rebalances.
void link(SetNode* header, SetNode* node, SetNode* parent, bool lesserSide);
// Unlinks `node` with rebalancing; the node's own links are left as they are.
void erase(SetNode* header, SetNode* node);
SetNode* next(SetNode* node);      // the header after the greatest
SetNode* previous(SetNode* node);  // the header before the least
SetNode* least(SetNode* subtree);
SetNode* greatest(SetNode* subtree);
// Checks colours, black heights, parent links and the header's extremes;
// `count` receives the number of nodes. False on the first broken rule.
bool checkShape(const SetNode* header, uint32_t& count);
}  // namespace rbtree

namespace keyorder {
inline int compareSigned(uint32_t a, uint32_t b)
{
    return int32_t(a) < int32_t(b) ? -1 : int32_t(a) > int32_t(b) ? 1 : 0;
}
inline int compareUnsigned(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
}  // namespace keyorder

struct FourWordOrder {
    static constexpr int kWords = 4;
    static int compare(const uint32_t* a, const uint32_t* b)
    {
        if (int c = keyorder::compareSigned(a[0], b[0])) return c;
        if (int c = keyorder::compareUnsigned(a[1], b[1])) return c;
        if (int c = keyorder::compareUnsigned(a[2], b[2])) return c;
        return keyorder::compareSigned(a[3], b[3]);
    }
};
struct ThreeWordOrder {
    static constexpr int kWords = 4;
    static int compare(const uint32_t* a, const uint32_t* b)
    {
        if (int c = keyorder::compareSigned(a[0], b[0])) return c;
        if (int c = keyorder::compareUnsigned(a[1], b[1])) return c;
        return keyorder::compareUnsigned(a[2], b[2]);
    }
};
struct TwoWordOrder {
    static constexpr int kWords = 2;
    static int compare(const uint32_t* a, const uint32_t* b)
    {
        if (int c = keyorder::compareSigned(a[0], b[0])) return c;
        return keyorder::compareUnsigned(a[1], b[1]);
    }
};

// The part of an entry that the sets use. A detached hook's node links point
// at the node itself, is-nil 1, colour 0, key (-1, 0, ...), owner and unlink
// null. A hook that is destroyed while held leaves its set first.
template <int W>
struct SetHook {
    using Unlink = int (*)(void* owner, SetHook* hook);

    SetNode node;
    uint32_t key[W];
    void* owner;
    Unlink unlink;

    SetHook() { detach(); }
    SetHook(const SetHook&) = delete;
    SetHook& operator=(const SetHook&) = delete;
    ~SetHook() { leave(); }

    // Calls unlink with the owner when both are set.
    void leave()
    {
        if (owner != nullptr && unlink != nullptr) unlink(owner, this);
    }
    // Back to the detached state (the caller has unlinked the node).
    void detach()
    {
        rbtree::detachNode(&node);
        key[0] = 0xFFFFFFFFu;
        for (int i = 1; i < W; ++i) key[i] = 0;
        owner = nullptr;
        unlink = nullptr;
    }
    bool isHeld() const { return owner != nullptr; }
};

// A set of entries of type Entry, which derives from SetHook<Order::kWords>.
// The set is itself a hook of its key width, so another set can hold it; its
// tree's header is a node of its own beside that hook (one node cannot be a
// header and a member of another tree at once).
template <class Order, class Entry = SetHook<Order::kWords>>
class HookSet : public SetHook<Order::kWords> {
public:
    static constexpr int W = Order::kWords;
    using Hook = SetHook<W>;

    struct Iterator {
        HookSet* set;
        Entry* entry;  // null at the end
        bool operator==(const Iterator& o) const { return entry == o.entry; }
    };

    HookSet() { rbtree::resetHeader(&header_); }
    ~HookSet()
    {
        clear();
        this->leave();
    }

    uint32_t count() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Detaches the entry from any set, links it by its key.
    Iterator insert(Entry* entry)
    {
        Hook* hook = entry;
        hook->leave();
        SetNode* header = &header_;
        SetNode* parent = header;
        bool lesser = true;
        for (SetNode* n = header->parent; !n->isNil;) {
            parent = n;
            lesser = Order::compare(hook->key, keyOf(n)) < 0;
            n = lesser ? n->lesser : n->greater;
        }
        rbtree::link(header, &hook->node, parent, lesser);
        hook->owner = this;
        hook->unlink = &HookSet::remove;
        ++count_;
        return {this, entry};
    }
    Iterator insertWithKey(Entry* entry, const uint32_t* key)
    {
        Hook* hook = entry;
        hook->leave();
        for (int i = 0; i < W; ++i) hook->key[i] = key[i];
        return insert(entry);
    }
    // The same, answering true.
    bool insertBool(Entry* entry) { return insert(entry).entry != nullptr; }

    // The kind's removal routine: unlinks the hook from `set`, count - 1.
    static int remove(void* set, Hook* hook)
    {
        auto* self = static_cast<HookSet*>(set);
        rbtree::erase(&self->header_, &hook->node);
        --self->count_;
        hook->detach();
        return 0;
    }

    // When this set holds the entry: removes it and returns the next entry
    // (or the end); otherwise the end and nothing changes.
    Iterator erase(Entry* entry)
    {
        Hook* hook = entry;
        if (hook->owner != this) return {this, nullptr};
        Entry* following = next(entry);
        hook->leave();
        return {this, following};
    }
    // The same, answering whether an entry follows.
    bool eraseHasNext(Entry* entry) { return erase(entry).entry != nullptr; }

    // Removes the least entry through its removal routine until the set is
    // empty.
    void clear()
    {
        while (count_ != 0 && !header_.lesser->isNil) {
            Hook* hook = hookOf(header_.lesser);
            if (hook->owner != this || hook->unlink == nullptr) break;
            hook->unlink(this, hook);
        }
        rbtree::resetHeader(&header_);
        count_ = 0;
    }

    // The least entry whose key is not less than `key`, or null.
    Entry* lowerBound(const uint32_t* key) const
    {
        const SetNode* result = &header_;
        for (SetNode* n = header_.parent; !n->isNil;) {
            if (Order::compare(keyOf(n), key) < 0) {
                n = n->greater;
            } else {
                result = n;
                n = n->lesser;
            }
        }
        return entryOf(result);
    }
    // The entry with exactly that key (the first inserted among equals).
    Entry* find(const uint32_t* key) const
    {
        Entry* e = lowerBound(key);
        if (e == nullptr || Order::compare(key, static_cast<const Hook*>(e)->key) != 0) return nullptr;
        return e;
    }

    Entry* least() const { return entryOf(header_.lesser); }
    Entry* greatest() const { return entryOf(header_.greater); }
    static Entry* next(Entry* e) { return entryOf(rbtree::next(&static_cast<Hook*>(e)->node)); }
    static Entry* previous(Entry* e) { return entryOf(rbtree::previous(&static_cast<Hook*>(e)->node)); }
    Iterator begin() { return {this, least()}; }
    Iterator end() { return {this, nullptr}; }

    // Tree shape, key order and count (a test aid).
    bool checkInvariants() const
    {
        uint32_t n = 0;
        if (!rbtree::checkShape(&header_, n) || n != count_) return false;
        for (const SetNode* a = header_.lesser; !a->isNil;) {
            const SetNode* b = rbtree::next(const_cast<SetNode*>(a));
            if (!b->isNil && Order::compare(keyOf(a), keyOf(b)) > 0) return false;
            if (hookOf(const_cast<SetNode*>(a))->owner != this) return false;
            a = b;
        }
        return true;
    }

private:
    static Hook* hookOf(SetNode* n) { return reinterpret_cast<Hook*>(n); }
    static const uint32_t* keyOf(const SetNode* n) { return reinterpret_cast<const Hook*>(n)->key; }
    static Entry* entryOf(const SetNode* n)
    {
        if (n->isNil) return nullptr;
        return static_cast<Entry*>(reinterpret_cast<Hook*>(const_cast<SetNode*>(n)));
    }

    SetNode header_;
    uint32_t count_ = 0;
};

}  // namespace lib
