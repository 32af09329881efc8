#pragma once
// A fixed table of up to ten entries keyed by a byte, held by value. Entries
// 0 .. size() - 1 are in use, in insertion order; positions are entry
// pointers and end() is the position after the last used entry.
#include <cstdint>
#include <utility>

class ByteKeyTable10 {
public:
    struct Entry {
        uint8_t key;
        uint32_t first;
        uint32_t second;

        // Takes both values from a pair.
        Entry& operator=(const std::pair<uint32_t, uint32_t>& values)
        {
            first = values.first;
            second = values.second;
            return *this;
        }
        Entry& operator=(const Entry&) = default;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    using Position = Entry*;

    static constexpr int32_t kCapacity = 10;

    ByteKeyTable10() = default;

    Entry* begin() { return entries_; }
    Entry* end() { return entries_ + count_; }
    const Entry* begin() const { return entries_; }
    const Entry* end() const { return entries_ + count_; }

    int32_t size() const { return count_; }
    static constexpr int32_t capacity() { return kCapacity; }
    bool hasRoom() const { return count_ < kCapacity; }
    Entry& at(int32_t i) { return entries_[i]; }
    const Entry& at(int32_t i) const { return entries_[i]; }
    void clear() { count_ = 0; }

    // Appends a copy; null when the table is full.
    Entry* pushBack(const Entry& entry);
    // Appends an entry with the key without searching (values left for the
    // caller); null when full.
    Entry* insertKey(uint8_t key);
    // Removes the entry, moving the later ones down; returns the position.
    Entry* erase(Entry* position);
    // Removes every entry with the key, keeping the order of the others;
    // returns the new end.
    Entry* eraseKey(uint8_t key);
    // The first entry with the key, or end().
    Entry* find(uint8_t key);
    Entry* findFrom(Entry* position, uint8_t key);
    // The entry with the key, appended when absent; null when absent and
    // the table is full.
    Entry* findOrInsert(uint8_t key);
    // findOrInsert, then stores both values: 1; 0 (nothing changed) when the
    // key is absent and the table is full.
    int32_t setValues(uint8_t key, uint32_t first, uint32_t second);

private:
    uint32_t reserved_ = 0;
    Entry entries_[kCapacity] = {};
    int32_t count_ = 0;
};
