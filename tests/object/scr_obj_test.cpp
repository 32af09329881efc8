#include "object/ScrObj.h"

#include <gtest/gtest.h>
#include <string>

#include "lib/qtxtools/WmbWriter.h"
#include "managers/SceneryManager.h"
#include "model/ModelHooks.h"
#include "model/model_test_support.h"
#include "model/texture_registry_scope.h"
#include "support/package_fixture.h"
#include "system/file/FilePackage.h"
#include "system/flags/GameFlags.h"
#include "system/hash/NameHash.h"

namespace {

Hw::cFilePackage* gCommon = nullptr;

class ScrObjTest : public modeltest::ModelCache {
protected:
    void SetUp() override
    {
        // The device other tests of this program start themselves goes again.
        ownDevice_ = !Hw::Device::isCreated();
        ModelCache::SetUp();
        textures_.start();
        const auto cube = qtxtools::writeWmb(qtxtools::makeCubeModel());
        cube_.assign(cube.begin(), cube.end());
        common_ = testsupport::packageString({{"et1000.wmb", cube_}, {"et1005.wmb", cube_}, {"dummy.wtb", "WTB!"},
                                              {"dummy.wta", "WTA!"}, {"dummy.wtp", "WTP!"}});
        ASSERT_TRUE(commonPackage_.setArchive(0, common_.data(), common_.size()));
        gCommon = &commonPackage_;
        ModelHooks hooks;
        hooks.commonPackage = []() -> const Hw::cFilePackage* { return gCommon; };
        hooks.graphicsModeWord = [] { return 0xE00u; };
        setModelHooks(hooks);
    }
    void TearDown() override
    {
        setModelHooks(ModelHooks{});
        sceneryManager::clear();
        clearGameFlagA(27);
        gCommon = nullptr;
        textures_.stop();
        ModelCache::TearDown();
        if (ownDevice_) Hw::finalize();
    }
    bool ownDevice_ = false;
    modeltest::TextureRegistryScope textures_;
    std::string cube_, common_;
    Hw::cFilePackage commonPackage_;
};

}  // namespace

TEST_F(ScrObjTest, ClassCasts)
{
    cScrObj scr;
    cObj* asObj = &scr;
    EXPECT_EQ(objCast<Behavior>(asObj), &scr);
    EXPECT_EQ(objCast<cScrObj>(asObj), &scr);
    EXPECT_EQ(objCast<cLightVolumeObj>(asObj), nullptr);
    Behavior plain;
    EXPECT_EQ(objCast<cScrObj>(static_cast<cObj*>(&plain)), nullptr);
    cLightVolumeObj volume;
    EXPECT_EQ(objCast<Behavior>(static_cast<cObj*>(&volume)), &volume);
}

TEST_F(ScrObjTest, ScrollingSceneryBuildsItsImageWithTheDummyPairAndTurns)
{
    cScrObj scr;
    scr.objectId = scr.dataId = 0x90010;
    scr.modelImageOverride = cube_.data();
    scr.modelImageOverrideSize = uint32_t(cube_.size());
    ASSERT_TRUE(scr.setupModel());
    EXPECT_EQ(scr.textureImage, commonPackage_.findFileDataAny("dummy.wtp"));
    EXPECT_EQ(scr.textureTable, commonPackage_.findFileDataAny("dummy.wta"));
    EXPECT_FLOAT_EQ(scr.colourOverride[3], 0.0f);
    // No image: the set-up fails.
    cScrObj none;
    none.objectId = 0x90011;
    EXPECT_FALSE(none.setupModel());

    const float v[4] = {0.0f, 60.0f, 0.0f, 0.0f};
    scr.postUpdate();
    EXPECT_FLOAT_EQ(scr.angles.y, 0.0f);  // not scrolling yet
    scr.setScroll(v);
    EXPECT_EQ(scr.updateGroup, cScrObj::kScrollGroup);
    scr.postUpdate();
    EXPECT_FLOAT_EQ(scr.angles.y, 1.0f);  // 60 x 1 x (1 / 60)
    scr.releaseMeshesAndMaterials();
}

TEST_F(ScrObjTest, VisibilityGroupHidesTheObject)
{
    const uint32_t bits[4] = {0, 0x10, 0, 0};
    sceneryManager::defineGroup(NameHash("bridge"), bits);
    cScrObj scr;
    scr.lastUpdate();
    EXPECT_FALSE(scr.isHidden());  // no group
    scr.setGroupName("bridge");
    EXPECT_STREQ(scr.groupName, "bridge");
    scr.lastUpdate();
    EXPECT_FALSE(scr.isHidden());
    sceneryManager::setHideMask(bits);
    scr.lastUpdate();
    EXPECT_TRUE(scr.isHidden());
    setGameFlagA(27);  // hidden scenery shown
    scr.lastUpdate();
    EXPECT_FALSE(scr.isHidden());
}

TEST_F(ScrObjTest, LightVolumesTakeTheCommonModelOfTheirNumber)
{
    struct Case {
        uint32_t id;
        bool ok;
        uint32_t shape;
    };
    const Case cases[] = {{0x41005, true, 2}, {0x41000, true, 0}, {0x41001, false, 0}, {0x41009, false, 0},
                          {0x20010, false, 0}};
    for (const Case& c : cases) {
        cLightVolumeObj volume;
        volume.objectId = volume.dataId = c.id;
        volume.objectFlags |= cObj::kObjNoModel;
        EXPECT_EQ(volume.setupModel(), c.ok) << std::hex << c.id;
        EXPECT_EQ(volume.shapeNumber, c.shape) << std::hex << c.id;
        if (c.ok) {
            EXPECT_EQ(volume.objectFlags & cObj::kObjNoModel, 0u);
            EXPECT_EQ(volume.textureImage, commonPackage_.findFileDataAny("dummy.wtp"));
        }
        volume.releaseMeshesAndMaterials();
    }
}
