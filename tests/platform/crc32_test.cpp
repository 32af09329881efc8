#include "platform/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

uint32_t reference(const uint8_t* p, size_t n) { return uint32_t(crc32_z(0, p, n)); }

TEST(Crc32, MatchesZlibForEveryLengthAlignmentAndSplit)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> bytes(4096 + 64);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    EXPECT_EQ(platform::crc32(0, "hello", 5), 0x3610A686u);
    EXPECT_EQ(platform::crc32(0, nullptr, 0), 0u);
    for (size_t length = 0; length <= 1100; ++length)
        for (size_t offset : {0, 1, 7, 15}) {
            const uint8_t* p = bytes.data() + offset;
            const uint32_t want = reference(p, length);
            ASSERT_EQ(platform::crc32(0, p, length), want) << length << " at " << offset;
            // Streamed in two parts, as reads run it chunk by chunk.
            const size_t cut = (length * 5) / 7;
            ASSERT_EQ(platform::crc32(platform::crc32(0, p, cut), p + cut, length - cut), want) << length;
        }
    EXPECT_EQ(platform::crc32(0, bytes.data(), bytes.size()), reference(bytes.data(), bytes.size()));
}

TEST(Crc32, EveryFlippedBitChangesIt)
{
    std::vector<uint8_t> bytes(200, 0x5A);
    const uint32_t good = platform::crc32(0, bytes.data(), bytes.size());
    for (size_t i = 0; i < bytes.size() * 8; ++i) {
        bytes[i / 8] ^= uint8_t(1u << (i % 8));
        ASSERT_NE(platform::crc32(0, bytes.data(), bytes.size()), good) << i;
        bytes[i / 8] ^= uint8_t(1u << (i % 8));
    }
}

}  // namespace
