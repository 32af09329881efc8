#include "model/ObjId.h"

#include <gtest/gtest.h>
#include <string>

TEST(ObjId, ToString)
{
    struct Case {
        eObjId id;
        int underscore;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        {0x10010, 0, true, "pl0010"},         {0x20221, 0, true, "em0221"},
        {0xF0C00, 0, true, "ba0c00"},         {0x700000, 0, false, "Null"},
        {0x120010, 0, false, "Unknow"},       {0x80010, 0, false, "Unknow"},
        {0xFFFFFFFF, 0, false, ""},           {0x11080010, 0, false, "Unknow!!"},
        {0x11020010, 0, true, "HAKO\\em0010"}, {0x11020010, 1, true, "HAKO_em0010"},
        {0x120F0401, 1, true, "ASSET_ba0401"},
    };
    for (const Case& c : cases) {
        char buffer[16] = "garbage";
        EXPECT_EQ(objIdToString(buffer, sizeof(buffer), c.id, c.underscore), c.ok) << std::hex << c.id;
        EXPECT_STREQ(buffer, c.text) << std::hex << c.id;
    }
    char small[4];
    EXPECT_TRUE(objIdToString(small, sizeof(small), 0x20010, 0));  // cut to fit
    EXPECT_STREQ(small, "em0");
}

TEST(ObjId, FromString)
{
    struct Case {
        const char* text;
        eObjId id;
    };
    const Case cases[] = {
        {"em0010", 0x20010},      {"EM0010", kObjIdInvalid},  {"em00G0", kObjIdInvalid},
        {"ba0401x", 0xF0401},     {"ASSET_ba0401", 0x120F0401}, {"HAKO_em0010", 0x11020010},
        {"xx_em0010", kObjIdInvalid}, {"HAKO_zz0010", kObjIdInvalid}, {"em001", kObjIdInvalid},
        {"", kObjIdInvalid},
    };
    for (const Case& c : cases) EXPECT_EQ(objIdFromString(c.text), c.id) << c.text;
    EXPECT_EQ(objIdFromString(nullptr), kObjIdInvalid);

    // Every id whose text is formed parses back.
    for (eObjId id : {0x10010u, 0x2C110u, 0xAFFFFu, 0x11020010u, 0x120F0401u, 0x1E010u}) {
        char buffer[16];
        ASSERT_TRUE(objIdToString(buffer, sizeof(buffer), id, 1));
        EXPECT_EQ(objIdFromString(buffer), id) << buffer;
    }
}

