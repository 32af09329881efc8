#include "lib/xml/XmlBinary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "lib/xml/XmlConvert.h"
#include "system/mem/Heap.h"

namespace {

// ASCII letters of the eight bytes folded to lower case, every other byte
// left as it is: a byte gets bit 0x20 when it lies in 'A'..'Z'. No sum
// carries into the next byte.
inline uint64_t foldAscii8(uint64_t x)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t low = x & (0x7F * kOnes);
    const uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
    const uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;
    const uint64_t upper = atLeastA & ~aboveZ & ~x & (0x80 * kOnes);
    return x | (upper >> 2);
}

static_assert(std::endian::native == std::endian::little, "name words are read little-endian");

// A name looked up among pooled names. Names of up to seven characters are
// compared as one masked 8-byte word (terminator included) wherever eight
// bytes remain in the pool; longer ones by memcmp of their length and
// terminator when that stays inside the pool, otherwise byte by byte. Every
// form answers what strcmp (or, folding case, equalsIgnoreCase) would.
struct NameQuery {
    const char* text;
    size_t size;  // length with the terminator
    uint64_t word = 0;
    uint64_t mask = 0;
    bool foldCase;

    NameQuery(const char* name, bool fold) : text(name), size(0), foldCase(fold)
    {
        // Gathers the first bytes into the word while it measures the name.
        for (size_t i = 0; i < 8; ++i) {
            const uint64_t c = static_cast<unsigned char>(name[i]);
            word |= c << (i * 8);
            if (c == 0) {
                size = i + 1;
                mask = size == 8 ? ~uint64_t(0) : (uint64_t(1) << (size * 8)) - 1;
                if (foldCase) word = foldAscii8(word);
                return;
            }
        }
        size = 8 + std::strlen(name + 8) + 1;
    }

    // `offset` is a name offset attach checked: its string ends inside the
    // pool.
    bool matches(const char* pool, uint32_t poolSize, uint32_t offset) const
    {
        const char* s = pool + offset;
        const uint32_t room = poolSize - offset;
        if (size <= 8 && room >= 8) {
            uint64_t w;
            std::memcpy(&w, s, 8);
            if (foldCase) w = foldAscii8(w);
            return (w & mask) == word;
        }
        if (foldCase) return lib::xmlconv::equalsIgnoreCase(s, text);
        if (room >= size) return std::memcmp(s, text, size) == 0;
        return std::strcmp(s, text) == 0;
    }
};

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
            const uint32_t name = cXmlBinary::be32(e);
            const uint32_t v = cXmlBinary::be32(e + 4);
            const uint32_t value = (v & 0x80000000u) == 0 ? v : 0;
            largest = std::max(largest, std::max(name, value));
        }
    } else {
        for (uint32_t d = 0; d < count; ++d) {
            const uint8_t* e = data + size_t(d) * cXmlBinary::kShortEntrySize;
            const uint32_t name = cXmlBinary::be16(e);
            const uint32_t v = cXmlBinary::be16(e + 2);
            const uint32_t value = v != 0xFFFF ? v : 0;
            largest = std::max(largest, std::max(name, value));
        }
    }
    return int64_t(largest) <= lastZero;
}

// Marks nodes [begin, end) as met; false when one of them was met before.
bool markOnce(uint64_t* visited, uint32_t begin, uint32_t end)
{
    const uint32_t last = end - 1;
    for (uint32_t w = begin >> 6; w <= last >> 6; ++w) {
        const uint32_t lo = w == begin >> 6 ? begin & 63 : 0;
        const uint32_t hi = w == last >> 6 ? last & 63 : 63;
        const uint64_t bits = (~uint64_t(0) >> (63 - hi)) & (~uint64_t(0) << lo);
        if (visited[w] & bits) return false;
        visited[w] |= bits;
    }
    return true;
}

bool nodesValid(const uint8_t* nodes, uint32_t nodeCount, uint32_t dataCount)
{
    if (nodeCount == 0) return true;
    // The nodes must form one tree under node 0: a walk from the root meets
    // every node exactly once. That rules out shared children and cycles, so
    // no walk over the tree can loop. The walk goes by child ranges (one bit
    // per node marks the met ones, a whole range at a time) and checks each
    // record as it meets it; a record it never meets fails the count.
    uint64_t visited[65536 / 64];
    std::memset(visited, 0, (nodeCount + 63) / 64 * sizeof(uint64_t));
    struct Range {
        uint16_t first;
        uint16_t count;
    };
    Range local[1024];
    std::unique_ptr<Range[]> heap;
    Range* queue = local;
    if (nodeCount > std::size(local)) {
        heap.reset(new (std::nothrow) Range[nodeCount]);
        if (!heap) return false;
        queue = heap.get();
    }
    uint32_t head = 0;
    uint32_t tail = 0;
    uint32_t met = 1;
    queue[tail++] = {0, 1};
    visited[0] = 1;
    while (head < tail) {
        const Range range = queue[head++];
        for (uint32_t n = range.first; n < uint32_t(range.first) + range.count; ++n) {
            const uint8_t* r = nodes + size_t(n) * cXmlBinary::kNodeSize;
            const uint32_t childCount = cXmlBinary::be16(r);
            const uint32_t first = cXmlBinary::be16(r + 2);
            const uint32_t attributes = cXmlBinary::be16(r + 4);
            const uint32_t dataIndex = cXmlBinary::be16(r + 6);
            if (dataIndex + 1 + attributes > dataCount) return false;
            if (childCount == 0) continue;
            if (first == 0 || first + childCount > nodeCount) return false;
            if (!markOnce(visited, first, first + childCount)) return false;
            queue[tail++] = {uint16_t(first), uint16_t(childCount)};
            met += childCount;
        }
    }
    return met == nodeCount;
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
    const uint32_t nodeCount = cXmlBinary::be16(bytes + 8);
    const uint32_t dataCount = cXmlBinary::be16(bytes + 10);
    const uint32_t poolSize = cXmlBinary::be32(bytes + 12);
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

int32_t cXmlBinary::getParent(int32_t node) const
{
    if (parents_ == nullptr || !validNode(node)) return -1;
    return parents_[node];
}

int32_t cXmlBinary::findChild(int32_t node, const char* name) const
{
    if (!validNode(node) || name == nullptr) return -1;
    const NameQuery query(name, false);
    const uint32_t count = nodeField(node, kChildCount);
    const int32_t first = int32_t(nodeField(node, kFirstChild));
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t child = first + int32_t(i);
        if (query.matches(pool_, poolSize_, entryNameOffset(int32_t(nodeField(child, kDataIndex))))) return child;
    }
    return -1;
}

int32_t cXmlBinary::findChildren(int32_t node, const char* name, int32_t* out, uint32_t capacity) const
{
    if (!validNode(node) || name == nullptr) return 0;
    const NameQuery query(name, false);
    const uint32_t count = nodeField(node, kChildCount);
    const int32_t first = int32_t(nodeField(node, kFirstChild));
    uint32_t found = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t child = first + int32_t(i);
        if (!query.matches(pool_, poolSize_, entryNameOffset(int32_t(nodeField(child, kDataIndex))))) continue;
        if (out != nullptr && found < capacity) out[found] = child;
        ++found;
    }
    return int32_t(found);
}

int32_t cXmlBinary::findAttribute(int32_t node, const char* name) const
{
    if (!validNode(node) || name == nullptr) return -1;
    const uint32_t count = nodeField(node, kAttributeCount);
    const int32_t first = int32_t(nodeField(node, kDataIndex)) + 1;
    const NameQuery query(name, true);
    for (uint32_t i = 0; i < count; ++i)
        if (query.matches(pool_, poolSize_, entryNameOffset(first + int32_t(i)))) return first + int32_t(i);
    return -1;
}

