#include "lib/lod/LodTable.h"

#include <gtest/gtest.h>

#include "lib/xml/XmlTree.h"

namespace {

std::vector<uint8_t> lodImage(const std::vector<std::pair<const char*, const char*>>& grouped,
                              const std::vector<std::pair<const char*, const char*>>& direct = {})
{
    cXmlTree tree;
    tree.setNodeName(0, "LOD");
    const int32_t bg = tree.addChild(0, "BG");
    const int32_t obj = tree.addChild(0, "OBJ");
    int i = 0;
    for (const auto& [key, value] : grouped) tree.setNodeValue(tree.addChild(i++ % 2 ? obj : bg, key), value);
    for (const auto& [key, value] : direct) tree.setNodeValue(tree.addChild(0, key), value);
    std::vector<uint8_t> image;
    EXPECT_TRUE(tree.writeBinary(image));
    return image;
}

}  // namespace

TEST(LodTable, ReadsGroupedSettings)
{
    LodTable t;
    const auto image = lodImage({{"BG_LOD0", "10"},
                                 {"OBJ_LOD0", "5"},
                                 {"BG_LOD1", "20"},
                                 {"OBJ_LOD1", "15"},
                                 {"BG_LOD2", "30"},
                                 {"OBJ_LOD2", "25"},
                                 {"BG_LOD3", "40"},
                                 {"OBJ_LOD3", "35"},
                                 {"LOSTRATE", "0.5"},
                                 {"OTHER", "7"},
                                 {"bg_lod0", "99"}});  // names are case-sensitive
    ASSERT_TRUE(t.load(image.data(), uint32_t(image.size())));
    EXPECT_EQ(t.BG_LOD0, 10.0f);
    EXPECT_EQ(t.BG_LOD1, 20.0f);
    EXPECT_EQ(t.BG_LOD2, 30.0f);
    EXPECT_EQ(t.BG_LOD3, 40.0f);
    EXPECT_EQ(t.OBJ_LOD0, 5.0f);
    EXPECT_EQ(t.OBJ_LOD1, 15.0f);
    EXPECT_EQ(t.OBJ_LOD2, 25.0f);
    EXPECT_EQ(t.OBJ_LOD3, 35.0f);
    EXPECT_EQ(t.LOSTRATE, 0.5f);
}

TEST(LodTable, DefaultsAndTheRootLevelRule)
{
    LodTable t;
    EXPECT_EQ(t.LOSTRATE, 0.0f);
    // Without LOSTRATE the rate is 0.85; a missing key keeps its value; a key
    // given twice keeps the last; a setting directly under the root is ignored.
    t.OBJ_LOD3 = 3.0f;
    const auto image = lodImage({{"OBJ_LOD0", "1"}, {"OBJ_LOD0", "2"}}, {{"OBJ_LOD1", "9"}, {"LOSTRATE", "0.1"}});
    ASSERT_TRUE(t.load(image.data(), uint32_t(image.size())));
    EXPECT_FLOAT_EQ(t.LOSTRATE, 0.85f);
    EXPECT_EQ(t.OBJ_LOD0, 2.0f);
    EXPECT_EQ(t.OBJ_LOD1, 0.0f);
    EXPECT_EQ(t.OBJ_LOD2, 0.0f);
    EXPECT_EQ(t.OBJ_LOD3, 3.0f);
}

TEST(LodTable, MissingOrDamagedFileChangesNothing)
{
    LodTable t;
    t.BG_LOD0 = 4.0f;
    EXPECT_FALSE(t.load(nullptr, 0));
    const uint8_t junk[20] = {'X', 'M', 'L', 0, 0, 0, 0, 0, 0, 5, 0, 5, 0, 0, 0, 9};
    EXPECT_FALSE(t.load(junk, sizeof(junk)));
    EXPECT_EQ(t.LOSTRATE, 0.0f);
    EXPECT_EQ(t.BG_LOD0, 4.0f);
}
