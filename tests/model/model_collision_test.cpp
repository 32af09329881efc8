// Model collision bodies: which shapes of which collision entries become
// bodies, on which part, with which construction values and information.
// The physics side is a double in the model hook table.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "platform/physics/PhysicsKit.h"

namespace {

struct Made {
    uint32_t materialId;
    float scale;
    uint32_t presetId;
    uint32_t filterInfo;
    Hw::cMatrix matrix;
    std::vector<Hw::cVec4> vertices;
    uint32_t triangleCount;
    uint32_t vertexWord;
    bool addToWorld;
};

struct Recorder {
    int clears = 0;
    std::vector<Made> made;
    std::vector<ModelBodyInfo> added;
    Made pending{};
};
Recorder* g_rec = nullptr;

// Stand-in body handles: the double never dereferences them.
phys::RigidBody* fakeBody(size_t n) { return reinterpret_cast<phys::RigidBody*>(uintptr_t(0x1000 + 16 * n)); }

struct HookScope {
    Recorder rec;
    ModelHooks saved = modelHooks();
    HookScope()
    {
        g_rec = &rec;
        ModelHooks h;
        h.clearBodyList = [](RigidBodyList*) { ++g_rec->clears; };
        h.applyRigidMaterial = [](uint32_t id, float scale, phys::RigidBodyInfo& info) {
            g_rec->pending.materialId = id;
            g_rec->pending.scale = scale;
            info.mass = scale * 2.0f;
            return id != 99;
        };
        h.getRigidPresetValue = [](uint32_t id, uint32_t* value) {
            g_rec->pending.presetId = id;
            if (id == 0) return false;
            *value = id * 10;
            return true;
        };
        h.createHullFromVertices = [](phys::RigidBodyInfo& info, const Hw::cMatrix& m, const Hw::cVec4* v,
                                      const uint16_t*, uint32_t triangles, uint32_t vertexWord, bool addToWorld) {
            Made& p = g_rec->pending;
            p.filterInfo = info.filterInfo;
            p.matrix = m;
            const int32_t n = int16_t(vertexWord & 0xFFFF);
            p.vertices.assign(v, v + n);
            p.triangleCount = triangles;
            p.vertexWord = vertexWord;
            p.addToWorld = addToWorld;
            g_rec->made.push_back(p);
            g_rec->pending = {};
            return fakeBody(g_rec->made.size());
        };
        h.addBodyToList = [](RigidBodyList*, phys::RigidBody*, const ModelBodyInfo& info) {
            g_rec->added.push_back(info);
            return true;
        };
        setModelHooks(h);
    }
    ~HookScope()
    {
        setModelHooks(saved);
        g_rec = nullptr;
    }
};

struct Entry {
    int16_t part;
    uint16_t parent;
    int16_t firstShape;
    int16_t shapeCount;
    uint8_t enabled;
};

struct Shape {
    float volume;
    int16_t material;
    uint16_t preset;
    uint8_t kind;
    uint32_t vertexWord = 3;  // count in the low half, flags in the high half
    uint32_t indexCount = 6;
};

// A model data with its collision entries and shapes; every shape's
// geometry is the same small vertex list.
struct CollisionModel {
    std::vector<uint8_t> raw;
    std::vector<ModelSlice6> pair6;
    std::vector<ModelSlice8> pair8;
    std::vector<Hw::cVec4> vertices{{{1, 2, 3}, 1}, {{4, 5, 6}, 1}, {{7, 8, 9}, 1}};
    uint16_t indices[6] = {0, 1, 2, 2, 1, 0};
    cModelData data;

    CollisionModel(const std::vector<Entry>& entries, const std::vector<Shape>& shapes, bool animated = false)
    {
        raw.assign(entries.size() * 12, 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            uint8_t* e = &raw[i * 12];
            std::memcpy(e, &entries[i].part, 2);
            std::memcpy(e + 2, &entries[i].parent, 2);
            std::memcpy(e + 4, &entries[i].firstShape, 2);
            std::memcpy(e + 6, &entries[i].shapeCount, 2);
            e[8] = entries[i].enabled;
        }
        for (const Shape& s : shapes) {
            ModelSlice6 g{};
            g.first = reinterpret_cast<const uint8_t*>(vertices.data());
            g.word3 = s.vertexWord;
            g.second = reinterpret_cast<const uint8_t*>(indices);
            g.word4 = s.indexCount;
            pair6.push_back(g);
            ModelSlice8 r{};
            r.floats[0] = s.volume;
            r.halves[0] = uint16_t(s.material);
            r.halves[1] = s.preset;
            r.byte = s.kind;
            pair8.push_back(r);
        }
        data.slicing.raw = {raw.empty() ? nullptr : raw.data(), uint32_t(entries.size())};
        data.slicing.pair6 = pair6.data();
        data.slicing.count6 = uint32_t(pair6.size());
        data.slicing.pair8 = pair8.data();
        data.slicing.count8 = uint32_t(pair8.size());
        data.animatedParameterCount = animated ? 4 : 0;
    }
};

// An object on the model with three part records, each with its own
// translation, and a collision system group.
struct TestObj {
    cObj obj;
    uint32_t group = 0x2A;
    explicit TestObj(cModelData& data, uint32_t dataId = 0x1234)
    {
        obj.modelData = &data;
        obj.dataId = dataId;
        obj.systemGroupRecord = &group;
        obj.worldMatrix.m[3][0] = 100.0f;
        EXPECT_TRUE(obj.partsBlock.create(3, 1));
        for (int i = 0; i < 3; ++i) obj.parts()[i].worldMatrix.m[3][0] = float(i + 1);
    }
    ~TestObj()
    {
        obj.modelData = nullptr;
        obj.systemGroupRecord = nullptr;
    }
};

// The list is only handed on to the hooks.
RigidBodyList& fakeList()
{
    static uint64_t storage;
    return *reinterpret_cast<RigidBodyList*>(&storage);
}

TEST(ModelCollision, NoEntriesGivesAnEmptyListAndSucceeds)
{
    HookScope hooks;
    CollisionModel model({}, {});
    TestObj t(model.data);
    EXPECT_FALSE(t.obj.hasModelCollision());
    EXPECT_TRUE(t.obj.buildModelCollision(fakeList()));
    EXPECT_EQ(hooks.rec.clears, 1);
    EXPECT_TRUE(hooks.rec.made.empty());
    EXPECT_TRUE(hooks.rec.added.empty());

    // Without model data the list is still emptied, and the build fails.
    cObj bare;
    EXPECT_FALSE(bare.hasModelCollision());
    EXPECT_FALSE(bare.buildModelCollision(fakeList()));
    EXPECT_EQ(hooks.rec.clears, 2);
}

TEST(ModelCollision, HasModelCollisionAsksForAnEnabledEntry)
{
    CollisionModel off({{0, 0xFFFF, 0, 0, 0}, {1, 0, 0, 0, 0}}, {});
    CollisionModel on({{0, 0xFFFF, 0, 0, 0}, {1, 0, 0, 0, 1}}, {});
    TestObj a(off.data), b(on.data);
    EXPECT_FALSE(a.obj.hasModelCollision());
    EXPECT_TRUE(b.obj.hasModelCollision());
}

TEST(ModelCollision, BodyKindsFollowTheAnimatedParameters)
{
    struct Case {
        uint8_t kind;
        bool animated;
        bool made;
    };
    const Case cases[] = {
        {0, false, true}, {0, true, true},  {1, false, false}, {1, true, false},
        {2, false, false}, {2, true, true}, {3, false, true},  {3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " animated " << c.animated);
        HookScope hooks;
        CollisionModel model({{1, 0xFFFF, 0, 1, 1}}, {{1.0f, 5, 6, c.kind}}, c.animated);
        TestObj t(model.data);
        EXPECT_TRUE(t.obj.buildModelCollision(fakeList()));
        EXPECT_EQ(hooks.rec.made.size(), c.made ? 1u : 0u);
        EXPECT_EQ(hooks.rec.added.size(), c.made ? 1u : 0u);
    }
}

TEST(ModelCollision, BodiesCarryTheirPartMaterialAndInformation)
{
    HookScope hooks;
    // Entry 0 is disabled (no bodies) but enabled entry 1 is the ancestor of
    // entry 2; entry 3 hangs on the object itself; entry 4 names a part the
    // object lacks.
    CollisionModel model(
        {
            {2, 0xFFFF, 0, 1, 0},
            {0, 0xFFFF, 0, 1, 1},
            {2, 1, 1, 2, 1},
            {-1, 0xFFFF, 0, 1, 1},
            {7, 0xFFFF, 0, 1, 1},
        },
        {
            {0.5f, 3, 0, 0},
            {2.0f, -2, 8, 0, 0x00010003u, 7},
            {3.0f, 4, 9, 0},
        });
    TestObj t(model.data);
    ASSERT_TRUE(t.obj.buildModelCollision(fakeList()));

    ASSERT_EQ(hooks.rec.made.size(), 4u);
    ASSERT_EQ(hooks.rec.added.size(), 4u);
    struct Expect {
        float x;  // translation of the carrying part
        uint32_t material;
        float scale;
        uint32_t preset;
        uint32_t presetValue;
        int32_t part;
        int32_t ancestor;
        bool addToWorld;
        uint32_t triangles;
    };
    const Expect expected[] = {
        {1.0f, 3, 0.5f, 0, 0, 0, -1, false, 2},
        {3.0f, 0xFFFFFFFEu, 2.0f, 8, 80, 2, 0, true, 2},
        {3.0f, 4, 3.0f, 9, 90, 2, 0, false, 2},
        {100.0f, 3, 0.5f, 0, 0, -1, -1, false, 2},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Made& m = hooks.rec.made[i];
        const ModelBodyInfo& info = hooks.rec.added[i];
        const Expect& e = expected[i];
        EXPECT_EQ(m.matrix.m[3][0], e.x);
        EXPECT_EQ(m.materialId, e.material);
        EXPECT_EQ(m.scale, e.scale);
        EXPECT_EQ(m.presetId, e.preset);
        EXPECT_EQ(m.filterInfo, (0x2Au << 16) | 11u);
        EXPECT_EQ(m.addToWorld, e.addToWorld);
        EXPECT_EQ(m.triangleCount, e.triangles);
        ASSERT_EQ(m.vertices.size(), 3u);
        EXPECT_EQ(m.vertices[2].y, 8.0f);
        EXPECT_EQ(info.dataId, 0x1234u);
        EXPECT_EQ(info.partIndex, e.part);
        EXPECT_EQ(info.ancestorPart, e.ancestor);
        EXPECT_EQ(info.materialId, e.material);
        EXPECT_EQ(info.presetValue, e.presetValue);
    }
}

TEST(ModelCollision, TheRootPartObjectHangsEveryEntryOnPartZero)
{
    HookScope hooks;
    CollisionModel model({{0, 0xFFFF, 0, 1, 1}, {2, 0, 0, 1, 1}}, {{1.0f, 1, 0, 0}});
    TestObj t(model.data, 0x2020c);
    ASSERT_TRUE(t.obj.buildModelCollision(fakeList()));
    ASSERT_EQ(hooks.rec.added.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(hooks.rec.added[i].partIndex, 0);
        EXPECT_EQ(hooks.rec.added[i].ancestorPart, -1);
        EXPECT_EQ(hooks.rec.made[i].matrix.m[3][0], 1.0f);
    }
}

TEST(ModelCollision, ShapesThatMakeNoBody)
{
    struct Case {
        const char* name;
        Entry entry;
        Shape shape;
    };
    const Case cases[] = {
        {"shape index past the records", {0, 0xFFFF, 1, 1, 1}, {1.0f, 1, 0, 0}},
        {"negative shape index", {0, 0xFFFF, -1, 1, 1}, {1.0f, 1, 0, 0}},
        {"negative shape count", {0, 0xFFFF, 0, -3, 1}, {1.0f, 1, 0, 0}},
        {"no vertices", {0, 0xFFFF, 0, 1, 1}, {1.0f, 1, 0, 0, 0}},
        {"vertex count negative as 16 bits", {0, 0xFFFF, 0, 1, 1}, {1.0f, 1, 0, 0, 0x8000}},
        {"part outside the records", {3, 0xFFFF, 0, 1, 1}, {1.0f, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookScope hooks;
        CollisionModel model({c.entry}, {c.shape});
        TestObj t(model.data);
        EXPECT_TRUE(t.obj.buildModelCollision(fakeList()));
        EXPECT_TRUE(hooks.rec.made.empty());
    }
}

TEST(ModelCollision, VerticesOutsideTheModelImageAreRefused)
{
    HookScope hooks;
    // The model file's image: shape 0's three points end exactly at its
    // end, shape 1 claims a fourth past it.
    std::vector<Hw::cVec4> image(8, Hw::cVec4{{1, 1, 1}, 1});
    CollisionModel model({{0, 0xFFFF, 0, 2, 1}}, {{1.0f, 1, 0, 0, 3}, {1.0f, 1, 0, 0, 4}});
    for (ModelSlice6& g : model.pair6) g.first = reinterpret_cast<const uint8_t*>(&image[5]);
    cModelDataBuilder builder;
    builder.image = reinterpret_cast<const uint8_t*>(image.data());
    builder.imageSize = uint32_t(image.size() * sizeof(Hw::cVec4));
    model.data.builder = &builder;
    TestObj t(model.data);
    EXPECT_TRUE(t.obj.buildModelCollision(fakeList()));
    ASSERT_EQ(hooks.rec.made.size(), 1u);
    EXPECT_EQ(hooks.rec.made[0].vertices.size(), 3u);
    model.data.builder = nullptr;
    builder.image = nullptr;
}

// Garbled entries and shape records read nothing outside the model's
// tables and image (run under AddressSanitizer).
TEST(ModelCollision, GarbledEntriesStayInBounds)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        HookScope hooks;
        std::vector<Entry> entries(rng() % 9);
        for (Entry& e : entries) {
            e = {int16_t(int32_t(rng() % 8) - 2), uint16_t(rng() % 3 == 0 ? 0xFFFF : rng() % 12),
                 int16_t(int32_t(rng() % 10) - 3), int16_t(int32_t(rng() % 10) - 3), uint8_t(rng() % 3)};
        }
        std::vector<Shape> shapes(rng() % 5);
        for (Shape& s : shapes) s = {1.0f, int16_t(rng()), uint16_t(rng()), uint8_t(rng() % 6), uint32_t(rng())};
        std::vector<uint8_t> bytes(64 + rng() % 256);
        CollisionModel model(entries, shapes, round % 2 == 0);
        for (ModelSlice6& g : model.pair6) g.first = bytes.data() + rng() % (bytes.size() + 1);
        cModelDataBuilder builder;
        builder.image = bytes.data();
        builder.imageSize = uint32_t(bytes.size());
        model.data.builder = &builder;
        TestObj t(model.data, round % 7 == 0 ? 0x2020c : 0x10);
        t.obj.hasModelCollision();
        EXPECT_TRUE(t.obj.buildModelCollision(fakeList()));
        for (const Made& m : hooks.rec.made) EXPECT_LE(m.vertices.size() * 16, bytes.size());
        model.data.builder = nullptr;
        builder.image = nullptr;
    }
}

}  // namespace
