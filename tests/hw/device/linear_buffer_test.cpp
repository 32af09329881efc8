#include "hw/device/LinearBuffer.h"

#include <cstdint>
#include <gtest/gtest.h>

TEST(LinearBuffer, AlignsAndRefusesWhenFull)
{
    Hw::LinearBuffer buffer;
    EXPECT_EQ(buffer.alloc(8, 8), nullptr);
    buffer.create(100);
    void* a = buffer.alloc(10, 4);
    void* b = buffer.alloc(10, 32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u);
    EXPECT_EQ(buffer.alloc(80, 4), nullptr);
    EXPECT_EQ(buffer.alloc(8, 3), nullptr);  // not a power of two
    buffer.reset();
    EXPECT_EQ(buffer.alloc(100, 4), a);
}
