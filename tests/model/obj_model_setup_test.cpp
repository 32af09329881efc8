// The model set-up of an object: its package's files with the common dummy
// files standing in, the model build with its per-kind steps, and the
// object set-up around it.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "lib/qtxtools/WmbWriter.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "model/ObjSetup.h"
#include "model_test_support.h"
#include "texture_registry_scope.h"
#include "support/package_fixture.h"
#include "system/file/FilePackage.h"

namespace {

std::string wmb(qtxtools::WmbModel m) { const auto b = qtxtools::writeWmb(m); return {b.begin(), b.end()}; }

Hw::cFilePackage* gCommon = nullptr;
int gGroups = 0;

class ObjModelSetupTest : public modeltest::ModelCache {
protected:
    void SetUp() override
    {
        ModelCache::SetUp();
        textures_.start();
        gGroups = 0;
        ModelHooks hooks;
        hooks.acquireSystemGroup = [](cObj*) {
            ++gGroups;
            static uint32_t group = 7;
            return &group;
        };
        hooks.commonPackage = []() -> const Hw::cFilePackage* { return gCommon; };
        setModelHooks(hooks);
        cube_ = wmb(qtxtools::makeCubeModel());
        qtxtools::WmbModel bare = qtxtools::makeCubeModel();
        bare.meshes.clear();
        for (auto& level : bare.lods) level.clear();
        bare_ = wmb(bare);
    }
    void TearDown() override
    {
        setModelHooks(ModelHooks{});
        gCommon = nullptr;
        textures_.stop();
        ModelCache::TearDown();
    }
    void useCommon(const std::string& dummyModel)
    {
        common_ = testsupport::packageString({{"dummy.wmb", dummyModel}, {"dummy.wtb", "WTB!"}});
        commonPackage_.clear();
        ASSERT_TRUE(commonPackage_.setArchive(0, common_.data(), common_.size()));
        gCommon = &commonPackage_;
    }
    modeltest::TextureRegistryScope textures_;
    std::string cube_, bare_, common_;
    Hw::cFilePackage commonPackage_;
};

}  // namespace

TEST_F(ObjModelSetupTest, TheNullObjectTakesItsGroupAndBuildsNothing)
{
    cObj obj;
    obj.objectId = 0x700000;
    EXPECT_TRUE(obj.setupModel());
    EXPECT_EQ(gGroups, 1);
    EXPECT_NE(obj.systemGroupRecord, nullptr);
    EXPECT_EQ(obj.modelData, nullptr);
    EXPECT_EQ(obj.meshCount, 0u);
}

TEST_F(ObjModelSetupTest, WithoutItsOwnModelAnObjectGetsTheDummy)
{
    struct Case {
        uint32_t id;
        bool meshless;
        bool noModelFlag;
    };
    const Case cases[] = {{0x20020, false, false}, {0x20010, false, true}, {0x20020, true, true}};
    for (const Case& c : cases) {
        useCommon(c.meshless ? bare_ : cube_);
        cObj obj;
        obj.objectId = obj.dataId = c.id;
        ASSERT_TRUE(obj.setupModel()) << std::hex << c.id << (c.meshless ? " meshless" : "");
        ASSERT_NE(obj.modelData, nullptr);
        EXPECT_EQ((obj.objectFlags & cObj::kObjNoModel) != 0, c.noModelFlag) << std::hex << c.id;
        EXPECT_EQ(obj.textureImage, commonPackage_.findFileDataAny("dummy.wtb"));
        obj.releaseMeshesAndMaterials();
    }
    // Nothing to build from: the set-up fails.
    gCommon = nullptr;
    cObj none;
    none.objectId = 0x20020;
    EXPECT_FALSE(none.setupModel());
}

TEST_F(ObjModelSetupTest, ThePackagesOwnModelWinsAndTheBuildSetsKindSteps)
{
    useCommon(bare_);
    const std::string dat = testsupport::packageString({{"sc0010.wmb", cube_}, {"sc0010.wtb", "WTB!"}});
    Hw::cFilePackage package(dat.data(), dat.size());
    cObj obj;
    obj.objectId = obj.dataId = 0x90010;
    obj.setFilePackage(package);
    ASSERT_TRUE(obj.setupObject(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_GT(obj.meshCount, 0u);
    EXPECT_EQ(obj.objectFlags & cObj::kObjNoModel, 0u);
    EXPECT_NE(obj.modelFlags & cModelBase::kModelNoFarBit, 0u);  // scenery
    EXPECT_NE(obj.modelOption & 0x2, 0u);
    EXPECT_EQ(obj.lightCategory, 3);
    EXPECT_GE(obj.frameWord, 16);
    obj.releaseMeshesAndMaterials();

    // An enemy part: meshes hidden until its actor shows them, categories
    // of its kind, stencil write without cut work.
    cObj enemy;
    enemy.objectId = enemy.dataId = 0x20020;
    enemy.modelFlags |= cModelBase::kModelNoFarBit;
    const cModelData* data = cModelDataManager::getModelData(cube_.data(), uint32_t(cube_.size()));
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(enemy.setupObject(data, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(gGroups, 2);
    EXPECT_EQ(enemy.tintIndex, 13u);
    EXPECT_EQ(enemy.lightCategory, 1);
    EXPECT_EQ(enemy.modelFlags & cModelBase::kModelNoFarBit, 0u);
    EXPECT_NE(enemy.modelFlags & cModelBase::kModelStencilWrite, 0u);
    EXPECT_NE(enemy.frameWord, obj.frameWord);

    // A copy takes the source's ids and frame word instead of categories.
    cObj copy;
    copy.objectId = 0x20020;
    copy.userWords[1] = 0;
    enemy.userWords[1] = 77;
    ASSERT_TRUE(copy.setupObject(data, nullptr, nullptr, nullptr, &enemy));
    EXPECT_EQ(copy.dataId, 0x20020u);
    EXPECT_EQ(copy.frameWord, enemy.frameWord);
    EXPECT_EQ(copy.userWords[1], 77u);
    enemy.releaseMeshesAndMaterials();
    copy.releaseMeshesAndMaterials();
}

TEST_F(ObjModelSetupTest, AModelImageThatIsNoModelFailsTheSetUp)
{
    cObj obj;
    obj.objectId = 0x20020;
    const std::string junk(64, 'x');
    EXPECT_FALSE(obj.setupModelFromImage(junk.data(), uint32_t(junk.size()), nullptr, nullptr, nullptr, nullptr, 0));
    obj.objectFlags |= cObj::kObjNoModel;
    ASSERT_TRUE(obj.setupModelFromImage(cube_.data(), uint32_t(cube_.size()), nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(obj.objectFlags & cObj::kObjNoModel, 0u);
    obj.releaseMeshesAndMaterials();
}

namespace {
int gCutWorks = 0;
bool gCutFails = false;
int gCutStorage[8];
}  // namespace

TEST_F(ObjModelSetupTest, CutWorkIsMadeOnceForModelsThatCanBeSliced)
{
    ModelHooks hooks = modelHooks();
    gCutWorks = 0;
    gCutFails = false;
    hooks.createCutWork = [](cObj*, const cModelData*) -> void* {
        if (gCutFails) return nullptr;
        return &gCutStorage[gCutWorks++];
    };
    hooks.releaseCutWork = [](void*) {};
    setModelHooks(hooks);
    const auto sliced = qtxtools::writeWmb(qtxtools::makeSlicedModel());
    const modeltest::Image image(sliced);
    const cModelData* data = cModelDataManager::getModelData(image.data(), image.size);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasSlicing);
    struct Case {
        uint32_t creationFlags;
        bool stencil;
    };
    for (const Case& c : {Case{0, true}, Case{8, false}}) {
        cObj obj;
        obj.creationFlags = c.creationFlags;
        obj.modelData = data;
        ASSERT_TRUE(obj.createCutWork());
        ASSERT_NE(obj.cutWork, nullptr);
        EXPECT_EQ((obj.modelFlags & cModelBase::kModelStencilWrite) != 0, c.stencil);
        void* first = obj.cutWork;
        ASSERT_TRUE(obj.createCutWork());
        EXPECT_EQ(obj.cutWork, first);
    }
    EXPECT_EQ(gCutWorks, 2);
    // Nothing to do without slicing extension, model data, or with no model.
    const cModelData* cube = cModelDataManager::getModelData(cube_.data(), uint32_t(cube_.size()));
    cObj plain;
    plain.modelData = cube;
    EXPECT_TRUE(plain.createCutWork());
    cObj empty;
    EXPECT_TRUE(empty.createCutWork());
    cObj noModel;
    noModel.modelData = data;
    noModel.objectFlags |= cObj::kObjNoModel;
    EXPECT_TRUE(noModel.createCutWork());
    EXPECT_EQ(gCutWorks, 2);
    // A work that cannot be set up fails.
    gCutFails = true;
    cObj failing;
    failing.modelData = data;
    EXPECT_FALSE(failing.createCutWork());
    EXPECT_EQ(failing.cutWork, nullptr);
}
