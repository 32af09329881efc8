// The model set-up of an object: its package's files with the common dummy
// files standing in, the model build with its per-kind steps, and the
// object set-up around it.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "hw/device/Texture.h"
#include "lib/qtxtools/TextureWriter.h"
#include "lib/qtxtools/WmbWriter.h"
#include "lib/xml/XmlTree.h"
#include "model/ModelMaterial.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "model/ObjSetup.h"
#include "model_test_support.h"
#include "texture_registry_scope.h"
#include "support/package_fixture.h"
#include "system/file/FilePackage.h"

namespace {

std::string paramBxm(const std::vector<std::pair<const char*, const char*>>& keys)
{
    cXmlTree tree;
    tree.setNodeName(0, "root");
    for (auto [name, value] : keys) tree.setNodeValue(tree.addChild(0, name), value);
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    return {bytes.begin(), bytes.end()};
}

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
    ASSERT_TRUE(obj.setupObject(nullptr, ModelImages{}, nullptr));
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
    ASSERT_TRUE(enemy.setupObject(data, ModelImages{}, nullptr));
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
    ASSERT_TRUE(copy.setupObject(data, ModelImages{}, &enemy));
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
    EXPECT_FALSE(obj.setupModelFromImage(junk.data(), uint32_t(junk.size()), ModelImages{}, nullptr, 0));
    obj.objectFlags |= cObj::kObjNoModel;
    ASSERT_TRUE(obj.setupModelFromImage(cube_.data(), uint32_t(cube_.size()), ModelImages{}, nullptr, 0));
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

// The cube names the texture ids 0x10000001 and 0x10000002; the package's
// textures register exactly those.
std::vector<qtxtools::WtbTexture> cubeTextures()
{
    const uint32_t registered = Hw::kTextureRowRegister;
    return {{qtxtools::makeDdsArgb(4, 4, std::vector<uint32_t>(16, 0xFF102030u)), registered, 0x10000001u},
            {qtxtools::makeDdsArgb(4, 4, std::vector<uint32_t>(16, 0xFF405060u)), registered, 0x10000002u}};
}

TEST_F(ObjModelSetupTest, AModelBindsItsPackagesTexturesAndGivesThemBackWithTheLastModel)
{
    const bool ownManager = Hw::TextureManager::initialize();
    useCommon(cube_);
    const qtxtools::WtaWtp pair = qtxtools::makeWtaWtp(cubeTextures());
    const std::pair<const char*, testsupport::PackageFiles> cases[] = {
        {"wtb", {{"em0020.wmb", cube_}, {"em0020.wtb", qtxtools::makeWtb(cubeTextures())}}},
        {"wta+wtp", {{"em0020.wmb", cube_}, {"em0020.wta", pair.wta}, {"em0020.wtp", pair.wtp}}},
    };
    for (const auto& [label, files] : cases) {
        SCOPED_TRACE(label);
        const std::string dat = testsupport::packageString(files);
        Hw::cFilePackage package(dat.data(), dat.size());
        const uint32_t sets = Hw::TextureManager::setCount();
        const size_t bytes = Hw::TextureManager::heapUsed();
        {
            cObj first, second;
            for (cObj* obj : {&first, &second}) {
                obj->objectId = obj->dataId = 0x20020;
                obj->setFilePackage(package);
                ASSERT_TRUE(obj->setupModel());
                ASSERT_NE(obj->textureSet, nullptr);
                ASSERT_GT(obj->materialCount, 0u);
                const Hw::cTextureInstance* entries = obj->textureSet->entries();
                // Kind 0 takes the first texture, kind 1 the second.
                EXPECT_EQ(obj->materials[0].block.samplers[0], &entries[0]);
                EXPECT_EQ(obj->materials[0].block.samplers[1], &entries[1]);
            }
            EXPECT_EQ(Hw::TextureManager::setCount(), sets + 1) << "one set for the package";
            EXPECT_EQ(first.textureSet->entries(), second.textureSet->entries());
            first.releaseMeshesAndMaterials();
            first.releaseTextureSet();
            EXPECT_EQ(Hw::TextureManager::setCount(), sets + 1) << "the second model still draws with it";
            EXPECT_NE(Hw::TextureManager::findSet(second.textureSet->tableImage() ? second.textureSet->tableImage()
                                                                                   : second.textureSet->image()),
                      nullptr);
        }
        EXPECT_EQ(Hw::TextureManager::setCount(), sets);
        EXPECT_EQ(Hw::TextureManager::heapUsed(), bytes);
    }

    // A texture package that is no package: the model still builds, on
    // placeholders, and no set is kept.
    const std::string bad = testsupport::packageString({{"em0020.wmb", cube_}, {"em0020.wtb", "WTB!"}});
    Hw::cFilePackage badPackage(bad.data(), bad.size());
    const uint32_t sets = Hw::TextureManager::setCount();
    cObj obj;
    obj.objectId = obj.dataId = 0x20020;
    obj.setFilePackage(badPackage);
    ASSERT_TRUE(obj.setupModel());
    EXPECT_EQ(obj.textureSet, nullptr);
    EXPECT_GT(obj.materialCount, 0u);
    EXPECT_EQ(Hw::TextureManager::setCount(), sets);
    obj.releaseMeshesAndMaterials();
    if (ownManager) Hw::TextureManager::finalize();
}

TEST_F(ObjModelSetupTest, AModelLeavesASetItDidNotMakeToItsOwner)
{
    const bool ownManager = Hw::TextureManager::initialize();
    useCommon(cube_);
    const std::string dat =
        testsupport::packageString({{"em0020.wmb", cube_}, {"em0020.wtb", qtxtools::makeWtb(cubeTextures())}});
    Hw::cFilePackage package(dat.data(), dat.size());
    uint32_t size = 0;
    const void* wtb = package.findFileDataByExtension("wtb", 0, &size);
    Hw::cTexture owner;
    ASSERT_TRUE(owner.createFromWtb(wtb, size));
    const uint32_t sets = Hw::TextureManager::setCount();
    {
        cObj obj;
        obj.objectId = obj.dataId = 0x20020;
        obj.setFilePackage(package);
        ASSERT_TRUE(obj.setupModel());
        EXPECT_EQ(obj.textureSet->entries(), owner.entries());
    }
    EXPECT_EQ(Hw::TextureManager::setCount(), sets);
    EXPECT_NE(Hw::TextureManager::findSet(wtb), nullptr) << "the owner's set stays";
    Hw::TextureManager::releaseSet(Hw::TextureManager::findSet(wtb));
    owner.reset();
    if (ownManager) Hw::TextureManager::finalize();
}

TEST_F(ObjModelSetupTest, TheParameterFileReachesTheModel)
{
    useCommon(cube_);
    const std::string params = paramBxm({{"LostDistRate", "300"}, {"HemisphereNo", "4"}, {"DistRate0", "50"}});
    struct Case {
        const char* label;
        std::string param;  // empty: no file
        float lost;
        int32_t hemisphere;
    };
    const Case cases[] = {{"read", params, 300.0f, 4}, {"none", "", -1.0f, -1}, {"garbled", "BXM?junk", -1.0f, -1}};
    for (const Case& c : cases) {
        testsupport::PackageFiles files = {{"em0020.wmb", cube_}};
        if (!c.param.empty()) files.push_back({"em0020_param.bxm", c.param});
        const std::string dat = testsupport::packageString(files);
        Hw::cFilePackage package(dat.data(), dat.size());
        cObj obj;
        obj.objectId = obj.dataId = 0x20020;
        obj.setFilePackage(package);
        ASSERT_TRUE(obj.setupModel()) << c.label << ": only the model fails a set-up";
        EXPECT_EQ(obj.lod.lostDistance, c.lost) << c.label;
        EXPECT_EQ(obj.hemisphereNo, c.hemisphere) << c.label;
        if (c.hemisphere == 4) EXPECT_EQ(obj.lod.thresholds[0], 50.0f);
        obj.releaseMeshesAndMaterials();
    }
}

TEST_F(ObjModelSetupTest, PlacementMeshScaleReachesEveryMesh)
{
    useCommon(cube_);
    const cModelData* data = cModelDataManager::getModelData(cube_.data(), uint32_t(cube_.size()));
    ASSERT_NE(data, nullptr);
    cObj obj;
    obj.objectId = obj.dataId = 0x90010;
    ASSERT_TRUE(obj.setupObject(data, ModelImages{}, nullptr));
    ASSERT_GT(obj.meshCount, 0u);
    EXPECT_EQ(obj.meshes[0].scale[0], 1.0f) << "unscaled at start";
    // One byte-class tag: 67 = 150 (1.5).
    const uint8_t record[] = {1, 0, 0, 1, 67, 0, 0, 0, 150};
    obj.placementParams = record;
    obj.placementParamsSize = sizeof record;
    ASSERT_TRUE(obj.applyPlacementParams());
    for (uint32_t m = 0; m < obj.meshCount; ++m) {
        EXPECT_FLOAT_EQ(obj.meshes[m].scale[0], 1.5f);
        EXPECT_FLOAT_EQ(obj.meshes[m].scale[1], 1.5f);
        EXPECT_FLOAT_EQ(obj.meshes[m].scale[2], 1.5f);
        EXPECT_EQ(obj.meshes[m].scale[3], 1.0f);
    }
    obj.releaseMeshesAndMaterials();
}
