#include "lib/message/MessageMap.h"

namespace lib {

MessageEntry* MessageRegistry::add(MessageEntry* entry)
{
    if (entry->key[3] != 0) return full_.insert(entry).entry;
    return partial_.insert(entry).entry;
}

MessageEntry* MessageRegistry::addWithKey(MessageEntry* entry, const uint32_t* key)
{
    entry->leave();
    for (int i = 0; i < 4; ++i) entry->key[i] = key[i];
    return add(entry);
}

void MessageRegistry::remove(MessageEntry* entry)
{
    if (entry->key[3] != 0) {
        full_.erase(entry);
    } else {
        partial_.erase(entry);
    }
}

MessageEntry* MessageRegistry::find(const uint32_t* key) const
{
    if (MessageEntry* e = full_.find(key)) return e;
    return partial_.find(key);
}

bool MessageRegistry::contains(const uint32_t* key) const
{
    return partial_.find(key) != nullptr || full_.find(key) != nullptr;
}

void MessageRegistry::clear()
{
    full_.clear();
    partial_.clear();
}

bool MessageRegistry::holds(const MessageEntry* entry) const
{
    return entry->owner == &full_ || entry->owner == &partial_;
}

MessageMapBase::MessageMapBase() { entries_.map = this; }

MessageMapBase::~MessageMapBase()
{
    while (MessageEntry* e = entries_.least()) removeEntry(e);
}

int MessageMapBase::unlinkEntry(void* owner, SetHook<4>* hook)
{
    auto* set = static_cast<EntrySet*>(static_cast<FourWordSet*>(owner));
    set->map->removeEntry(static_cast<MessageEntry*>(hook));
    return 0;
}

void MessageMapBase::addEntry(MessageEntry* entry)
{
    entries_.insert(entry);
    entry->unlink = &MessageMapBase::unlinkEntry;
}

void MessageMapBase::removeEntry(MessageEntry* entry)
{
    if (entry->owner != static_cast<FourWordSet*>(&entries_)) return;
    FourWordSet::remove(static_cast<FourWordSet*>(&entries_), entry);
}

MessageMap::~MessageMap()
{
    while (MessageEntry* e = entries_.least()) MessageMap::removeEntry(e);
    dispatch_.clear();
    dispatch_.leave();
    registry_.clear();
    registry_.partial_.leave();
    registry_.full_.leave();
}

void MessageMap::removeEntry(MessageEntry* entry)
{
    if (entry->owner != static_cast<FourWordSet*>(&entries_)) return;
    MessageEntry* before = FourWordSet::previous(entry);
    for (MessageCursor* c = cursors_; c != nullptr; c = c->next) {
        if (c->node != entry) continue;
        bool sameKey = before != nullptr;
        for (int i = 0; sameKey && i < 4; ++i) sameKey = before->key[i] == c->key[i];
        c->node = sameKey ? before : nullptr;
    }
    MessageMapBase::removeEntry(entry);
}

void MessageMap::addCursor(MessageCursor* cursor)
{
    removeCursor(cursor);
    cursor->next = cursors_;
    cursors_ = cursor;
}

void MessageMap::removeCursor(MessageCursor* cursor)
{
    for (MessageCursor** link = &cursors_; *link != nullptr; link = &(*link)->next) {
        if (*link == cursor) {
            *link = cursor->next;
            cursor->next = nullptr;
            return;
        }
    }
}

void MessageMap::place(MessageCursor* cursor, MessageEntry* entry)
{
    cursor->node = entry;
    for (int i = 0; i < 4; ++i) cursor->key[i] = entry != nullptr ? entry->key[i] : 0;
}

void MessageMap::addHandler(MessageHandler* entry, const uint32_t* key)
{
    dispatch_.insertWithKey(entry, key);
}

uint32_t MessageMap::dispatch(const uint32_t* key, uint32_t a, uint32_t b, uint32_t c)
{
    MessageHandler* h = dispatch_.lowerBound(key);
    if (h == nullptr || TwoWordOrder::compare(h->key, key) != 0) return 0;
    return h->handle(key, a, b, c);
}

MessageMap& MessageMap::instance()
{
    static MessageMap map;
    return map;
}

}  // namespace lib
