#pragma once
// A fixed table of entries shared by id: the first acquire of an id fills a
// free entry, later ones count it once more, and the last release frees
// it. Entry has the fields `objId` and `references`. Guarded by a lock.
#include <cstdint>
#include <mutex>

template <class Entry, uint32_t N>
class CountedIdTable {
public:
    // The entry of id, counted; fill(entry) sets up a new one. Null when
    // every entry is taken.
    template <class Fill>
    const Entry* acquire(uint32_t id, Fill fill)
    {
        std::lock_guard<std::mutex> guard(lock_);
        Entry* freeEntry = nullptr;
        for (Entry& e : entries_) {
            if (e.references != 0 && e.objId == id) {
                ++e.references;
                return &e;
            }
            if (e.references == 0 && freeEntry == nullptr) freeEntry = &e;
        }
        if (freeEntry == nullptr) return nullptr;
        *freeEntry = Entry{};
        freeEntry->objId = id;
        freeEntry->references = 1;
        fill(*freeEntry);
        return freeEntry;
    }
    // One reference of id less; nothing for an id without entry.
    void release(uint32_t id)
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (Entry& e : entries_)
            if (e.references != 0 && e.objId == id) {
                if (--e.references == 0) e = Entry{};
                return;
            }
    }
    const Entry* find(uint32_t id)
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const Entry& e : entries_)
            if (e.references != 0 && e.objId == id) return &e;
        return nullptr;
    }

private:
    std::mutex lock_;
    Entry entries_[N];
};
