#include "system/util/ByteKeyTable10.h"

ByteKeyTable10::Entry* ByteKeyTable10::pushBack(const Entry& entry)
{
    if (!hasRoom()) return nullptr;
    entries_[count_] = entry;
    return &entries_[count_++];
}

ByteKeyTable10::Entry* ByteKeyTable10::insertKey(uint8_t key)
{
    if (!hasRoom()) return nullptr;
    entries_[count_].key = key;
    return &entries_[count_++];
}

ByteKeyTable10::Entry* ByteKeyTable10::erase(Entry* position)
{
    if (position < begin() || position >= end()) return position;  // not an entry in use
    for (Entry* p = position; p + 1 < end(); ++p) *p = *(p + 1);
    --count_;
    return position;
}

ByteKeyTable10::Entry* ByteKeyTable10::eraseKey(uint8_t key)
{
    Entry* out = begin();
    for (Entry* p = begin(); p != end(); ++p)
        if (p->key != key) *out++ = *p;
    count_ = static_cast<int32_t>(out - entries_);
    return end();
}

ByteKeyTable10::Entry* ByteKeyTable10::find(uint8_t key)
{
    return findFrom(begin(), key);
}

ByteKeyTable10::Entry* ByteKeyTable10::findFrom(Entry* position, uint8_t key)
{
    for (Entry* p = position; p < end(); ++p)
        if (p->key == key) return p;
    return end();
}

ByteKeyTable10::Entry* ByteKeyTable10::findOrInsert(uint8_t key)
{
    Entry* p = find(key);
    if (p != end()) return p;
    return insertKey(key);
}

int32_t ByteKeyTable10::setValues(uint8_t key, uint32_t first, uint32_t second)
{
    Entry* p = findOrInsert(key);
    if (!p) return 0;
    p->first = first;
    p->second = second;
    return 1;
}
