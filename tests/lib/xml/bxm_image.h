#pragma once
// Raw ".bxm" images for reader tests, laid out by hand (independent of the
// writer) so that every field can be set, including wrong ones.
#include <cstdint>
#include <string>
#include <vector>

#include "system/mem/HeapVariable.h"

namespace bxmtest {

struct RawNode {
    uint32_t childCount = 0;
    uint32_t firstChild = 0;
    uint32_t attributeCount = 0;
    uint32_t dataIndex = 0;
};

constexpr uint32_t kNoValue = 0xFFFFFFFFu;

struct RawEntry {
    uint32_t name = 0;
    uint32_t value = kNoValue;  // written as 0xFFFF in the short form
};

// A string pool: add() returns the offset of the text.
struct Pool {
    std::string bytes;
    uint32_t add(const std::string& text)
    {
        const uint32_t at = uint32_t(bytes.size());
        bytes += text;
        bytes.push_back('\0');
        return at;
    }
    // Pads the pool with zero bytes to exactly `size` bytes.
    void padTo(size_t size) { bytes.resize(size, '\0'); }
};

inline void put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

inline void put32(std::vector<uint8_t>& v, uint32_t x)
{
    put16(v, x >> 16);
    put16(v, x & 0xFFFF);
}

// The entry form follows the pool size, as the format says.
inline std::vector<uint8_t> buildImage(const std::vector<RawNode>& nodes, const std::vector<RawEntry>& entries,
                                       const Pool& pool)
{
    std::vector<uint8_t> v = {'X', 'M', 'L', 0, 0, 0, 0, 0};
    put16(v, uint32_t(nodes.size()));
    put16(v, uint32_t(entries.size()));
    put32(v, uint32_t(pool.bytes.size()));
    for (const RawNode& n : nodes) {
        put16(v, n.childCount);
        put16(v, n.firstChild);
        put16(v, n.attributeCount);
        put16(v, n.dataIndex);
    }
    const bool longForm = pool.bytes.size() >= 65535;
    for (const RawEntry& e : entries) {
        if (longForm) {
            put32(v, e.name);
            put32(v, e.value);
        } else {
            put16(v, e.name);
            put16(v, e.value == kNoValue ? 0xFFFF : e.value);
        }
    }
    v.insert(v.end(), pool.bytes.begin(), pool.bytes.end());
    return v;
}

// A variable heap for the calls that take one, on the global heap (created
// here when the test program has none). Lives until the program ends.
inline Hw::cHeap* testHeap()
{
    static Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();  // outlives the child below
    static Hw::cHeapVariable heap;
    if (!heap.isCreated()) {
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE");
        heap.create(std::size_t(64) << 20, &global, "XML TEST");
    }
    return &heap;
}

}  // namespace bxmtest
