#include "lib/xml/XmlBinary.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "lib/xml/XmlConvert.h"
#include "system/mem/Heap.h"

namespace {

inline uint32_t be16(const uint8_t* p)
{
    return (uint32_t(p[0]) << 8) | p[1];
}

inline uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

enum NodeField { kChildCount = 0, kFirstChild = 1, kAttributeCount = 2, kDataIndex = 3 };

// The checks of attach, over an image whose tables are known to lie inside
// its size. `lastZero` is the offset of the pool's last zero byte: a string
// at offset o is terminated inside the pool exactly when o <= lastZero.
bool offsetsValid(const uint8_t* data, uint32_t count, bool longForm, const char* pool, uint32_t poolSize)
{
    const void* zero = poolSize != 0 ? memrchr(pool, 0, poolSize) : nullptr;
    const int64_t lastZero = zero != nullptr ? static_cast<const char*>(zero) - pool : -1;
    // Every offset must be at most lastZero: check the largest of them, a
    // loop without branches.
    if (count == 0) return true;
    uint32_t largest = 0;
    if (longForm) {
        for (uint32_t d = 0; d < count; ++d) {
            const uint8_t* e = data + size_t(d) * cXmlBinary::kLongEntrySize;
            const uint32_t name = be32(e);
            const uint32_t v = be32(e + 4);
            const uint32_t value = (v & 0x80000000u) == 0 ? v : 0;
            largest = std::max(largest, std::max(name, value));
        }
    } else {
        for (uint32_t d = 0; d < count; ++d) {
            const uint8_t* e = data + size_t(d) * cXmlBinary::kShortEntrySize;
            const uint32_t name = be16(e);
            const uint32_t v = be16(e + 2);
            const uint32_t value = v != 0xFFFF ? v : 0;
            largest = std::max(largest, std::max(name, value));
        }
    }
    return int64_t(largest) <= lastZero;
}

bool nodesValid(const uint8_t* nodes, uint32_t nodeCount, uint32_t dataCount)
{
    if (nodeCount == 0) return true;
    for (uint32_t n = 0; n < nodeCount; ++n) {
        const uint8_t* r = nodes + size_t(n) * cXmlBinary::kNodeSize;
        const uint32_t childCount = be16(r);
        const uint32_t first = be16(r + 2);
        const uint32_t attributes = be16(r + 4);
        const uint32_t dataIndex = be16(r + 6);
        if (dataIndex + 1 + attributes > dataCount) return false;
        if (childCount != 0 && (first == 0 || first + childCount > nodeCount)) return false;
    }
    // The nodes must form one tree under node 0: a walk from the root meets
    // every node exactly once. That rules out shared children and cycles, so
    // no walk over the tree can loop. One bit per node marks the visited
    // ones; the walk's queue holds each node once.
    uint64_t visited[65536 / 64];
    std::memset(visited, 0, (nodeCount + 63) / 64 * sizeof(uint64_t));
    uint16_t local[2048];
    std::unique_ptr<uint16_t[]> heap;
    uint16_t* queue = local;
    if (nodeCount > std::size(local)) {
        heap.reset(new (std::nothrow) uint16_t[nodeCount]);
        if (!heap) return false;
        queue = heap.get();
    }
    uint32_t head = 0;
    uint32_t tail = 0;
    queue[tail++] = 0;
    visited[0] = 1;
    while (head < tail) {
        const uint8_t* r = nodes + size_t(queue[head++]) * cXmlBinary::kNodeSize;
        const uint32_t childCount = be16(r);
        const uint32_t first = be16(r + 2);
        for (uint32_t c = first; c < first + childCount; ++c) {
            const uint64_t bit = uint64_t(1) << (c & 63);
            if (visited[c >> 6] & bit) return false;
            visited[c >> 6] |= bit;
            queue[tail++] = uint16_t(c);
        }
    }
    return tail == nodeCount;
}

}  // namespace

cXmlBinary::~cXmlBinary()
{
    detach();
}

int cXmlBinary::attach(const void* image, uint32_t size, Hw::cHeap* heap)
{
    detach();
    if (image == nullptr || size < kHeaderSize) return 0;
    const auto* bytes = static_cast<const uint8_t*>(image);
    const uint32_t nodeCount = be16(bytes + 8);
    const uint32_t dataCount = be16(bytes + 10);
    const uint32_t poolSize = be32(bytes + 12);
    const bool longForm = poolSize >= kLongFormPoolSize;
    const uint64_t entrySize = longForm ? kLongEntrySize : kShortEntrySize;
    const uint64_t dataOffset = kHeaderSize + uint64_t(nodeCount) * kNodeSize;
    const uint64_t poolOffset = dataOffset + uint64_t(dataCount) * entrySize;
    if (poolOffset + poolSize > size) return 0;
    const char* pool = reinterpret_cast<const char*>(bytes + poolOffset);
    if (!offsetsValid(bytes + dataOffset, dataCount, longForm, pool, poolSize)) return 0;
    if (!nodesValid(bytes + kHeaderSize, nodeCount, dataCount)) return 0;

    image_ = bytes;
    nodes_ = bytes + kHeaderSize;
    data_ = bytes + dataOffset;
    pool_ = pool;
    nodeCount_ = nodeCount;
    dataCount_ = dataCount;
    poolSize_ = poolSize;
    flags_ = longForm ? kFlagLongEntries : 0;

    if (heap != nullptr && nodeCount != 0) {
        parents_ = static_cast<int32_t*>(heap->allocate(size_t(nodeCount) * sizeof(int32_t), 32));
        if (parents_ != nullptr) {
            heap_ = heap;
            // Each node is listed by exactly one parent (checked above), so
            // one pass over the child ranges fills the table.
            for (uint32_t n = 0; n < nodeCount; ++n) parents_[n] = -1;
            for (uint32_t n = 0; n < nodeCount; ++n) {
                const uint32_t count = nodeField(int32_t(n), kChildCount);
                const uint32_t first = nodeField(int32_t(n), kFirstChild);
                for (uint32_t c = 0; c < count; ++c) parents_[first + c] = int32_t(n);
            }
        }
    }
    return 1;
}

void cXmlBinary::detach()
{
    if (heap_ != nullptr && parents_ != nullptr) Hw::deallocate(parents_);
    heap_ = nullptr;
    parents_ = nullptr;
    image_ = nullptr;
    nodeCount_ = 0;
    dataCount_ = 0;
    poolSize_ = 0;
}

uint32_t cXmlBinary::nodeField(int32_t node, int field) const
{
    return be16(nodeRecord(node) + field * 2);
}

const char* cXmlBinary::entryName(int32_t data) const
{
    if (flags_ & kFlagLongEntries) return pool_ + be32(data_ + size_t(data) * kLongEntrySize);
    return pool_ + be16(data_ + size_t(data) * kShortEntrySize);
}

const char* cXmlBinary::entryValue(int32_t data) const
{
    if (flags_ & kFlagLongEntries) {
        const uint32_t v = be32(data_ + size_t(data) * kLongEntrySize + 4);
        return (v & 0x80000000u) ? "" : pool_ + v;
    }
    const uint32_t v = be16(data_ + size_t(data) * kShortEntrySize + 2);
    return v == 0xFFFF ? "" : pool_ + v;
}

int32_t cXmlBinary::getParent(int32_t node) const
{
    if (parents_ == nullptr || !validNode(node)) return -1;
    return parents_[node];
}

int32_t cXmlBinary::getChildCount(int32_t node) const
{
    if (!validNode(node)) return 0;
    return int32_t(nodeField(node, kChildCount));
}

int32_t cXmlBinary::getChild(int32_t node, int32_t i) const
{
    if (!validNode(node) || i < 0 || uint32_t(i) >= nodeField(node, kChildCount)) return -1;
    return int32_t(nodeField(node, kFirstChild)) + i;
}

int32_t cXmlBinary::findChild(int32_t node, const char* name) const
{
    if (!validNode(node) || name == nullptr) return -1;
    const uint32_t count = nodeField(node, kChildCount);
    const int32_t first = int32_t(nodeField(node, kFirstChild));
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t child = first + int32_t(i);
        if (std::strcmp(entryName(int32_t(nodeField(child, kDataIndex))), name) == 0) return child;
    }
    return -1;
}

int32_t cXmlBinary::findChildren(int32_t node, const char* name, int32_t* out, uint32_t capacity) const
{
    if (!validNode(node) || name == nullptr) return 0;
    const uint32_t count = nodeField(node, kChildCount);
    const int32_t first = int32_t(nodeField(node, kFirstChild));
    uint32_t found = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t child = first + int32_t(i);
        if (std::strcmp(entryName(int32_t(nodeField(child, kDataIndex))), name) != 0) continue;
        if (out != nullptr && found < capacity) out[found] = child;
        ++found;
    }
    return int32_t(found);
}

int32_t cXmlBinary::getAttributeCount(int32_t node) const
{
    if (!validNode(node)) return 0;
    return int32_t(nodeField(node, kAttributeCount));
}

int32_t cXmlBinary::findAttribute(int32_t node, const char* name) const
{
    if (!validNode(node) || name == nullptr) return -1;
    const uint32_t count = nodeField(node, kAttributeCount);
    const int32_t first = int32_t(nodeField(node, kDataIndex)) + 1;
    for (uint32_t i = 0; i < count; ++i)
        if (lib::xmlconv::equalsIgnoreCase(entryName(first + int32_t(i)), name)) return first + int32_t(i);
    return -1;
}

int32_t cXmlBinary::getAttribute(int32_t node, int32_t i) const
{
    if (!validNode(node) || i < 0 || uint32_t(i) >= nodeField(node, kAttributeCount)) return -1;
    return int32_t(nodeField(node, kDataIndex)) + 1 + i;
}

const char* cXmlBinary::getNodeValueText(int32_t node) const
{
    if (!validNode(node)) return nullptr;
    return entryValue(int32_t(nodeField(node, kDataIndex)));
}

const char* cXmlBinary::getValueText(int32_t data) const
{
    if (!validData(data)) return nullptr;
    return entryValue(data);
}

const char* cXmlBinary::getNodeNameText(int32_t node) const
{
    if (!validNode(node)) return nullptr;
    return entryName(int32_t(nodeField(node, kDataIndex)));
}

const char* cXmlBinary::getNameText(int32_t data) const
{
    if (!validData(data)) return nullptr;
    return entryName(data);
}
