// Materials and meshes of a model: set-up from model-data records, texture
// acquisition and release, override slots, area maps, culling, colours and
// visibility, the model-wide and per-mesh operations, and the settings
// manager's model walks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/xml/XmlTree.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"

namespace {

namespace tim = Hw::TextureInfoManager;

// A model data record built by hand: textures (8-byte records with the id
// in the second word), materials with {kind, texture} pair lists, meshes
// with material index lists.
struct ModelFixture {
    struct Mat {
        std::vector<std::pair<uint32_t, uint32_t>> pairs;  // kind, texture index
        uint16_t flags = 0;
        uint16_t settingIndex = 0;
        uint32_t slicingMark = 0;
    };
    struct Mesh {
        const char* name;
        std::vector<uint16_t> materials;
    };

    std::vector<uint32_t> textureIds;
    std::vector<Mat> mats;
    std::vector<Mesh> meshList;

    std::vector<uint8_t> textureTable;
    std::vector<std::vector<uint32_t>> pairLists;
    std::vector<ModelMaterial> records;
    std::vector<ModelMesh> meshRecords;
    cModelData data;

    cModelData& build()
    {
        textureTable.assign(textureIds.size() * 8, 0);
        for (size_t t = 0; t < textureIds.size(); ++t) std::memcpy(&textureTable[t * 8 + 4], &textureIds[t], 4);
        pairLists.clear();
        records.assign(mats.size(), ModelMaterial{});
        for (size_t m = 0; m < mats.size(); ++m) {
            std::vector<uint32_t> words;
            for (auto [k, t] : mats[m].pairs) words.insert(words.end(), {k, t});
            pairLists.push_back(words);
        }
        for (size_t m = 0; m < mats.size(); ++m) {
            ModelMaterial& r = records[m];
            r.shaderName = "Scr";
            r.textures = reinterpret_cast<const uint8_t*>(pairLists[m].data());
            r.textureCount = int32_t(mats[m].pairs.size());
            r.flags = mats[m].flags;
            r.settingIndex = mats[m].settingIndex;
            r.slicingMark = mats[m].slicingMark;
        }
        meshRecords.assign(meshList.size(), ModelMesh{});
        for (size_t m = 0; m < meshList.size(); ++m) {
            ModelMesh& r = meshRecords[m];
            r.name = meshList[m].name;
            r.materials = reinterpret_cast<const uint8_t*>(meshList[m].materials.data());
            r.materialCount = int32_t(meshList[m].materials.size());
            for (int k = 0; k < 3; ++k) {
                r.max[k] = 1.0f;
                r.min[k] = -1.0f;
            }
            r.max[3] = r.min[3] = 1.0f;
        }
        data.textures = textureTable.data();
        data.textureCount = uint32_t(textureIds.size());
        data.materials = records.data();
        data.materialCount = uint32_t(records.size());
        data.meshes = meshRecords.data();
        data.meshCount = uint32_t(meshRecords.size());
        data.radius = 2.0f;
        return data;
    }
};

// Three materials, two meshes ("body": 0 and 1, "head": 2).
void standardFixture(ModelFixture& f)
{
    f.textureIds = {0x1111, 0x2222};
    f.mats = {{{{0, 0}}, 0x8, 0, 1}, {{{1, 1}}, 0x1 | 0x8, 0, 0}, {{}, 0, 0, 0}};
    f.meshList = {{"body", {0, 1}}, {"head", {2}}};
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device of another test may have set the registry up already.
        owned_ = !tim::isInitialized();
        if (owned_) ASSERT_TRUE(tim::initialize());
        defaultEntry_.flags = Hw::kTextureRowRegister;
        ASSERT_TRUE(tim::registerInstance(&defaultEntry_, Hw::kDefaultTextureId));
    }
    void TearDown() override
    {
        tim::unregisterInstance(&defaultEntry_);
        if (owned_) tim::finalize();
    }
    bool owned_ = false;
    Hw::cTextureInstance defaultEntry_;
};

bool build(cObj& model, cModelData& data)
{
    model.modelData = &data;
    return model.createMaterials(&data) && model.createMeshes(&data);
}

// ---- set-up and release ---------------------------------------------------------------------

TEST_F(Registry, AnIdAcquiredBeforeItsPackageShowsTheDefaultAndTheReleaseGivesEveryReferenceBack)
{
    const uint32_t recordsBefore = tim::recordCount();
    const int32_t defaultBefore = tim::find(Hw::kDefaultTextureId)->count;
    ModelFixture f;
    standardFixture(f);
    cModelData& data = f.build();
    {
        cObj model;
        ASSERT_TRUE(build(model, data));
        ASSERT_EQ(model.materialCount, 3);
        const cModelMaterial& m0 = model.materials[0];
        ASSERT_EQ(m0.textureCount, 1u);
        ASSERT_NE(m0.textures[0].record, nullptr);
        EXPECT_EQ(m0.textures[0].record->count, 2) << "the default link and our reference";
        EXPECT_EQ(m0.block.samplers[0], &defaultEntry_) << "a placeholder shows the default texture";
        EXPECT_EQ(tim::recordCount(), recordsBefore + 2);

        // The package arrives: the next full rebind shows its entry.
        Hw::cTextureInstance packageEntry;
        packageEntry.flags = Hw::kTextureRowRegister;
        ASSERT_TRUE(tim::registerInstance(&packageEntry, 0x1111));
        model.materials[0].bindSamplers(true);
        EXPECT_EQ(model.materials[0].block.samplers[0], &packageEntry);
        ASSERT_TRUE(tim::unregisterInstance(&packageEntry));
    }
    EXPECT_EQ(tim::recordCount(), recordsBefore) << "the mesh's release gives every reference back";
    EXPECT_EQ(tim::find(Hw::kDefaultTextureId)->count, defaultBefore);
}

TEST_F(Registry, BadTextureListsFailTheMaterialAndKeepNothing)
{
    struct Case {
        const char* what;
        uint32_t kind, texture;
        bool ok;
    } cases[] = {
        {"kind 10 is the last", 10, 0, true},
        {"kind 11 fails", 11, 0, false},
        {"a texture past the table fails", 0, 2, false},
    };
    for (const Case& c : cases) {
        const uint32_t before = tim::recordCount();
        ModelFixture f;
        f.textureIds = {0x1111, 0x2222};
        // The bad pair comes second: the first texture was already acquired.
        f.mats = {{{{0, 1}, {c.kind, c.texture}}}};
        cModelData& data = f.build();
        cObj model;
        EXPECT_EQ(model.createMaterials(&data), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(model.materials, nullptr) << c.what;
            EXPECT_EQ(tim::recordCount(), before) << c.what << ": acquired textures given back";
        }
    }
}

TEST_F(Registry, AMaterialWithoutASettingFailsAndAMeshNamingAMissingMaterialFails)
{
    ModelFixture f;
    standardFixture(f);
    f.mats[2].settingIndex = uint16_t(shaderListCount());
    cObj a;
    EXPECT_FALSE(a.createMaterials(&f.build()));

    ModelFixture g;
    standardFixture(g);
    g.meshList[1].materials = {3};
    cObj b;
    cModelData& data = g.build();
    ASSERT_TRUE(b.createMaterials(&data));
    EXPECT_FALSE(b.createMeshes(&data));
    EXPECT_EQ(b.meshes, nullptr);
}

TEST_F(Registry, NegativeIdsAreNotAcquired)
{
    const uint32_t before = tim::recordCount();
    ModelFixture f;
    f.textureIds = {0x80000007u};
    f.mats = {{{{0, 0}}}};
    cObj model;
    ASSERT_TRUE(model.createMaterials(&f.build()));
    EXPECT_EQ(model.materials[0].textures[0].record, nullptr);
    EXPECT_EQ(tim::recordCount(), before);
}

TEST_F(Registry, SetUpFlagsAndMeshes)
{
    ModelFixture f;
    standardFixture(f);
    f.mats[0].settingIndex = 2;
    f.mats[1].flags |= 0x2 | 0x4;
    cModelData& data = f.build();
    data.vertexFormat = ModelFormat::kSkin;
    cObj model;
    ASSERT_TRUE(build(model, data));
    const cModelMaterial& m0 = model.materials[0];
    const cModelMaterial& m1 = model.materials[1];
    EXPECT_EQ(m0.setting, &g_ShaderSettingObj);
    EXPECT_NE(m0.renderFlags & cModelMaterial::kSkinned, 0u);
    EXPECT_EQ(m0.renderFlags & cModelMaterial::kParameterRefresh, 0u) << "setting index below 3";
    EXPECT_NE(m0.renderFlags & cModelMaterial::kZTest, 0u);
    EXPECT_NE(m0.renderFlags & cModelMaterial::kZWrite, 0u);
    EXPECT_NE(m0.renderFlags & cModelMaterial::kCastsShadow, 0u) << "record flag 0x8, no option 4";
    EXPECT_NE(m0.renderFlags & cModelMaterial::kSamplersChanged, 0u);
    EXPECT_EQ(m0.cullMode, cModelMaterial::kCullCounterClockwise);
    EXPECT_EQ(m1.cullMode, cModelMaterial::kCullNone);
    EXPECT_NE(m1.renderFlags & cModelMaterial::kFlag2000, 0u);
    EXPECT_NE(m1.renderFlags & cModelMaterial::kTranslucent, 0u);
    EXPECT_EQ(model.materials[2].renderFlags & cModelMaterial::kCastsShadow, 0u);

    ASSERT_EQ(model.meshCount, 2);
    EXPECT_EQ(model.meshes[0].materialCount, 2u);
    EXPECT_EQ(model.meshes[0].materials[1], &model.materials[1]);
    EXPECT_EQ(model.meshes[1].materials[0], &model.materials[2]);
    EXPECT_EQ(model.meshes[0].flags, cMesh::kHasMaterials);
    EXPECT_STREQ(model.meshes[1].name(), "head");
}

// ---- samplers and override slots -------------------------------------------------------------

TEST_F(Registry, TheOverrideSlotRuleUpdatesTakesTheFirstFreeOrDoesNothing)
{
    ModelFixture f;
    standardFixture(f);
    cObj model;
    ASSERT_TRUE(build(model, f.build()));
    cModelMaterial& m = model.materials[2];
    Hw::cTextureInstance a, b;
    const Hw::cTextureInstance* entries[2] = {&a, &b};
    MaterialTextureList list{entries, 2};

    m.bindSamplers(true);
    EXPECT_TRUE(m.setOverride(1, &list, 0));
    EXPECT_EQ(m.overrides[0].kind, 1u);
    EXPECT_NE(m.renderFlags & cModelMaterial::kSamplersChanged, 0u);
    m.bindSamplers();
    EXPECT_EQ(m.block.samplers[0], &a) << "override kind 1 addresses texture kind 0";

    // The same values again: the slot is kept and nothing is marked.
    EXPECT_TRUE(m.setOverride(1, &list, 0));
    EXPECT_EQ(m.renderFlags & cModelMaterial::kSamplersChanged, 0u);
    // A new index updates the same slot.
    EXPECT_TRUE(m.setOverride(1, &list, 1));
    EXPECT_EQ(m.overrides[1].kind, 0u);
    EXPECT_NE(m.renderFlags & cModelMaterial::kSamplersChanged, 0u);
    m.bindSamplers();
    EXPECT_EQ(m.block.samplers[0], &b);
    // An index past the list's count leaves the sampler empty.
    m.setOverride(1, &list, 2);
    m.bindSamplers();
    EXPECT_EQ(m.block.samplers[0], nullptr);

    // Other kinds take the free slots in order; a ninth kind finds none.
    for (uint32_t kind = 2; kind <= 8; ++kind) EXPECT_TRUE(m.setOverride(kind, &list, 0));
    EXPECT_EQ(m.overrides[7].kind, 8u);
    m.bindSamplers();
    EXPECT_TRUE(m.setOverride(9, &list, 0));
    for (const auto& o : m.overrides) EXPECT_NE(o.kind, 9u);
    EXPECT_EQ(m.renderFlags & cModelMaterial::kSamplersChanged, 0u) << "nothing happened";

    // Clearing by kind frees the slot for the next.
    m.clearOverride(3);
    EXPECT_EQ(m.overrides[2].kind, 0u);
    m.setOverride(9, &list, 1);
    EXPECT_EQ(m.overrides[2].kind, 9u);
    m.bindSamplers();
    EXPECT_EQ(m.block.samplers[7], &b) << "override kind 9 addresses texture kind 7";
}

TEST_F(Registry, TheAreaMapIdsGiveSlotsZeroToThree)
{
    ModelFixture f;
    f.textureIds = {0x3619f83eu, 0x1d418ce6u, 0x750d0069u, 0x5e5574b1u, 0x1234u};
    f.mats = {{{{4, 0}}}, {{{4, 1}}}, {{{4, 2}}}, {{{4, 3}}}, {{{4, 4}}}, {{{3, 0}}}};
    cObj model;
    ASSERT_TRUE(model.createMaterials(&f.build()));
    const int32_t expected[] = {0, 1, 2, 3, -1, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(model.materials[i].areaMap, expected[i]) << i;

    // The area's light-set list goes to override slot 12 at the map's index.
    Hw::cTextureInstance e[4];
    const Hw::cTextureInstance* entries[4] = {&e[0], &e[1], &e[2], &e[3]};
    MaterialTextureList list{entries, 4};
    model.setAreaTextures(&list);
    for (int i = 0; i < 4; ++i) {
        model.materials[i].bindSamplers();
        EXPECT_EQ(model.materials[i].block.samplers[4], &e[i]) << i;
    }
    EXPECT_EQ(model.materials[4].overrides[0].kind, 0u) << "no area map, no override";
    model.setAreaTextures(nullptr);
    EXPECT_EQ(model.materials[0].overrides[0].kind, 0u);
}

TEST_F(Registry, UvScrollAdvancesByTheTimeStepAndWraps)
{
    ModelFixture f;
    standardFixture(f);
    cObj model;
    ASSERT_TRUE(build(model, f.build()));
    cModelMaterial& m = model.materials[0];
    m.uv.speed[0] = 0.1f;  // a period of 3
    m.updateUvScroll(2.0f);
    EXPECT_FLOAT_EQ(m.uv.position[0], 2.0f);
    EXPECT_FLOAT_EQ(m.uv.phase[0], 2.0f / 3.0f);
    m.updateUvScroll(2.0f);
    EXPECT_FLOAT_EQ(m.uv.position[0], 1.0f) << "4 wraps past the period of 3";
    EXPECT_FLOAT_EQ(m.uv.time, 4.0f);
    EXPECT_EQ(m.uv.position[1], 0.0f) << "an axis without speed stays";
}

// ---- finishing, culling and categories -------------------------------------------------------

TEST_F(Registry, CullModesFollowTheMirrorParityAndDoubleSidedMaterialsNeverCull)
{
    struct Case {
        float sx, sy, sz;
        uint32_t cull;
    } cases[] = {
        {1, 1, 1, cModelMaterial::kCullCounterClockwise},
        {-1, 1, 1, cModelMaterial::kCullClockwise},
        {-1, -1, 1, cModelMaterial::kCullCounterClockwise},
        {1, -1, -1, cModelMaterial::kCullCounterClockwise},
        {-1, -1, -1, cModelMaterial::kCullClockwise},
    };
    for (const Case& c : cases) {
        ModelFixture f;
    standardFixture(f);
        cObj model;
        ASSERT_TRUE(build(model, f.build()));
        model.scale = {{c.sx, c.sy, c.sz}, 0.0f};
        ASSERT_TRUE(model.finishDrawingSetup(0x10000));
        EXPECT_EQ(model.materials[0].cullMode, c.cull) << c.sx << c.sy << c.sz;
        EXPECT_EQ(model.materials[1].cullMode, cModelMaterial::kCullNone) << "double-sided";
    }
}

TEST(MaterialCategory, ObjectIdsGiveTheirCategories)
{
    ModelHooks saved = modelHooks();
    ModelHooks hooks = saved;
    hooks.isPlayerItemObjId = [](uint32_t id) { return id == 0x30123u; };
    setModelHooks(hooks);
    struct Case {
        uint32_t id, category;
    } cases[] = {
        {0x20090, 0}, {0x2009F, 0}, {0x200A0, 2}, {0x20181, 0}, {0x21000, 0}, {0x20010, 2},
        {0x10800, 4}, {0x108FF, 4}, {0x10A0F, 4}, {0x10A10, 0}, {0x30123, 0}, {0x3B002, 0},
        {0x30124, 2}, {0x60000, 0}, {0x10000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(materialCategoryOfObjId(c.id), c.category) << std::hex << c.id;
    setModelHooks(saved);
    EXPECT_EQ(materialCategoryOfObjId(0x30123u), 2u) << "without the lists the id is an ordinary one";
}

TEST_F(Registry, FinishingGivesCategoriesClassFlagAndAnimatedParameters)
{
    ModelFixture f;
    standardFixture(f);
    cModelData& data = f.build();
    data.animatedParameterCount = 3;
    cObj model;
    ASSERT_TRUE(build(model, data));
    ASSERT_TRUE(model.finishDrawingSetup(0x20010));
    EXPECT_EQ(model.materials[2].category, 2u);
    EXPECT_NE(model.drawFlags & cModelBase::kDrawClassFlag, 0u);
    ASSERT_EQ(model.animatedParameterCount, 3);
    EXPECT_EQ(model.animatedParameters[2], 0.0f);

    cObj other;
    ModelFixture g;
    standardFixture(g);
    ASSERT_TRUE(build(other, g.build()));
    ASSERT_TRUE(other.finishDrawingSetup(0x40010));
    EXPECT_EQ(other.drawFlags & cModelBase::kDrawClassFlag, 0u);
    EXPECT_EQ(other.meshes[0].carryingPart, nullptr) << "no option-20 material";
}

// ---- mesh colours and visibility -----------------------------------------------------------

TEST(MeshColour, TintAndColourDecideVisibilityAndTranslucency)
{
    struct Case {
        const char* what;
        float drawRate, alpha;
        bool alwaysTranslucent;
        const float* tint;
        bool visible, translucent;
    };
    static const float halfTint[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0.5f};
    static const float fullTint[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    const Case cases[] = {
        {"opaque", 1.0f, 1.0f, false, nullptr, true, false},
        {"draw rate 0 hides", 0.0f, 1.0f, false, nullptr, false, false},
        {"tint 0.01 hides", 0.01f, 1.0f, false, nullptr, false, false},
        {"tint 0.02 shows, translucent", 0.02f, 1.0f, false, nullptr, true, true},
        {"colour alpha 0.005 hides", 1.0f, 0.005f, false, nullptr, false, false},
        {"colour alpha 0.5", 1.0f, 0.5f, false, nullptr, true, true},
        {"bit 4 when opaque", 1.0f, 1.0f, true, nullptr, true, true},
        {"tint entry alpha 0.5", 1.0f, 1.0f, false, halfTint, true, true},
        {"full tint entry", 1.0f, 1.0f, false, fullTint, true, false},
    };
    ModelMesh record{};
    const uint16_t index = 0;
    record.materials = reinterpret_cast<const uint8_t*>(&index);
    record.materialCount = 1;
    cModelMaterial material;
    for (const Case& c : cases) {
        cMesh mesh;
        ASSERT_TRUE(mesh.setup(&record, &material, 1));
        mesh.baseColour[3] = c.alpha;
        if (c.alwaysTranslucent) mesh.flags |= cMesh::kAlwaysTranslucent;
        mesh.flags |= cMesh::kTranslucent;  // last frame's bits go
        mesh.updateColour(c.drawRate, c.tint);
        EXPECT_EQ((mesh.flags & cMesh::kVisible) != 0, c.visible) << c.what;
        EXPECT_EQ((mesh.flags & cMesh::kTranslucent) != 0, c.translucent) << c.what;
    }
    cMesh empty;
    empty.flags = cMesh::kVisible | cMesh::kTranslucent;
    empty.updateColour(1.0f, nullptr);
    EXPECT_EQ(empty.flags, 0u) << "a mesh without materials is never visible";
}

TEST(MeshColour, PackingPutsRedInTheHighByte)
{
    const float c[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    EXPECT_EQ(cMesh::pack(c), 0xFF7F00FFu);
    const float out[4] = {2.0f, -1.0f, 0.999f, 0.0f};
    EXPECT_EQ(cMesh::pack(out), 0xFF00FE00u) << "out-of-range channels are clamped";
}

TEST_F(Registry, TheModelsTintEntryAndTheFixedEntry)
{
    ModelFixture f;
    standardFixture(f);
    cObj model;
    ASSERT_TRUE(build(model, f.build()));
    std::vector<float> table(15 * 12, 1.0f);
    table[2 * 12 + 11] = 0.0f;   // entry 2 hides
    table[14 * 12 + 11] = 0.5f;  // entry 14 half
    model.tintIndex = 2;
    model.meshes[1].flags |= cMesh::kFixedTint;
    model.updateMeshColours(1.0f, table.data(), 15);
    EXPECT_EQ(model.meshes[0].flags & cMesh::kVisible, 0u);
    EXPECT_NE(model.meshes[1].flags & cMesh::kVisible, 0u);
    EXPECT_NE(model.meshes[1].flags & cMesh::kTranslucent, 0u);
    // A radar-layer model's other meshes take no tint.
    model.drawFlags |= cModelBase::kDrawRadarLayer;
    model.updateMeshColours(1.0f, table.data(), 15);
    EXPECT_NE(model.meshes[0].flags & cMesh::kVisible, 0u);
}

// ---- model-wide and per-mesh operations -------------------------------------------------------

TEST_F(Registry, ModelWideAndPerMeshOperations)
{
    ModelFixture f;
    standardFixture(f);
    cModelData& data = f.build();
    cObj model;
    ASSERT_TRUE(build(model, data));

    model.setMeshesHidden(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(model.materials[i].drawRate, 0.0f);
    model.setMeshesHidden(false);
    model.hideMesh(1, true);
    EXPECT_EQ(model.materials[0].drawRate, 1.0f);
    EXPECT_EQ(model.materials[2].drawRate, 0.0f);
    model.hideMesh(7, true);  // past the count: nothing

    model.setMirrored(true);
    EXPECT_EQ(model.materials[0].cullMode, cModelMaterial::kCullClockwise);
    EXPECT_EQ(model.materials[1].cullMode, cModelMaterial::kCullNone);

    model.setShadowCast(false);
    EXPECT_EQ(model.materials[0].renderFlags & cModelMaterial::kCastsShadow, 0u);
    model.setMeshShadowCast(1, true);
    EXPECT_EQ(model.materials[2].renderFlags & cModelMaterial::kCastsShadow, 0u) << "record cannot cast";
    model.setMeshShadowCast(0, true);
    EXPECT_NE(model.materials[1].renderFlags & cModelMaterial::kCastsShadow, 0u);

    model.markSlicingMaterials(1, true);
    EXPECT_NE(model.materials[0].renderFlags & cModelMaterial::kSlicing1, 0u);
    EXPECT_EQ(model.materials[1].renderFlags & cModelMaterial::kSlicing1, 0u);
    model.markSlicingMaterials(1, false);
    EXPECT_EQ(model.materials[0].renderFlags & cModelMaterial::kSlicing1, 0u);

    model.setMaterialFlag(cModelMaterial::kFlag4000, true);
    model.setMaterialFlag(cModelMaterial::kZTest, false);  // not one of the three: nothing
    EXPECT_NE(model.materials[2].renderFlags & cModelMaterial::kFlag4000, 0u);
    EXPECT_NE(model.materials[2].renderFlags & cModelMaterial::kZTest, 0u);

    model.setMeshStateColour(0, 0.1f, 0.2f, 0.3f, 0.4f, 5, 6, 7);
    EXPECT_EQ(model.materials[1].state[3], 0.4f);
    EXPECT_EQ(model.materials[1].state[7], 0.4f);
    EXPECT_EQ(model.materials[1].state[6], 7.0f);
    EXPECT_EQ(model.materials[2].state[0], 0.0f);
    model.setMeshUvAnimationPair(1, 8.0f, 9.0f);
    EXPECT_EQ(model.materials[2].uvAnimation[3], 8.0f);
    EXPECT_EQ(model.materials[2].uvAnimation[7], 9.0f);
    model.setMeshEnvironmentEntry(1, 5);
    EXPECT_EQ(model.materials[2].environmentEntry, 5);
    EXPECT_EQ(model.materials[2].blendMode, 1u);

    model.drawOnRadarLayer();
    EXPECT_EQ(model.materials[0].renderFlags & cModelMaterial::kZTest, 0u);
    EXPECT_NE(model.drawFlags & cModelBase::kDrawRadarLayer, 0u);
    model.setSpecialDrawMode(3);
    EXPECT_EQ(model.drawFlags & cModelBase::kDrawFlag2, 0u);
    EXPECT_EQ(model.lightLevels, 4);
    EXPECT_EQ(model.lod.lostDistance, 0.0f);

    EXPECT_FLOAT_EQ(model.getBoundingRadius(), 2.0f);
    model.worldMatrix.m[1][1] = 3.0f;
    EXPECT_FLOAT_EQ(model.getBoundingRadius(), 6.0f);
    cObj bare;
    EXPECT_EQ(bare.getBoundingRadius(), -1.0f);
}

TEST_F(Registry, MeshListSizes)
{
    ModelFixture f;
    standardFixture(f);
    cModelData& data = f.build();
    f.meshRecords[0].lists[0].count = 4;
    f.meshRecords[0].lists[1].count = 6;
    f.meshRecords[1].lists[0].count = 3;
    cObj model;
    ASSERT_TRUE(build(model, data));
    EXPECT_EQ(model.meshListSize(0), 6u);
    EXPECT_EQ(model.meshListSize(2), 0u);
    const uint8_t both[2] = {1, 1}, second[2] = {0, 1};
    EXPECT_EQ(model.listSizeOfMeshes(both, 2), 9u);
    EXPECT_EQ(model.listSizeOfMeshes(second, 2), 3u);
    EXPECT_EQ(model.listSizeOfMeshes(both, 3), 0u) << "more than the mesh count";
}

TEST_F(Registry, CopyDrawStateFromAModelOfTheSameData)
{
    ModelFixture f;
    standardFixture(f);
    cModelData& data = f.build();
    cObj a, b;
    ASSERT_TRUE(build(a, data));
    ASSERT_TRUE(build(b, data));
    a.meshes[1].baseColour[0] = 0.25f;
    a.drawRate = 0.5f;
    a.materials[2].drawRate = 0.0f;
    ASSERT_TRUE(b.copyDrawState(a));
    EXPECT_EQ(b.meshes[1].baseColour[0], 0.25f);
    EXPECT_EQ(b.drawRate, 0.5f);
    EXPECT_EQ(b.materials[2].drawRate, 0.0f);
    EXPECT_NE(b.modelFlags & cModelBase::kModelFadeAllowed, 0u);
    EXPECT_NE(b.modelFlags & cModelBase::kModelMatricesChanged, 0u);
    cObj c;
    EXPECT_FALSE(c.copyDrawState(a)) << "other model data";
}

// ---- shading settings: options, pass settings and the manager's walks ------------------------

struct PlainSetting : cShaderSetting {
    bool apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*) override { return true; }
};
struct NamedSetting : cShaderSettingModelBase {
    explicit NamedSetting(const char* name) { setShaderName(name); }
    bool apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*) override { return true; }
};

// Shader-list entries 3 on, named, with the given settings.
void fillShaderList(const std::vector<std::pair<const char*, cShaderSetting*>>& entries)
{
    cXmlTree tree;
    tree.setNodeName(0, "ShaderSetting");
    for (auto [name, setting] : entries) tree.setNodeValue(tree.addChild(tree.addChild(0, "Entry"), "shader_name"), name);
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    ASSERT_TRUE(cShaderSetting::readScrShaderList(bytes.data(), uint32_t(bytes.size())));
    for (size_t i = 0; i < entries.size(); ++i) shaderList()[3 + i].setting = entries[i].second;
}

class Settings : public Registry {
protected:
    void TearDown() override
    {
        resetShaderList();
        Registry::TearDown();
    }
};

TEST_F(Settings, OptionsGiveRenderFlagsAndPassSettings)
{
    namespace ps = PassSettings;
    struct Case {
        const char* what;
        std::vector<int> options;
        bool skinned;
        uint16_t recordFlags;
        uint32_t flags;  // of kAll below
        cShaderSetting *depth, *shadow, *velocity;
    };
    using M = cModelMaterial;
    const uint32_t kAll = M::kOption20 | M::kOption4 | M::kUvScroll | M::kZWrite | M::kOption4And10 |
                          M::kTranslucent | M::kCastsShadow | M::kHasDepth;
    const Case cases[] = {
        {"no options, rigid", {}, false, 0x8, M::kZWrite | M::kCastsShadow, nullptr, &ps::shadowCaster[1], nullptr},
        {"option 10, skinned", {10}, true, 0x8, M::kZWrite | M::kCastsShadow | M::kHasDepth, &ps::depthMap[0],
         &ps::shadowCaster[0], &g_ShaderSettingObjVelocity},
        {"option 10, rigid, a record that cannot cast", {10}, false, 0, M::kZWrite | M::kHasDepth, &ps::depthMap[1],
         &ps::shadowCaster[1], &g_ShaderSettingScrVelocity},
        {"option 4 without 24: no shadow pass, no velocity", {4, 10}, false, 0x8,
         M::kOption4 | M::kOption4And10 | M::kZWrite | M::kCastsShadow | M::kHasDepth, &ps::cutoutDepthMap[1],
         nullptr, nullptr},
        {"option 4 alone does not cast", {4}, false, 0x8, M::kOption4 | M::kZWrite, nullptr, nullptr, nullptr},
        {"options 4 and 24", {4, 10, 24}, true, 0, M::kOption4 | M::kOption4And10 | M::kZWrite | M::kHasDepth,
         &ps::cutoutDepthMap[0], &ps::cutoutShadowCaster[0], &g_ShaderSettingObjVelocity},
        {"option 16: no shadow pass", {16, 10, 13}, false, 0, M::kZWrite | M::kHasDepth, &ps::depthMap[4], nullptr,
         &g_ShaderSettingScrVelocity},
        {"option 11, instanced", {10, 11}, false, 0, M::kZWrite | M::kHasDepth, &ps::depthMap[8],
         &ps::shadowCaster[7], &g_ShaderSettingScrVelocity},
        {"option 21: translucent, no z-write", {21}, false, 0, M::kTranslucent, nullptr, &ps::shadowCaster[1],
         nullptr},
        {"options 17 and 20", {17, 20}, false, 0, M::kUvScroll | M::kOption20 | M::kZWrite, nullptr,
         &ps::shadowCaster[1], nullptr},
    };
    for (const Case& c : cases) {
        PlainSetting setting;
        for (int o : c.options) setting.setOption(o, 1);
        fillShaderList({{"Opt", &setting}});
        ModelFixture f;
        f.mats = {{{}, c.recordFlags, 3, 0}};
        cModelData& data = f.build();
        if (c.skinned) data.vertexFormat = ModelFormat::kSkin;
        cObj model;
        ASSERT_TRUE(model.createMaterials(&data)) << c.what;
        const cModelMaterial& m = model.materials[0];
        EXPECT_EQ(m.setting, &setting) << c.what;
        EXPECT_EQ(m.renderFlags & kAll, c.flags) << c.what;
        EXPECT_NE(m.renderFlags & cModelMaterial::kParameterRefresh, 0u) << "setting index 3";
        EXPECT_EQ(m.depthPass, c.depth) << c.what;
        EXPECT_EQ(m.shadowPass, c.shadow) << c.what;
        EXPECT_EQ(m.velocityPass, c.velocity) << c.what;
    }
}

TEST_F(Settings, WhileAnEventOfTheThirdKindRunsOption4CastsThroughTheCutOutCaster)
{
    PlainSetting setting;
    setting.setOption(4, 1);
    fillShaderList({{"Alpha", &setting}});
    ModelFixture f;
    f.mats = {{{}, 0, 3, 0}};
    const ModelHooks saved = modelHooks();
    ModelHooks hooks = saved;
    hooks.eventModeQuery = [] { return 3u; };
    setModelHooks(hooks);
    cObj model;
    const bool made = model.createMaterials(&f.build());
    setModelHooks(saved);
    ASSERT_TRUE(made);
    EXPECT_EQ(model.materials[0].shadowPass, &PassSettings::cutoutShadowCaster[1]);
    model.materials[0].changeSetting(&setting);
    EXPECT_EQ(model.materials[0].shadowPass, nullptr) << "mode 1 again";
}

TEST_F(Settings, ASpecialPassDrawsDepthWithTheModelDepthAndAChangedSettingKeepsTheReplacement)
{
    PlainSetting depth, plain;
    depth.setOption(10, 1);
    fillShaderList({{"Depth", &depth}, {"Plain", &plain}});
    ModelFixture f;
    f.mats = {{{}, 0, 3, 0}, {{}, 0, 4, 0}};
    cObj model;
    ASSERT_TRUE(model.createMaterials(&f.build()));
    model.setSpecialPass(1);
    model.materials[0].changeSetting(&depth);
    EXPECT_EQ(model.materials[0].depthPass, &PassSettings::zmapEff()) << "it had a depth pass: the replacement";
    model.materials[1].specialPass = 2;
    model.materials[1].changeSetting(&depth);
    EXPECT_EQ(model.materials[1].depthPass, &PassSettings::modelDepth[1]) << "no depth before: the special pass";
    model.materials[1].changeSetting(&plain);
    EXPECT_EQ(model.materials[1].depthPass, &PassSettings::zmapEff()) << "kept from then on";
    EXPECT_NE(model.materials[1].renderFlags & cModelMaterial::kHasDepth, 0u);
}

TEST_F(Settings, TheParameterRefreshHandsTheBlockToTheSetting)
{
    struct Recording : PlainSetting {
        void prepareDraw(ShaderParamBlock* block, const void* material, const ShaderDrawContext* context) override
        {
            ++calls;
            lastBlock = block;
            lastMaterial = material;
            lastContext = context;
        }
        int calls = 0;
        const void* lastBlock = nullptr;
        const void* lastMaterial = nullptr;
        const ShaderDrawContext* lastContext = nullptr;
    } setting;
    fillShaderList({{"Rec", &setting}});
    ModelFixture f;
    f.textureIds = {0x1111};
    f.mats = {{{{0, 0}}, 0, 3, 0}, {{}, 0, 0, 0}};
    cObj model;
    ASSERT_TRUE(model.createMaterials(&f.build()));
    model.setParameterFloat1(0.5f);
    ShaderDrawContext context;
    model.prepareMaterials(1.0f / 60.0f, &context);
    EXPECT_EQ(setting.calls, 1) << "only the material of setting index 3 or more";
    EXPECT_EQ(setting.lastBlock, &model.materials[0].block);
    EXPECT_EQ(setting.lastMaterial, &model.materials[0]);
    EXPECT_EQ(setting.lastContext, &context);
    EXPECT_EQ(model.materials[0].parameterVector[0], 0.5f);
    EXPECT_EQ(model.materials[0].block.diffuse, &defaultEntry_) << "the diffuse texture of kind 0";
    EXPECT_EQ(model.materials[0].preparedFlags & cModelMaterial::kSamplersChanged, cModelMaterial::kSamplersChanged)
        << "the copy is taken before the rebind";
    EXPECT_EQ(model.materials[0].renderFlags & cModelMaterial::kSamplersChanged, 0u);
}

TEST_F(Settings, VfxChangesEveryMaterialWtrStopsAtTheFirstNonWaterMaterial)
{
    NamedSetting water("wtr00_XBCXX"), target("Wtr10_XBCXX");
    PlainSetting listed, other;
    fillShaderList({{"Wt_listed", &listed}, {"Skn00", &other}});
    ModelFixture f;
    standardFixture(f);
    cModelData& data = f.build();
    cObj model;
    ASSERT_TRUE(build(model, data));
    model.materials[0].setting = &water;
    model.materials[1].setting = &other;
    model.materials[2].setting = &listed;

    EXPECT_FALSE(applyWaterSettingToMaterials(&model, &target, 7, 0.5f));
    EXPECT_EQ(model.materials[0].setting, &target);
    EXPECT_EQ(model.materials[0].waterWord, 7u);
    EXPECT_EQ(model.materials[0].waterValue, 0.5f);
    EXPECT_EQ(model.materials[1].setting, &other) << "not a water shader: the walk ends";
    EXPECT_EQ(model.materials[2].setting, &listed) << "not reached";

    EXPECT_FALSE(applyWaterSettingToMaterial(model.materials[1], &target, 1, 1.0f));
    EXPECT_TRUE(applyWaterSettingToMaterial(model.materials[2], &target, 1, 1.0f)) << "named by its list entry";

    EXPECT_TRUE(applySettingToMaterials(&model, &water));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(model.materials[i].setting, &water) << i;
    EXPECT_TRUE(applyWaterSettingToMaterials(&model, &target, 0, 0.0f));

    EXPECT_FALSE(applySettingToMaterials(nullptr, &water));
    EXPECT_FALSE(applySettingToMaterials(&model, nullptr));
    cObj empty;
    EXPECT_TRUE(applySettingToMaterials(&empty, &water)) << "a model without materials";
}

TEST_F(Settings, TheManagersVariantsReachEveryMaterial)
{
    // The record's slots name the settings; an unskinned model takes the
    // setting created just before the named one.
    uint32_t record[20] = {};
    record[3] = 9;
    int vp = 0, vj = 0, wp = 0, wj = 0;
    cShaderSettingManager::vfxSlot(record, &vp, &vj);
    cShaderSettingManager::wtrSlot(record, &wp, &wj);
    NamedSetting first("Skn00"), vfx(SpecialShaderNames::vfxName(vp, vj)), second("Wtr00_plain"),
        wtr(SpecialShaderNames::wtrName(wp, wj));
    g_ShaderSettingManager.clear();
    for (cShaderSettingModelBase* s : {&first, &vfx, &second, &wtr}) ASSERT_TRUE(g_ShaderSettingManager.addSetting(s));
    g_ShaderSettingManager.buildSpecialIndexTables();
    ASSERT_EQ(g_ShaderSettingManager.findVfxSetting(record, false), &first);
    ASSERT_EQ(g_ShaderSettingManager.findWtrSetting(record, false), &second);

    ModelFixture f;
    standardFixture(f);
    cModelData& data = f.build();
    cObj model;
    ASSERT_TRUE(build(model, data));
    EXPECT_TRUE(applyVfxSetting(&model, record));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(model.materials[i].setting, &first) << i;
    EXPECT_FALSE(applyWtrSetting(&model, record, 1.0f)) << "\"Skn00\" does not begin with \"Wt\"";
    EXPECT_EQ(model.materials[0].setting, &first);
    for (int i = 0; i < 3; ++i) model.materials[i].setting = &wtr;
    EXPECT_TRUE(applyWtrSetting(&model, record, 2.0f));
    EXPECT_EQ(model.materials[2].setting, &second);
    EXPECT_EQ(model.materials[2].waterWord, 9u);
    EXPECT_EQ(model.materials[2].waterValue, 2.0f);

    // A skinned model takes the named setting itself.
    data.vertexFormat = ModelFormat::kSkin;
    EXPECT_TRUE(applyVfxSetting(&model, record));
    EXPECT_EQ(model.materials[1].setting, &vfx);

    EXPECT_FALSE(applyVfxSetting(nullptr, record));
    g_ShaderSettingManager.clear();
    g_ShaderSettingManager.buildSpecialIndexTables();
    EXPECT_FALSE(applyVfxSetting(&model, record)) << "no setting in the table";
}

}  // namespace
