#include "model/ModelDraw.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "hw/device/OcclusionQuery.h"
#include "hw/device/RenderState.h"
#include "hw/device/Shader.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"
#include "model/SceneModelSystem.h"
#include "platform/gfx.h"
#include "support/null_device.h"

namespace {

struct Registration {
    uint32_t layer, subLayer, key;
    Hw::OtCallback callback;
    ModelDrawItem* item;
};
std::vector<Registration> gRegistered;

// A pass setting that draws nothing.
class NullSetting : public cShaderSetting {
public:
    bool apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*) override { return false; }
};
NullSetting gShadowSetting;

struct Entry {
    uint32_t batch, mesh;
    uint16_t material, boneMap = 0;
    uint8_t parameter = 0, enabled = 1;
};

// A model with one level-0 draw list and its meshes and materials.
struct DrawFixture {
    cModelData data;
    ModelLodDirectory lods{};
    std::vector<uint8_t> list;
    cObj obj;

    DrawFixture(const std::vector<Entry>& entries, uint32_t meshes, uint32_t materials)
    {
        for (const Entry& e : entries) {
            uint8_t b[16] = {};
            std::memcpy(b, &e.batch, 4);
            std::memcpy(b + 4, &e.mesh, 4);
            std::memcpy(b + 8, &e.material, 2);
            std::memcpy(b + 10, &e.boneMap, 2);
            b[12] = e.parameter;
            b[13] = e.enabled;
            list.insert(list.end(), b, b + 16);
        }
        lods.lists[0] = {list.data(), uint32_t(entries.size())};
        data.lods = &lods;
        data.poolIndex = 0;
        obj.modelData = &data;
        obj.meshes = new cMesh[meshes];
        obj.meshCount = uint16_t(meshes);
        for (uint32_t i = 0; i < meshes; ++i) obj.meshes[i].flags = cMesh::kVisible;
        obj.materials = new cModelMaterial[materials];
        obj.materialCount = uint16_t(materials);
        obj.lod.level = 0;
        obj.visibility.outside = 0;
        obj.drawFlags = 0;
    }
    ~DrawFixture()
    {
        ModelDraw::releaseState(obj);
        obj.modelData = nullptr;
    }
    ModelDrawState& state() { return *ModelDraw::drawState(obj); }
};

class ModelDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gRegistered.clear();
        ModelHooks hooks;
        hooks.registerDrawWork = [](uint32_t layer, uint32_t subLayer, uint32_t key, Hw::OtCallback callback,
                                    void* item) {
            gRegistered.push_back({layer, subLayer, key, callback, static_cast<ModelDrawItem*>(item)});
            return true;
        };
        hooks.getCascadeSubLayer = [](uint32_t cascade, uint32_t* subLayer) {
            *subLayer = 90 + cascade;
            return true;
        };
        setModelHooks(hooks);
    }
    void TearDown() override { setModelHooks(ModelHooks{}); }
};

TEST_F(ModelDrawTest, AHiddenMeshEndsRunsAndGivesNoWork)
{
    DrawFixture f({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 2, 1);
    f.obj.meshes[1].flags = 0;  // not visible
    ModelDraw::submit(f.obj, 0);
    ModelDrawState& s = f.state();
    ASSERT_EQ(s.count, 2u);
    EXPECT_EQ(s.records[0].item.firstBatch, 0u);
    EXPECT_EQ(s.records[0].item.batchCount, 1u);
    EXPECT_EQ(s.records[1].item.firstBatch, 2u);
    ASSERT_EQ(gRegistered.size(), 2u);
    for (const Registration& r : gRegistered) EXPECT_NE(r.item->mesh, &f.obj.meshes[1]);
}

TEST_F(ModelDrawTest, ConsecutiveEntriesSharingEverythingDrawAsOneRun)
{
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        uint32_t runs;
    };
    const std::vector<Case> cases = {
        {"same everything", {{4, 0, 0}, {5, 1, 0}, {6, 0, 0}}, 1},
        {"another material", {{4, 0, 0}, {5, 0, 1}}, 2},
        {"another bone map", {{4, 0, 0}, {5, 0, 0, 1}}, 2},
        {"another parameter", {{4, 0, 0}, {5, 0, 0, 0, 1}}, 2},
        {"disabled entry", {{4, 0, 0}, {5, 0, 0, 0, 0, 0}, {6, 0, 0}}, 2},
    };
    for (const Case& c : cases) {
        DrawFixture f(c.entries, 2, 2);
        ModelDraw::buildRecords(f.obj);
        EXPECT_EQ(f.state().count, c.runs) << c.name;
        if (c.runs == 1) {
            EXPECT_EQ(f.state().records[0].item.firstBatch, 4u);
            EXPECT_EQ(f.state().records[0].item.batchCount, 3u);
        }
    }
    // Another colour or another carrying part on the mesh ends the run.
    DrawFixture colour({{0, 0, 0}, {1, 1, 0}}, 2, 1);
    colour.obj.meshes[1].packedColour = 0x80808080u;
    ModelDraw::buildRecords(colour.obj);
    EXPECT_EQ(colour.state().count, 2u);
    DrawFixture part({{0, 0, 0}, {1, 1, 0}}, 2, 1);
    part.obj.meshes[1].carryingPart = &part.obj;
    ModelDraw::buildRecords(part.obj);
    EXPECT_EQ(part.state().count, 2u);
}

TEST_F(ModelDrawTest, SpecialDrawModeZeroPutsOpaqueOnTwoAndTranslucentOnThree)
{
    DrawFixture f({{0, 0, 0}, {1, 1, 1}}, 2, 2);
    f.obj.meshes[1].flags |= cMesh::kTranslucent;
    f.obj.specialDrawMode = 0;
    ModelDraw::submit(f.obj, 0);
    ASSERT_EQ(gRegistered.size(), 2u);
    EXPECT_EQ(gRegistered[0].subLayer, 2u);
    EXPECT_EQ(gRegistered[1].subLayer, 3u);
    for (const Registration& r : gRegistered) {
        EXPECT_EQ(r.key, 0u);
        EXPECT_EQ(r.layer, 1u);
        EXPECT_EQ(r.callback, &ModelDraw::mainCallback);
    }
    gRegistered.clear();
    f.obj.specialDrawMode = 1;
    ModelDraw::submit(f.obj, 0);
    ASSERT_EQ(gRegistered.size(), 2u);
    EXPECT_EQ(gRegistered[0].subLayer, 4u);
    EXPECT_EQ(gRegistered[1].subLayer, 5u);
}

TEST_F(ModelDrawTest, DepthKeys)
{
    struct Case {
        float distance;
        bool noFarBit;
        uint32_t key;
    };
    for (const Case& c : std::vector<Case>{{-5.0f, false, 0x10000},
                                           {1.0f, false, 0x10000},
                                           {1.0f, true, 0},
                                           {1000.0f, false, 0x10000 + 4095},
                                           {5000.0f, true, 4095},
                                           {500.5f, true, uint32_t((1.0f - 0.25f) * 4096.0f)}})
        EXPECT_EQ(ModelDraw::depthKey(c.distance, c.noFarBit), c.key) << c.distance;
    EXPECT_EQ(ModelDraw::shadowKey(50.0f, 10.0f, 100.0f), 0u);  // beyond near: 0
    EXPECT_EQ(ModelDraw::shadowKey(50.0f, 100.0f, 0.0f), uint32_t((1.0f - 0.25f) * 128.0f));
}

TEST_F(ModelDrawTest, CascadeMaskBitsZeroAndTwoRegisterCascadesThreeAndOneOnly)
{
    DrawFixture f({{0, 0, 0}}, 1, 1);
    f.obj.materials[0].shadowPass = &gShadowSetting;
    f.obj.materials[0].renderFlags |= cModelMaterial::kCastsShadow;
    f.obj.visibility.cascadeMask = 0x05;
    ModelDraw::submit(f.obj, 0);
    std::vector<uint32_t> shadow;
    for (const Registration& r : gRegistered)
        if (r.callback == &ModelDraw::shadowCallback) shadow.push_back(r.subLayer);
    EXPECT_EQ(shadow, (std::vector<uint32_t>{93, 91}));
    // A material that casts no shadow registers none.
    gRegistered.clear();
    f.obj.materials[0].renderFlags &= ~cModelMaterial::kCastsShadow;
    ModelDraw::submit(f.obj, 0);
    for (const Registration& r : gRegistered) EXPECT_NE(r.callback, &ModelDraw::shadowCallback);
}

TEST_F(ModelDrawTest, OpaqueRecordOnSubLayer64IsKeyedByPoolAndMaterialWithMask2FF)
{
    DrawFixture f({{0, 0, 5}}, 1, 6);
    f.data.poolIndex = 0x4FF;
    ModelDraw::submit(f.obj, 0);
    ASSERT_EQ(gRegistered.size(), 1u);
    EXPECT_EQ(gRegistered[0].subLayer, 64u);
    EXPECT_EQ(gRegistered[0].key, 0x0FFu | 5u << 10);
    // A translucent material goes to 66 with key 0.
    gRegistered.clear();
    f.obj.materials[5].renderFlags |= cModelMaterial::kTranslucent;
    ModelDraw::submit(f.obj, 0);
    ASSERT_EQ(gRegistered.size(), 1u);
    EXPECT_EQ(gRegistered[0].subLayer, 66u);
    EXPECT_EQ(gRegistered[0].key, 0u);
}

TEST_F(ModelDrawTest, HiddenCulledAndNotDrawnModelsSubmitNothing)
{
    DrawFixture f({{0, 0, 0}}, 1, 1);
    f.obj.drawFlags |= ModelDraw::kDrawHidden;
    ModelDraw::submit(f.obj, 0);
    EXPECT_TRUE(gRegistered.empty());
    f.obj.drawFlags &= ~ModelDraw::kDrawHidden;
    f.obj.modelFlags |= cModelBase::kModelCulled;
    ModelDraw::submit(f.obj, 0);
    EXPECT_TRUE(gRegistered.empty());
}

TEST_F(ModelDrawTest, RunsPastTheRecordCapacityAreDropped)
{
    DrawFixture f({{0, 0, 0}, {1, 0, 1}, {2, 0, 2}}, 1, 3);
    f.state().capacity = 2;
    ModelDraw::buildRecords(f.obj);
    EXPECT_EQ(f.state().count, 2u);
    EXPECT_EQ(f.state().records[1].materialIndex, 1u);
}

TEST_F(ModelDrawTest, CollectWritesSelectedMeshesUpToTheCapacity)
{
    DrawFixture f({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 3, 3);
    ModelDrawItem items[4];
    const uint8_t selection[3] = {1, 0, 1};
    uint32_t written = 0;
    EXPECT_TRUE(ModelDraw::collectDrawItems(f.obj, items, 4, selection, 3, &written));
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(items[1].firstBatch, 2u);
    EXPECT_TRUE(ModelDraw::collectDrawItems(f.obj, items, 1, selection, 3, &written));
    EXPECT_EQ(written, 1u);
    f.obj.visibility.outside = 1;
    EXPECT_FALSE(ModelDraw::collectDrawItems(f.obj, items, 4, selection, 3, &written));
}

TEST_F(ModelDrawTest, BlendModeTable)
{
    struct Case {
        int32_t mode;
        uint32_t s, d, op;
    };
    for (const Case& c : std::vector<Case>{
             {1, 5, 2, 1}, {2, 5, 2, 3}, {3, 9, 6, 1}, {4, 5, 2, 5}, {5, 10, 6, 1}, {0, 5, 6, 1}, {9, 5, 6, 1}}) {
        uint32_t f[3];
        ModelDraw::blendFunctionOfMode(c.mode, f);
        EXPECT_EQ(f[0], c.s) << c.mode;
        EXPECT_EQ(f[1], c.d) << c.mode;
        EXPECT_EQ(f[2], c.op) << c.mode;
    }
}

TEST_F(ModelDrawTest, MainCallbackRegistersAndStates)
{
    DrawFixture f({{0, 0, 0}}, 1, 1);
    cModelMaterial& m = f.obj.materials[0];
    m.drawRate = 0.0f;  // hidden
    m.renderFlags |= cModelMaterial::kZTest | cModelMaterial::kZWrite | cModelMaterial::kTranslucent;
    m.blendMode = 3;
    m.cullMode = cModelMaterial::kCullClockwise;
    ModelDraw::submit(f.obj, 0);
    ASSERT_EQ(gRegistered.size(), 1u);
    ModelDraw::mainCallback(nullptr, gRegistered[0].item);
    EXPECT_EQ(Hw::pixelConstantShadow()[180 * 4], 0.0f);
    const Hw::RenderStateCache& c = Hw::getRenderStateCache();
    EXPECT_EQ(c.alphaBlendEnable, 1u);
    EXPECT_EQ(c.srcBlend, 9u);
    EXPECT_EQ(c.destBlend, 6u);
    EXPECT_EQ(c.blendOp, 1u);
    EXPECT_EQ(c.zEnable, 1u);
    EXPECT_EQ(c.zWriteEnable, 1u);
    EXPECT_EQ(c.cullMode, cModelMaterial::kCullClockwise);
    EXPECT_EQ(c.srgbWrite, 0u);
    // Without a carrying part pixel 181 is the view's default vector.
    ModelDrawView view;
    view.defaultPartVector[0] = 7.0f;
    ModelDraw::setView(view);
    m.blendMode = 0;
    m.drawRate = 0.5f;
    ModelDraw::submit(f.obj, 0);
    ModelDraw::mainCallback(nullptr, gRegistered.back().item);
    EXPECT_EQ(Hw::pixelConstantShadow()[180 * 4], 0.5f);
    EXPECT_EQ(Hw::pixelConstantShadow()[181 * 4], 7.0f);
    EXPECT_EQ(c.srcBlend, 5u);
    EXPECT_EQ(c.destBlend, 6u);
    ModelDraw::setView(ModelDrawView{});
}

}  // namespace

namespace {

struct AreaCalls {
    int lookUps = 0, lightSets = 0;
    uint32_t lastMode = 99;
    int32_t key = 5;
};
AreaCalls gArea;
const Hw::cTextureInstance* const gAreaEntries[2] = {nullptr, nullptr};
const MaterialTextureList gAreaList{gAreaEntries, 2};

const cModelMaterial::Override* areaOverride(const cModelMaterial& m)
{
    for (const auto& o : m.overrides)
        if (o.kind == cModelMaterial::kAreaOverrideKind) return &o;
    return nullptr;
}

}  // namespace

// The area slot: looked up while its look-up bit is set; a new key fetches
// its light set, whose texture list goes into override slot 12 of the
// materials with an area map inside the list; a look-up-once slot stops
// looking; frame-flags bit 28 looks up every model again.
TEST_F(ModelDrawTest, TheAreaSlotFetchesTheLightSetOfANewKeyIntoOverrideTwelve)
{
    ModelHooks hooks = modelHooks();
    hooks.lookupAreaKey = [](const float*, uint32_t mode) {
        ++gArea.lookUps;
        gArea.lastMode = mode;
        return gArea.key;
    };
    hooks.getLightSetOfKey = [](int32_t key) -> const MaterialTextureList* {
        ++gArea.lightSets;
        return key == 5 ? &gAreaList : nullptr;
    };
    setModelHooks(hooks);
    gArea = AreaCalls{};
    DrawFixture f({{0, 0, 0}, {1, 0, 1}}, 1, 2);
    f.obj.materials[0].areaMap = 1;
    f.obj.materials[1].areaMap = 3;  // beyond the list's two entries
    ModelDraw::submit(f.obj, 0);
    EXPECT_EQ(gArea.lookUps, 1);
    EXPECT_EQ(gArea.lastMode, 0u);
    EXPECT_EQ(f.obj.areaKey, 5);
    EXPECT_NE(f.obj.areaFlags & cModelBase::kAreaChanged, 0u);
    const cModelMaterial::Override* o = areaOverride(f.obj.materials[0]);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->list, &gAreaList);
    EXPECT_EQ(o->value, 1u);
    EXPECT_EQ(areaOverride(f.obj.materials[1]), nullptr);

    // The same key: looked up, nothing fetched, not changed.
    ModelDraw::submit(f.obj, 0);
    EXPECT_EQ(gArea.lookUps, 2);
    EXPECT_EQ(gArea.lightSets, 1);
    EXPECT_EQ(f.obj.areaFlags & cModelBase::kAreaChanged, 0u);

    // Another key without a light set: the override goes.
    gArea.key = 6;
    ModelDraw::submit(f.obj, 0);
    EXPECT_EQ(gArea.lightSets, 2);
    EXPECT_EQ(areaOverride(f.obj.materials[0]), nullptr);

    // Look up once: the mode says so and the look-up bit clears.
    f.obj.areaFlags |= cModelBase::kAreaLookUpOnce;
    ModelDraw::submit(f.obj, 0);
    EXPECT_EQ(gArea.lastMode, 1u);
    EXPECT_EQ(f.obj.areaFlags & cModelBase::kAreaLookUp, 0u);
    const int lookUps = gArea.lookUps;
    ModelDraw::submit(f.obj, 0);
    EXPECT_EQ(gArea.lookUps, lookUps);
    // Frame-flags bit 28 looks up and refetches even the same key.
    ModelDraw::submit(f.obj, SceneModelSystem::kFrameNoFade);
    EXPECT_EQ(gArea.lookUps, lookUps + 1);
    EXPECT_EQ(gArea.lightSets, 3);
    EXPECT_NE(f.obj.areaFlags & cModelBase::kAreaChanged, 0u);
    // Outside the view nothing is looked up.
    f.obj.visibility.outside = 1;
    ModelDraw::submit(f.obj, SceneModelSystem::kFrameNoFade);
    EXPECT_EQ(gArea.lookUps, lookUps + 1);
    EXPECT_EQ(f.obj.areaFlags & cModelBase::kAreaChanged, 0u);
}

namespace {
struct LightListCall {
    bool deferred, forwardBit;
};
std::vector<LightListCall> gLightLists;
uint32_t gModes = 0;
}  // namespace

// In deferred mode a fully opaque model joins the deferred list; every
// other model the forward list with frame-flags bit 31; a hidden model or
// one outside the view joins none.
TEST_F(ModelDrawTest, ModelsJoinTheLightListTheirOpacityAndTheModeChoose)
{
    ModelHooks hooks = modelHooks();
    hooks.registerModelLights = [](cModel*, bool deferred, bool forwardBit) {
        gLightLists.push_back({deferred, forwardBit});
    };
    hooks.rendererModes = [] { return gModes; };
    setModelHooks(hooks);
    struct Case {
        const char* name;
        uint32_t modes, frameFlags;
        float drawRate, meshAlpha, tintAlpha;
        uint32_t drawFlags;
        uint8_t outside;
        int calls;
        bool deferred, forwardBit;
    };
    const uint32_t bit31 = SceneModelSystem::kFrameForwardLights;
    const Case cases[] = {
        {"deferred, opaque", ModelDraw::kModeDeferred, bit31, 1.0f, 1.0f, 1.0f, 0, 0, 1, true, false},
        {"deferred, fading", ModelDraw::kModeDeferred, bit31, 0.5f, 1.0f, 1.0f, 0, 0, 1, false, true},
        {"deferred, mesh alpha", ModelDraw::kModeDeferred, 0, 1.0f, 0.5f, 1.0f, 0, 0, 1, false, false},
        {"deferred, tint alpha", ModelDraw::kModeDeferred, bit31, 1.0f, 1.0f, 0.9f, 0, 0, 1, false, true},
        {"deferred, special material", ModelDraw::kModeDeferred, 0, 1.0f, 1.0f, 1.0f,
         ModelDraw::kDrawSpecialMaterial, 0, 1, false, false},
        {"forward, opaque", 0, bit31, 1.0f, 1.0f, 1.0f, 0, 0, 1, false, true},
        {"hidden", ModelDraw::kModeDeferred, bit31, 1.0f, 1.0f, 1.0f, ModelDraw::kDrawHidden, 0, 0, false, false},
        {"outside", ModelDraw::kModeDeferred, bit31, 1.0f, 1.0f, 1.0f, 0, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        gLightLists.clear();
        gModes = c.modes;
        DrawFixture f({{0, 0, 0}}, 1, 1);
        f.obj.drawRate = c.drawRate;
        f.obj.meshes[0].colour[3] = c.meshAlpha;
        f.obj.meshes[0].tint[3] = c.tintAlpha;
        f.obj.drawFlags |= c.drawFlags;
        f.obj.visibility.outside = c.outside;
        ModelDraw::submit(f.obj, c.frameFlags);
        ASSERT_EQ(int(gLightLists.size()), c.calls) << c.name;
        if (c.calls == 0) continue;
        EXPECT_EQ(gLightLists[0].deferred, c.deferred) << c.name;
        EXPECT_EQ(gLightLists[0].forwardBit, c.forwardBit) << c.name;
    }
    gModes = 0;
}

// Last frame's query answers give the pixel flags: an answer of 0 samples
// none; a query whose answer is not ready counts as 50 pixels, so both
// "any" and "more than 20".
TEST_F(ModelDrawTest, AQueryNotReadyCountsAsFiftyPixels)
{
    if (!Hw::Device::isCreated()) ASSERT_TRUE(testsupport::startNullDevice(64, 64));
    DrawFixture f({{0, 0, 0}}, 1, 1);
    f.obj.drawFlags |= ModelDraw::kDrawQueries;
    ModelDraw::buildRecords(f.obj);
    const int32_t q = f.state().records[0].item.query;
    ASSERT_GE(q, 0);
    Hw::OcclusionQueryManager::poll();  // the new record joins the queries in use
    auto issue = [q] {
        ASSERT_TRUE(Hw::OcclusionQueryManager::begin(q));  // no draw between: 0 samples
        ASSERT_TRUE(Hw::OcclusionQueryManager::end(q));
        Hw::OcclusionQueryManager::poll();
    };
    issue();
    ModelDraw::buildRecords(f.obj);
    EXPECT_EQ(f.state().records[0].item.query, q);  // kept for the next frame
    EXPECT_FALSE(f.state().anyPixels);
    EXPECT_FALSE(f.state().manyPixels);
    platform::nullGraphicsScript(*Hw::Device::backend())->queriesNotReady = true;
    issue();
    ModelDraw::buildRecords(f.obj);
    EXPECT_TRUE(f.state().anyPixels);
    EXPECT_TRUE(f.state().manyPixels);
    platform::nullGraphicsScript(*Hw::Device::backend())->queriesNotReady = false;
}
