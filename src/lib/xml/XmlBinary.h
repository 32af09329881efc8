#pragma once
// cXmlBinary: the reader of ".bxm" binary XML images, in place. The image
// (all numbers big-endian):
//
//   0   "XML\0", u16 0, u16 0
//   8   u16 node count N, u16 data-entry count D, u32 string-pool size P
//   16  N node records: u16 child count, u16 first child, u16 attribute count,
//       u16 data index (the node's own name and value; attribute i is entry
//       data index + 1 + i)
//       D data entries: u16 name offset, u16 value offset (0xFFFF: no value),
//       or, when P >= 65535, u32 name offset, u32 value offset (top bit set:
//       no value)
//       P bytes of NUL-terminated strings
//
// attach checks the whole image against its byte size before it is used, so
// every query afterwards stays inside the image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/xml/Xml.h"

namespace Hw {
class cHeap;
}

class cXmlBinary final : public cXml {
public:
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kNodeSize = 8;
    static constexpr uint32_t kShortEntrySize = 4;
    static constexpr uint32_t kLongEntrySize = 8;
    // Pools of this size and larger use the long entry form.
    static constexpr uint32_t kLongFormPoolSize = 65535;

    // The image's big-endian fields.
    static uint32_t be16(const uint8_t* p)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return __builtin_bswap16(v);
    }
    static uint32_t be32(const uint8_t* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return __builtin_bswap32(v);
    }

    cXmlBinary() = default;
    ~cXmlBinary() override;
    cXmlBinary(const cXmlBinary&) = delete;
    cXmlBinary& operator=(const cXmlBinary&) = delete;

    // Attaches an image of `size` bytes: 1 when it is well formed, 0 for a
    // null image or one that fails the checks (header, tables and pool inside
    // `size`; names and values terminated inside the pool; data indices and
    // child ranges inside their tables; the nodes one tree under node 0, each
    // met once by a walk from it). A refused image leaves the reader not
    // loaded. With a heap, a table of every node's parent is built
    // (getParent answers -1 without one, and also when the heap cannot
    // supply it). An earlier attachment is detached first. The image must
    // outlive the attachment.
    int attach(const void* image, uint32_t size, Hw::cHeap* heap = nullptr);
    // Frees the parent table and forgets the image.
    void detach();

    int32_t getRoot() const override { return 0; }
    bool isLoaded() const override { return image_ != nullptr; }
    int32_t getParent(int32_t node) const override;
    int32_t getChildCount(int32_t node) const override
    {
        return validNode(node) ? int32_t(nodeField(node, kChildCount)) : 0;
    }
    int32_t getChild(int32_t node, int32_t i) const override
    {
        if (!validNode(node) || i < 0 || uint32_t(i) >= nodeField(node, kChildCount)) return -1;
        return int32_t(nodeField(node, kFirstChild)) + i;
    }
    int32_t findChild(int32_t node, const char* name) const override;
    int32_t findChildren(int32_t node, const char* name, int32_t* out, uint32_t capacity) const override;
    int32_t getAttributeCount(int32_t node) const override
    {
        return validNode(node) ? int32_t(nodeField(node, kAttributeCount)) : 0;
    }
    int32_t findAttribute(int32_t node, const char* name) const override;
    int32_t getAttribute(int32_t node, int32_t i) const override
    {
        if (!validNode(node) || i < 0 || uint32_t(i) >= nodeField(node, kAttributeCount)) return -1;
        return int32_t(nodeField(node, kDataIndex)) + 1 + i;
    }
    const char* getNodeValueText(int32_t node) const override
    {
        return validNode(node) ? entryValue(int32_t(nodeField(node, kDataIndex))) : nullptr;
    }
    const char* getValueText(int32_t data) const override
    {
        return validData(data) ? entryValue(data) : nullptr;
    }
    const char* getNodeNameText(int32_t node) const override
    {
        return validNode(node) ? entryName(int32_t(nodeField(node, kDataIndex))) : nullptr;
    }
    const char* getNameText(int32_t data) const override
    {
        return validData(data) ? entryName(data) : nullptr;
    }

    // The node's value text (null for an index that names nothing), and the
    // node's value read as two floats.
    const char* nodeValueText(int32_t node) const { return getNodeValueText(node); }
    void getNodeValueVec2b(int32_t node, float* out2) const { getNodeValueVec2(node, out2); }

    // Counts of the attached image.
    uint32_t nodeCount() const { return nodeCount_; }
    uint32_t dataCount() const { return dataCount_; }
    uint32_t poolSize() const { return poolSize_; }
    bool usesLongEntries() const { return (flags_ & kFlagLongEntries) != 0; }

private:
    static constexpr uint32_t kFlagLongEntries = 1;

    bool validNode(int32_t node) const { return image_ != nullptr && node >= 0 && uint32_t(node) < nodeCount_; }
    bool validData(int32_t data) const { return image_ != nullptr && data >= 0 && uint32_t(data) < dataCount_; }
    const uint8_t* nodeRecord(int32_t node) const { return nodes_ + size_t(node) * kNodeSize; }
    enum NodeField { kChildCount = 0, kFirstChild = 1, kAttributeCount = 2, kDataIndex = 3 };

    uint32_t nodeField(int32_t node, int field) const { return be16(nodeRecord(node) + field * 2); }
    uint32_t entryNameOffset(int32_t data) const
    {
        if (flags_ & kFlagLongEntries) return be32(data_ + size_t(data) * kLongEntrySize);
        return be16(data_ + size_t(data) * kShortEntrySize);
    }
    const char* entryName(int32_t data) const { return pool_ + entryNameOffset(data); }
    const char* entryValue(int32_t data) const
    {
        if (flags_ & kFlagLongEntries) {
            const uint32_t v = be32(data_ + size_t(data) * kLongEntrySize + 4);
            return (v & 0x80000000u) ? "" : pool_ + v;
        }
        const uint32_t v = be16(data_ + size_t(data) * kShortEntrySize + 2);
        return v == 0xFFFF ? "" : pool_ + v;
    }

    Hw::cHeap* heap_ = nullptr;
    int32_t* parents_ = nullptr;
    const uint8_t* image_ = nullptr;
    const uint8_t* nodes_ = nullptr;
    const uint8_t* data_ = nullptr;
    const char* pool_ = nullptr;
    uint32_t flags_ = 0;
    uint32_t nodeCount_ = 0;
    uint32_t dataCount_ = 0;
    uint32_t poolSize_ = 0;
};
