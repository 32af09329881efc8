#include "lib/archive/ObjIdNames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

eObjId fakeFromString(const char* text) { return std::strcmp(text, "em0010") == 0 ? 0x20010u : 0xFFFFFFFFu; }

bool fakeToString(char* buffer, uint32_t size, eObjId id, int flag)
{
    EXPECT_EQ(flag, 1);
    if (id != 0x20010u) {
        std::snprintf(buffer, size, "Unknow");
        return false;
    }
    std::snprintf(buffer, size, "em0010");
    return true;
}

TEST(ObjIdNames, WithoutTableNoIdHasAName)
{
    sys::setObjIdNameTable(nullptr, nullptr);
    char buffer[16] = "x";
    EXPECT_EQ(sys::objIdFromName("em0010"), sys::kObjIdNone);
    EXPECT_FALSE(sys::objIdToName(buffer, sizeof buffer, 0x20010u));
    EXPECT_STREQ(buffer, "");
}

TEST(ObjIdNames, InstalledTableIsUsed)
{
    sys::setObjIdNameTable(&fakeFromString, &fakeToString);
    char buffer[16];
    EXPECT_EQ(sys::objIdFromName("em0010"), 0x20010u);
    EXPECT_EQ(sys::objIdFromName("zz"), sys::kObjIdNone);
    EXPECT_EQ(sys::objIdFromName(nullptr), sys::kObjIdNone);
    EXPECT_TRUE(sys::objIdToName(buffer, sizeof buffer, 0x20010u));
    EXPECT_STREQ(buffer, "em0010");
    // A refused id leaves no text behind, whatever the table wrote.
    EXPECT_FALSE(sys::objIdToName(buffer, sizeof buffer, 5));
    EXPECT_STREQ(buffer, "");
    sys::setObjIdNameTable(nullptr, nullptr);
}

}  // namespace
