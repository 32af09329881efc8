#include "object/PossessionTable.h"

#include <gtest/gtest.h>

TEST(PossessionTable, FirstIndexOfEachSection)
{
    struct Case {
        uint32_t kind;
        int32_t first;
    } cases[] = {{0, 0}, {1, 0}, {7, 0}, {8, 11}, {9, 20}, {10, 0}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases) EXPECT_EQ(PossessionTable::firstIndex(c.kind), c.first) << c.kind;
}
