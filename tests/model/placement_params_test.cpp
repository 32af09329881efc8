#include "model/PlacementParams.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A record with tags 1, 3, 32, 35, 64, 66, 68, 128, 160, 192, 194, 196:
// values 4-byte at 16, 2-byte at 24, bytes at 28, bits in bytes 31 and 32.
Bytes sample()
{
    Bytes r = {12, 1, 1, 1, 1, 3, 32, 35, 64, 66, 68, 128, 160, 192, 194, 196};
    auto u32 = [&r](uint32_t v) {
        for (int i = 0; i < 4; ++i) r.push_back(uint8_t(v >> (8 * i)));
    };
    u32(0x11223344);                     // tag 1
    u32(0xCAFEF00D);                     // tag 3
    r.insert(r.end(), {0x34, 0x12});     // tag 32
    r.insert(r.end(), {0x78, 0x56});     // tag 35
    r.insert(r.end(), {7, 9, 68});       // tags 64, 66, 68
    r.push_back(0b1010'10'1'0);          // 128 = 0xA, 160 = 2, 192 = 1, 194 = 0
    r.push_back(0b1000'0000);            // 196 = 1
    return r;
}

}  // namespace

TEST(PlacementParams, TagClasses)
{
    using namespace PlacementParams;
    const std::pair<uint8_t, TagClass> cases[] = {{0, kNone},   {1, kU32},     {31, kU32},  {32, kU16},
                                                  {63, kU16},   {64, kU8},     {127, kU8},  {128, kBits4},
                                                  {159, kBits4}, {160, kBits2}, {191, kBits2}, {192, kBit},
                                                  {255, kBit}};
    for (const auto& [tag, cls] : cases) EXPECT_EQ(tagClass(tag), cls) << int(tag);
}

TEST(PlacementParams, ReadersFollowTheCursors)
{
    const Bytes r = sample();
    EXPECT_EQ(PlacementParams::recordLength(r.data(), r.size()), r.size());
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    uint8_t u8 = 0;
    ASSERT_TRUE(PlacementParams::readU32(r.data(), r.size(), 1, &u32));
    EXPECT_EQ(u32, 0x11223344u);
    ASSERT_TRUE(PlacementParams::readPair3(r.data(), r.size(), &u32, &u16));
    EXPECT_EQ(u32, 0xCAFEF00Du);
    EXPECT_EQ(u16, 0x5678);
    ASSERT_TRUE(PlacementParams::readU16(r.data(), r.size(), 32, &u16));
    EXPECT_EQ(u16, 0x1234);
    struct Case {
        uint8_t tag;
        bool found;
        uint8_t value;
    };
    const Case cases[] = {{64, true, 7},   {66, true, 9},   {68, true, 68}, {65, false, 0}, {128, true, 0xA},
                          {160, true, 2},  {192, true, 1},  {194, true, 0}, {196, true, 1}, {195, false, 0},
                          {255, false, 0}};
    for (const Case& c : cases) {
        uint8_t v = 0xEE;
        bool found;
        switch (PlacementParams::tagClass(c.tag)) {
        case PlacementParams::kU8: found = PlacementParams::readU8(r.data(), r.size(), c.tag, &v); break;
        case PlacementParams::kBits4: found = PlacementParams::readBits4(r.data(), r.size(), c.tag, &v); break;
        case PlacementParams::kBits2: found = PlacementParams::readBits2(r.data(), r.size(), c.tag, &v); break;
        default: found = PlacementParams::readBit(r.data(), r.size(), c.tag, &v); break;
        }
        EXPECT_EQ(found, c.found) << int(c.tag);
        if (c.found) EXPECT_EQ(v, c.value) << int(c.tag);
    }
    EXPECT_TRUE(PlacementParams::readTag68(r.data(), r.size(), &u8));
    EXPECT_FALSE(PlacementParams::readBit195(r.data(), r.size(), &u8));
    // Each class answers only while its header byte says it is present.
    Bytes noWords = r;
    noWords[1] = 0;
    EXPECT_FALSE(PlacementParams::readU32(noWords.data(), noWords.size(), 1, &u32));
    EXPECT_TRUE(PlacementParams::readU8(noWords.data(), noWords.size(), 64, &u8));
    Bytes noBytes = r;
    noBytes[3] = 0;
    EXPECT_FALSE(PlacementParams::readBit(noBytes.data(), noBytes.size(), 192, &u8));
}

TEST(PlacementParams, ByteCursorCatchesUpWithTheWiderOnes)
{
    // Tags 2 (4 bytes) and 64: the byte follows the word although no 2-byte
    // value lies between them; bits then start in the next byte.
    const Bytes r = {3, 1, 0, 1, 2, 64, 192, 0, 0xAA, 0xBB, 0xCC, 0xDD, 42, 0x80};
    uint8_t v = 0;
    ASSERT_TRUE(PlacementParams::readU8(r.data(), r.size(), 64, &v));
    EXPECT_EQ(v, 42);
    ASSERT_TRUE(PlacementParams::readBit(r.data(), r.size(), 192, &v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(PlacementParams::recordLength(r.data(), r.size()), r.size());
    // Eight bit values fill one byte; the ninth starts the next.
    Bytes bits = {9, 0, 0, 1, 192, 193, 194, 195, 196, 197, 198, 199, 200, 0, 0, 0, 0b0000'0001, 0b1000'0000};
    ASSERT_TRUE(PlacementParams::readBit(bits.data(), bits.size(), 199, &v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(PlacementParams::readBit(bits.data(), bits.size(), 200, &v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(PlacementParams::recordLength(bits.data(), bits.size()), bits.size());
}

TEST(PlacementParams, TruncatedOrGarbledRecordsAreRefused)
{
    const Bytes r = sample();
    // Every cut of the record is refused by every reader, read from a buffer
    // of exactly that size (out-of-bounds reads show under AddressSanitizer).
    for (size_t cut = 0; cut < r.size(); ++cut) {
        std::vector<uint8_t> heap(r.begin(), r.begin() + long(cut));
        uint8_t* p = cut ? new uint8_t[cut] : nullptr;
        std::copy(heap.begin(), heap.end(), p);
        uint32_t u32;
        uint8_t u8;
        EXPECT_EQ(PlacementParams::recordLength(p, cut), 0u) << cut;
        EXPECT_FALSE(PlacementParams::readU32(p, cut, 1, &u32)) << cut;
        EXPECT_FALSE(PlacementParams::readBit(p, cut, 196, &u8)) << cut;
        EXPECT_FALSE(PlacementParams::readU8(p, cut, 64, &u8)) << cut;
        delete[] p;
    }
    // More than 252 tags.
    Bytes many(4 + 256 + 253, 0);
    many[0] = 253;
    EXPECT_EQ(PlacementParams::recordLength(many.data(), many.size()), 0u);
    many[0] = 252;
    EXPECT_EQ(PlacementParams::recordLength(many.data(), many.size()), 4u + 252u);
    // Tags out of order.
    Bytes swapped = sample();
    std::swap(swapped[4], swapped[5]);
    EXPECT_EQ(PlacementParams::recordLength(swapped.data(), swapped.size()), 0u);
    uint32_t u32;
    EXPECT_FALSE(PlacementParams::readU32(swapped.data(), swapped.size(), 1, &u32));
    int visits = 0;
    EXPECT_FALSE(PlacementParams::forEach(
        swapped.data(), swapped.size(), [](const PlacementParams::Value&, void* n) { ++*static_cast<int*>(n); },
        &visits));
    EXPECT_EQ(visits, 0);
    EXPECT_FALSE(PlacementParams::readU32(nullptr, 100, 1, &u32));
}

TEST(PlacementParams, ForEachVisitsEveryTagInOrder)
{
    const Bytes r = sample();
    std::vector<std::pair<int, uint32_t>> seen;
    ASSERT_TRUE(PlacementParams::forEach(
        r.data(), r.size(),
        [](const PlacementParams::Value& v, void* out) {
            static_cast<std::vector<std::pair<int, uint32_t>>*>(out)->emplace_back(v.tag, v.value);
        },
        &seen));
    const std::vector<std::pair<int, uint32_t>> expected = {
        {1, 0x11223344}, {3, 0xCAFEF00D}, {32, 0x1234}, {35, 0x5678}, {64, 7}, {66, 9},
        {68, 68},        {128, 0xA},      {160, 2},     {192, 1},     {194, 0}, {196, 1}};
    EXPECT_EQ(seen, expected);
}
