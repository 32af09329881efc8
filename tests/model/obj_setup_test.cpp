#include "model/ObjSetup.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "model/ObjDataLoader.h"
#include "model/SceneModelSystem.h"
#include "model_test_support.h"
#include "support/package_fixture.h"
#include "system/file/FilePackage.h"

namespace {

// References taken through the loader, per data id.
std::vector<std::string>* gRefLog = nullptr;

class ObjSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gRefLog = &refs;
        cObjDataLoader::ReadSystem r = cObjDataLoader::defaultReadSystem();
        r.fileExists = [](const char*) { return false; };
        r.addRef = [](uint32_t id) { gRefLog->push_back("ref " + std::to_string(id)); };
        r.releaseRef = [](uint32_t id) { gRefLog->push_back("unref " + std::to_string(id)); };
        cObjDataLoader::setReadSystem(r);
    }
    void TearDown() override
    {
        cObjDataLoader::setReadSystem(cObjDataLoader::defaultReadSystem());
        setModelHooks(ModelHooks{});
        gRefLog = nullptr;
    }
    std::vector<std::string> refs;
};

std::vector<uint8_t> placement(std::vector<uint8_t> tags, std::vector<uint8_t> values, bool words, bool halves,
                               bool bytes)
{
    std::vector<uint8_t> r = {uint8_t(tags.size()), uint8_t(words), uint8_t(halves), uint8_t(bytes)};
    r.insert(r.end(), tags.begin(), tags.end());
    while (r.size() % 4) r.push_back(0);
    r.insert(r.end(), values.begin(), values.end());
    return r;
}

}  // namespace

TEST_F(ObjSetupTest, CreationRecordGoesToTheObject)
{
    ObjCreateRecord record;
    record.creationFlags = 8;
    record.creationWord1 = 1;
    record.creationWord2 = 2;
    record.creationWord3 = 3;
    record.modelMatrix.m[3][0] = 5.0f;  // a translation
    record.position[1] = 2.0f;
    record.angles[2] = 0.5f;
    record.scale[0] = 3.0f;
    int image = 0;
    record.modelImage = &image;
    cObj obj;
    obj.setFromCreateRecord(record);
    EXPECT_EQ(obj.creationFlags, 8u);
    EXPECT_EQ(obj.creationWords[0], 1u);
    EXPECT_EQ(obj.creationWords[1], 2u);
    EXPECT_EQ(obj.creationWords[2], 3u);
    EXPECT_FLOAT_EQ(obj.inverseModelMatrix.m[3][0], -5.0f);
    EXPECT_FLOAT_EQ(obj.position.y, 2.0f);
    EXPECT_FLOAT_EQ(obj.position.w, 1.0f);
    EXPECT_FLOAT_EQ(obj.angles.z, 0.5f);
    EXPECT_FLOAT_EQ(obj.scale.x, 3.0f);
    EXPECT_FLOAT_EQ(obj.scale.w, 1.0f);
    EXPECT_EQ(obj.modelImageOverride, &image);
    EXPECT_EQ(obj.placementParams, nullptr);
}

TEST_F(ObjSetupTest, PlacementTagsApply)
{
    SceneModelSystem& system = SceneModelSystem::instance();
    system.setHeap(modeltest::modelHeap());
    system.initialize();
    // Tags 1, 2, 64, 66, 128 and 194 (bit 0).
    const std::vector<uint8_t> r = placement({1, 2, 64, 66, 128, 194},
                                             {0x78, 0x56, 0x34, 0x12, 9, 9, 9, 9, 40, 7, 0b0101'0'000}, true,
                                             false, true);
    cObj obj;
    obj.placementParams = r.data();
    obj.placementParamsSize = uint32_t(r.size());
    ASSERT_TRUE(obj.applyPlacementParams());
    EXPECT_EQ(obj.sceneNameHash, 0x12345678u);
    EXPECT_EQ(system.namedCount(), 1u);  // the name is in the scene's registry
    EXPECT_FLOAT_EQ(obj.colourOverride[3], 0.0f);
    EXPECT_EQ(obj.lightValue, 40);
    EXPECT_EQ(obj.userByte, 7);
    EXPECT_EQ(obj.tintIndex, 5u);
    // Tag 194 disables even with its bit clear.
    EXPECT_EQ(obj.objectFlags & cObj::kObjActive, 0u);

    // A truncated record applies nothing.
    cObj cut;
    cut.placementParams = r.data();
    cut.placementParamsSize = uint32_t(r.size() - 1);
    EXPECT_FALSE(cut.applyPlacementParams());
    EXPECT_EQ(cut.userByte, 0);
    EXPECT_NE(cut.objectFlags & cObj::kObjActive, 0u);
    // No record: nothing to do.
    cObj none;
    EXPECT_TRUE(none.applyPlacementParams());
    system.removeNamedObject(&obj);
    system.finalize();
}

TEST_F(ObjSetupTest, BindTakesReferencesAndRebindGivesTheOldOnesBack)
{
    static int groupsReleased = 0;
    groupsReleased = 0;
    ModelHooks hooks;
    hooks.releaseSystemGroup = [](cObj*) { ++groupsReleased; };
    setModelHooks(hooks);
    SceneModelSystem& system = SceneModelSystem::instance();
    system.setHeap(modeltest::modelHeap());
    system.initialize();
    const std::string dat = testsupport::packageString({{"a.wmb", "m"}});
    Hw::cFilePackage package(dat.data(), dat.size());
    cObj obj;
    obj.bindObject(0x20141, 4, 0x20140, 3, package);
    EXPECT_EQ(obj.objectId, 0x20141u);
    EXPECT_EQ(obj.dataId, 0x20140u);
    EXPECT_EQ(obj.dataIdCopy, 0x20140u);
    EXPECT_EQ(obj.dataSubId, 3);
    EXPECT_EQ(obj.creationFlags, 4u);
    EXPECT_EQ(obj.filePackage.archive(0), package.archive(0));
    EXPECT_EQ(obj.frameWord, -1);
    EXPECT_EQ(obj.dataBound, 1u);
    EXPECT_EQ(obj.dataReferenced, 1u);
    ASSERT_EQ(refs.size(), 10u);  // the body and its nine dependents for sub 3
    EXPECT_EQ(refs.front(), "ref " + std::to_string(0x20140));
    refs.clear();
    obj.bindObject(0x30040, 0, 0x30040, 0, package);
    EXPECT_EQ(refs.size(), 11u);
    EXPECT_EQ(refs.front(), "unref " + std::to_string(0x20140));
    EXPECT_EQ(refs.back(), "ref " + std::to_string(0x30040));
    refs.clear();
    obj.setSceneName(5);
    ASSERT_EQ(system.namedCount(), 1u);
    obj.unbindObject();
    EXPECT_EQ(refs, std::vector<std::string>{"unref " + std::to_string(0x30040)});
    EXPECT_EQ(groupsReleased, 1);
    EXPECT_EQ(system.namedCount(), 0u);  // the name left the registry
    system.finalize();
    EXPECT_EQ(obj.dataReferenced, 0u);
    EXPECT_EQ(obj.dataBound, 0u);
    EXPECT_EQ(obj.systemGroupRecord, nullptr);
    refs.clear();
    obj.unbindObject();  // nothing held any more
    EXPECT_TRUE(refs.empty());
}

TEST_F(ObjSetupTest, BuildOptions)
{
    ModelHooks hooks;
    hooks.currentModelColour = [](float c[4]) { c[0] = c[1] = c[2] = c[3] = 0.5f; };
    setModelHooks(hooks);
    cModelData data;
    data.meshCount = 2;
    struct Case {
        uint32_t id;
        bool noModelOnEntry;
        uint32_t animated;
        ModelBuildOptions expect;
    };
    auto opts = [](uint32_t noModel, uint32_t a, uint32_t b, uint32_t d, uint32_t e) {
        ModelBuildOptions o;
        o.noModel = noModel;
        o.optionA = o.optionC = a;
        o.optionB = b;
        o.optionD = d;
        o.optionE = e;
        return o;
    };
    const Case cases[] = {
        {0x20020, false, 0, opts(0, 0, 1, 1, 0)}, {0x20010, false, 0, opts(1, 0, 1, 1, 0)},
        {0x20020, true, 0, opts(1, 0, 1, 1, 0)},  {0x90010, false, 0, opts(0, 1, 0, 1, 0)},
        {0xF0010, false, 3, opts(0, 1, 1, 0, 0)}, {0xD0010, false, 0, opts(0, 1, 1, 1, 0)},
        {0xA0010, false, 0, opts(0, 0, 0, 1, 0)}, {0x50010, false, 0, opts(0, 0, 1, 0, 0)},
        {0xE0010, false, 0, opts(0, 0, 1, 1, 1)}, {0x11090010, false, 0, opts(0, 0, 1, 1, 0)},
    };
    for (const Case& c : cases) {
        cObj obj;
        obj.objectId = c.id;
        data.animatedParameterCount = c.animated;
        const ModelBuildOptions o = obj.makeBuildOptions(&data, c.noModelOnEntry);
        EXPECT_EQ(o.noModel, c.expect.noModel) << std::hex << c.id;
        EXPECT_EQ(o.optionA, c.expect.optionA) << std::hex << c.id;
        EXPECT_EQ(o.optionB, c.expect.optionB) << std::hex << c.id;
        EXPECT_EQ(o.optionC, c.expect.optionC) << std::hex << c.id;
        EXPECT_EQ(o.optionD, c.expect.optionD) << std::hex << c.id;
        EXPECT_EQ(o.optionE, c.expect.optionE) << std::hex << c.id;
        EXPECT_FLOAT_EQ(o.colour[3], 0.5f);
    }
    // No meshes: no model.
    data.meshCount = 0;
    cObj obj;
    obj.objectId = 0x20020;
    EXPECT_EQ(obj.makeBuildOptions(&data, false).noModel, 1u);
}

TEST_F(ObjSetupTest, KindCategories)
{
    ModelHooks hooks;
    hooks.isPlayerWeaponObjId = [](uint32_t id) { return id == 0x30200; };
    setModelHooks(hooks);
    struct Case {
        uint32_t id, dataId;
        uint32_t tint;
        uint8_t light;
    };
    const Case cases[] = {
        {0x10010, 0x10010, 12, 0}, {0x20010, 0x20010, 13, 1}, {0x30040, 0x30040, 12, 1},
        {0x30200, 0x30200, 13, 0}, {0x90010, 0x90010, 99, 3}, {0xA0010, 0xA0010, 14, 5},
        {0xD5010, 0xD5010, 99, 3}, {0xD0401, 0xD0401, 99, 3}, {0xD0403, 0xD0403, 99, 2},
        {0xE5000, 0xE5000, 99, 3}, {0xE0401, 0xE0401, 99, 2}, {0xF0405, 0xF0405, 99, 3},
        {0xF041A, 0xF041A, 99, 3}, {0xF0D41, 0xF0D41, 99, 3}, {0xF0411, 0xF0411, 99, 2},
        {0x70010, 0x70010, 99, 2},
        // The light follows the data id, the tint the object id.
        {0x20141, 0x90000, 13, 3},
    };
    for (const Case& c : cases) {
        cObj obj;
        obj.objectId = c.id;
        obj.dataId = c.dataId;
        obj.tintIndex = 99;
        obj.setKindCategories();
        EXPECT_EQ(obj.tintIndex, c.tint) << std::hex << c.id;
        EXPECT_EQ(obj.lightCategory, c.light) << std::hex << c.id;
    }
    cObj noModel;
    noModel.objectId = noModel.dataId = 0x20010;
    noModel.objectFlags |= cObj::kObjNoModel;
    noModel.setKindCategories();
    EXPECT_EQ(noModel.tintIndex, 0u);
}

TEST_F(ObjSetupTest, StencilWriteOfObjectsWithoutCutWork)
{
    ModelHooks hooks;
    hooks.isPlayerItemObjId = [](uint32_t id) { return id == 0x30300; };
    setModelHooks(hooks);
    const std::pair<uint32_t, bool> cases[] = {{0x20010, true},  {0x20091, false}, {0x20221, false},
                                               {0x30040, true},  {0x30090, false}, {0x30300, false},
                                               {0x10010, false}, {0xF0010, false}};
    for (const auto& [id, set] : cases) {
        cObj obj;
        obj.objectId = id;
        obj.modelFlags = set ? 0 : cModelBase::kModelStencilWrite;
        obj.decideStencilWrite();
        EXPECT_EQ((obj.modelFlags & cModelBase::kModelStencilWrite) != 0, set) << std::hex << id;
    }
    // A cut work keeps what it was given.
    cObj cut;
    int work = 0;
    cut.objectId = 0x10010;
    cut.cutWork = &work;
    cut.modelFlags = cModelBase::kModelStencilWrite;
    cut.decideStencilWrite();
    EXPECT_NE(cut.modelFlags & cModelBase::kModelStencilWrite, 0u);
    cut.cutWork = nullptr;
}

TEST_F(ObjSetupTest, ModelFilesFallBackToTheCommonDummies)
{
    const std::string common = testsupport::packageString(
        {{"dummy.wmb", "DM"}, {"dummy.wtb", "DT"}, {"dummy.wta", "DA"}, {"dummy.wtp", "DP"}});
    const std::string commonPair =
        testsupport::packageString({{"dummy.wmb", "DM"}, {"dummy.wta", "DA"}, {"dummy.wtp", "DP"}});
    Hw::cFilePackage commonPackage(common.data(), common.size());
    Hw::cFilePackage pairPackage(commonPair.data(), commonPair.size());
    auto text = [](const void* p) { return p ? std::string(static_cast<const char*>(p), 2) : std::string("-"); };
    struct Case {
        testsupport::PackageFiles files;
        bool pairCommon;
        bool override;
        const char *model, *image, *table;
    };
    const Case cases[] = {
        {{{"em0010.wmb", "MM"}, {"em0010.wtb", "TB"}}, false, false, "MM", "TB", "-"},
        {{{"em0010.wmb", "MM"}, {"em0010.wta", "TA"}, {"em0010.wtp", "TP"}}, false, false, "MM", "TP", "TA"},
        // A ".wta" without ".wtp" takes the dummy textures.
        {{{"em0010.wmb", "MM"}, {"em0010.wta", "TA"}}, false, false, "MM", "DT", "-"},
        {{{"em0010.wta", "TA"}}, true, false, "DM", "DP", "DA"},
        {{{"x.bin", "XX"}}, false, true, "OV", "DT", "-"},
    };
    for (const Case& c : cases) {
        const std::string dat = testsupport::packageString(c.files);
        Hw::cFilePackage package(dat.data(), dat.size());
        const ObjModelFiles f =
            findObjModelFiles(package, c.pairCommon ? pairPackage : commonPackage, c.override ? "OV" : nullptr);
        EXPECT_EQ(text(f.model), c.model);
        EXPECT_EQ(text(f.textureImage), c.image);
        EXPECT_EQ(text(f.textureTable), c.table);
    }
    const std::string full = testsupport::packageString({{"em0010.wmb", "MM"},
                                                         {"em0010_param.bxm", "PA"},
                                                         {"CutInfo.bxm", "CI"},
                                                         {"meshPattern.bxm", "MP"}});
    Hw::cFilePackage package(full.data(), full.size());
    const ObjModelFiles f = findObjModelFiles(package, commonPackage, nullptr);
    EXPECT_EQ(text(f.param), "PA");
    EXPECT_EQ(text(f.cutInfo), "CI");
    EXPECT_EQ(text(f.meshPattern), "MP");
    EXPECT_FALSE(f.dummyModel);
    // Scenery takes the dummy pair when both halves exist.
    ObjModelFiles dummies;
    findDummyTextures(commonPackage, dummies);
    EXPECT_EQ(text(dummies.textureImage), "DP");
    EXPECT_EQ(text(dummies.textureTable), "DA");
}

TEST_F(ObjSetupTest, IdLists)
{
    for (uint32_t id : {0x20010u, 0xf00d5u, 0x28220u, 0x20131u}) EXPECT_TRUE(isNoModelObjId(id));
    for (uint32_t id : {0x20020u, 0x20141u}) EXPECT_FALSE(isNoModelObjId(id));
    for (uint32_t id : {0x20110u, 0x2c1b7u, 0x20133u}) EXPECT_TRUE(isSlicingMaterialObjId(id));
    EXPECT_FALSE(isSlicingMaterialObjId(0x28110));
}

namespace {
std::vector<std::pair<uint32_t, uint32_t>>* gPrepared = nullptr;
}

TEST_F(ObjSetupTest, EffectsFollowThePlacementTags)
{
    std::vector<std::pair<uint32_t, uint32_t>> prepared;
    gPrepared = &prepared;
    ModelHooks hooks;
    hooks.prepareEffectData = [](uint32_t id, uint32_t variant) {
        gPrepared->emplace_back(id, variant);
        return id != 0x20099;
    };
    hooks.createObjectEffect = [](cObj* obj, uint32_t) {
        obj->effect = reinterpret_cast<cEspControler*>(obj);
        return true;
    };
    setModelHooks(hooks);
    // Tag 160 = 2 (variant 51), tag 196 clear.
    const std::vector<uint8_t> tags = placement({160, 196}, {0b10'0'00000}, false, false, true);
    cObj obj;
    obj.objectId = 0x20020;
    obj.placementParams = tags.data();
    obj.placementParamsSize = uint32_t(tags.size());
    EXPECT_TRUE(obj.setupEffects());
    EXPECT_NE(obj.effect, nullptr);
    EXPECT_FALSE(obj.setupEffects());  // one controller only
    obj.effect = nullptr;
    // Tag 196 set: no effects at all.
    const std::vector<uint8_t> none = placement({160, 196}, {0b10'1'00000}, false, false, true);
    cObj quiet;
    quiet.objectId = 0x20020;
    quiet.placementParams = none.data();
    quiet.placementParamsSize = uint32_t(none.size());
    EXPECT_FALSE(quiet.setupEffects());
    // The shared effect id asks for the data of id 0; missing data fails.
    cObj shared;
    shared.objectId = 0x7c0000;
    EXPECT_TRUE(shared.setupEffects());
    cObj missing;
    missing.objectId = 0x20099;
    EXPECT_FALSE(missing.setupEffects());
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x20020, 51}, {0x20020, 51}, {0, 0}, {0x20099, 0}};
    EXPECT_EQ(prepared, expected);
    shared.effect = nullptr;
    gPrepared = nullptr;
}
