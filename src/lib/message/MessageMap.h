#pragma once
// Message maps over intrusive ordered sets: a map keeps a set of its own
// entries with cursors that stay valid while entries are removed, a registry
// keyed by four words (a full and a partial set), and a dispatch table keyed
// by two words that calls the handler entry registered for a key. Nothing
// allocates and nothing locks.
#include <cstdint>

#include "lib/message/HookSet.h"

namespace lib {

// An entry of the registry or of a map's entry set.
class MessageEntry : public SetHook<4> {
public:
    virtual ~MessageEntry() = default;
};

// An entry of the dispatch table: its first operation handles the message.
class MessageHandler : public SetHook<2> {
public:
    virtual uint32_t handle(const uint32_t* key, uint32_t a, uint32_t b, uint32_t c) = 0;
    virtual ~MessageHandler() = default;
};

using FourWordSet = HookSet<FourWordOrder, MessageEntry>;
using ThreeWordSet = HookSet<ThreeWordOrder, MessageEntry>;
using TwoWordSet = HookSet<TwoWordOrder, MessageHandler>;

// Entries keyed by four words: word 3 non-zero in the full set, word 3 zero
// in the partial set (ordered by the first three words).
class MessageRegistry {
public:
    // Returns the entry.
    MessageEntry* add(MessageEntry* entry);
    MessageEntry* addWithKey(MessageEntry* entry, const uint32_t* key);
    void remove(MessageEntry* entry);
    // The full set's exact match, else the partial set's match on the first
    // three words, else null.
    MessageEntry* find(const uint32_t* key) const;
    bool contains(const uint32_t* key) const;
    void clear();
    bool holds(const MessageEntry* entry) const;

    FourWordSet& full() { return full_; }
    ThreeWordSet& partial() { return partial_; }

private:
    friend class MessageMap;
    FourWordSet full_;
    ThreeWordSet partial_;
};

// A position in a map's entry set, with the key it stood on: when its entry
// is removed it moves to the previous entry with the same key, or to null.
struct MessageCursor {
    MessageEntry* node = nullptr;
    uint32_t key[4] = {};
    MessageCursor* next = nullptr;
};

class MessageMapBase {
public:
    MessageMapBase();
    MessageMapBase(const MessageMapBase&) = delete;
    MessageMapBase& operator=(const MessageMapBase&) = delete;
    virtual ~MessageMapBase();
    // Unlinks the entry from the entry set (nothing when the set does not
    // hold it) and leaves it detached.
    virtual void removeEntry(MessageEntry* entry);

    // Adds an entry to the map's own set, ordered by its four-word key.
    // Taking it out of the set by any route (erase, inserting it elsewhere,
    // its destruction) goes through removeEntry.
    void addEntry(MessageEntry* entry);
    FourWordSet& entries() { return entries_; }

protected:
    static int unlinkEntry(void* owner, SetHook<4>* hook);

    struct EntrySet : FourWordSet {
        MessageMapBase* map = nullptr;
    };
    EntrySet entries_;
};

class MessageMap : public MessageMapBase {
public:
    MessageMap() = default;
    ~MessageMap() override;
    // Moves the cursors that stand on the entry, then removes it.
    void removeEntry(MessageEntry* entry) override;

    void addCursor(MessageCursor* cursor);
    void removeCursor(MessageCursor* cursor);
    // Sets the cursor on the entry and records the entry's key.
    static void place(MessageCursor* cursor, MessageEntry* entry);

    // Copies the key into the entry's hook and adds it to the dispatch table.
    void addHandler(MessageHandler* entry, const uint32_t* key);
    // Calls the handler registered for the key with (key, a, b, c) and
    // returns its answer; 0 when no handler has the key.
    uint32_t dispatch(const uint32_t* key, uint32_t a, uint32_t b, uint32_t c);

    MessageRegistry* registry() { return &registry_; }
    TwoWordSet* dispatchTable() { return &dispatch_; }

    // The program's map, constructed on first use and destroyed at exit.
    static MessageMap& instance();

private:
    MessageCursor* cursors_ = nullptr;
    MessageRegistry registry_;
    TwoWordSet dispatch_;
};

}  // namespace lib
