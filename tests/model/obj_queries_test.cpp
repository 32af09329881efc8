// Object queries: the collision ancestor, the yaw toward a point and the
// player start positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lib/qtxtools/PackageWriter.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "model/PlayerPosInfo.h"
#include "system/math/Matrix.h"

namespace {

struct Entry {
    int16_t part;
    uint16_t parent;
    uint8_t enabled;
};

std::vector<uint8_t> entries(const std::vector<Entry>& list)
{
    std::vector<uint8_t> bytes(list.size() * 12, 0);
    for (size_t i = 0; i < list.size(); ++i) {
        std::memcpy(&bytes[i * 12], &list[i].part, 2);
        std::memcpy(&bytes[i * 12 + 2], &list[i].parent, 2);
        bytes[i * 12 + 8] = list[i].enabled;
    }
    return bytes;
}

TEST(ObjQueries, CollisionAncestor)
{
    struct Case {
        const char* name;
        std::vector<Entry> list;
        uint32_t entry;
        int32_t expected;
    };
    const Case cases[] = {
        {"parent enabled", {{5, 0xFFFF, 1}, {6, 0, 1}}, 1, 5},
        {"skips disabled ancestors", {{5, 0xFFFF, 1}, {7, 0, 0}, {6, 1, 1}}, 2, 5},
        {"own entry is not asked", {{5, 0xFFFF, 0}, {6, 0, 1}}, 1, -1},
        {"no parent", {{5, 0xFFFF, 1}}, 0, -1},
        {"no enabled entry on the chain", {{5, 0xFFFF, 0}, {6, 0, 0}, {7, 1, 1}}, 2, -1},
        {"a cycle", {{5, 1, 0}, {6, 0, 0}, {7, 0, 1}}, 2, -1},
        {"a parent past the list", {{5, 9, 0}, {6, 0, 1}}, 1, -1},
        {"an entry past the list", {{5, 0xFFFF, 1}}, 4, -1},
        {"the model itself", {{-1, 0xFFFF, 1}, {6, 0, 1}}, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = entries(c.list);
        cModelData data;
        data.slicing.raw = {bytes.data(), uint32_t(c.list.size())};
        cObj obj;
        obj.modelData = &data;
        EXPECT_EQ(obj.findCollisionAncestor(c.entry), c.expected);
        obj.modelData = nullptr;
    }
    cObj bare;
    EXPECT_EQ(bare.findCollisionAncestor(0), -1);
}

TEST(ObjQueries, YawToIsInModelSpace)
{
    cObj obj;
    // The object turned a quarter about y and standing at (1, 0, 1).
    Hw::cMatrix rot, model;
    MatrixRotationY(&rot, 1.5707964f);
    MatrixTranslation(&model, 1.0f, 0.0f, 1.0f);
    MatrixMultiply(&model, rot, model);
    obj.modelMatrix = model;
    MatrixInverseAffine(&obj.inverseModelMatrix, model);
    obj.position = {{1.0f, 0.0f, 1.0f}, 1.0f};
    struct Case {
        Hw::cVec3 point;
    };
    for (const Hw::cVec3 p : {Hw::cVec3{1, 0, 3}, Hw::cVec3{3, 5, 1}, Hw::cVec3{-2, 0, -2}}) {
        Hw::cVec4 local{}, origin{};
        const float pl[4] = {p.x, p.y, p.z, 1}, ol[4] = {1, 0, 1, 1};
        for (int j = 0; j < 3; ++j) {
            (&local.x)[j] = pl[0] * obj.inverseModelMatrix.m[0][j] + pl[1] * obj.inverseModelMatrix.m[1][j] +
                            pl[2] * obj.inverseModelMatrix.m[2][j] + obj.inverseModelMatrix.m[3][j];
            (&origin.x)[j] = ol[0] * obj.inverseModelMatrix.m[0][j] + ol[1] * obj.inverseModelMatrix.m[1][j] +
                             ol[2] * obj.inverseModelMatrix.m[2][j] + obj.inverseModelMatrix.m[3][j];
        }
        EXPECT_NEAR(obj.getYawTo(p), std::atan2(local.x - origin.x, local.z - origin.z), 1e-5f);
    }
    // Unturned: straight ahead (+z) is 0, +x is a quarter turn.
    cObj plain;
    MatrixIdentity(&plain.inverseModelMatrix);
    EXPECT_NEAR(plain.getYawTo({0, 0, 5}), 0.0f, 1e-6f);
    EXPECT_NEAR(plain.getYawTo({5, 0, 0}), 1.5707964f, 1e-6f);
    EXPECT_NEAR(plain.getYawTo({0, 0, -5}), 3.1415927f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Player start positions

std::string posFile(uint32_t count, uint32_t records, float y = 2.0f)
{
    std::string bytes(4 + records * 88, '\0');
    std::memcpy(&bytes[0], &count, 4);
    for (uint32_t i = 0; i < records; ++i) {
        const float v[4] = {float(i), y, -float(i), 0.5f * float(i)};
        std::memcpy(&bytes[4 + i * 88 + 4], v, 16);
    }
    return bytes;
}

struct Package {
    std::vector<uint8_t> bytes;
    Hw::cFilePackage package;
    explicit Package(const std::string& pos, bool withPos = true)
    {
        qtxtools::PackageWriter writer;
        writer.add("room.bxm", "x");
        if (withPos) writer.add("start.pos", pos);
        writer.build(bytes);
        package.setArchive(0, bytes.data(), bytes.size());
    }
};

TEST(PlayerPosInfo, LoadChecksTheFile)
{
    struct Case {
        const char* name;
        std::string file;
        bool withPos;
        bool loads;
        uint32_t count;
    };
    const Case cases[] = {
        {"three records", posFile(3, 3), true, true, 3},
        {"no pos file", "", false, false, 0},
        {"count past the file", posFile(4, 3), true, false, 0},
        {"absurd count", posFile(0xFFFFFFFFu, 1), true, false, 0},
        {"shorter than the count word", std::string(3, '\0'), true, false, 0},
        {"seventy records", posFile(70, 70), true, true, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Package p(c.file, c.withPos);
        cPlayerPosInfo info;
        EXPECT_EQ(info.load(p.package, 77), c.loads);
        EXPECT_EQ(info.count, c.count);
        if (!c.loads) continue;
        EXPECT_EQ(info.word, 77u);
        for (uint32_t i = 0; i < cPlayerPosInfo::kMaxRecords; ++i)
            EXPECT_EQ(info.table[i], i < c.count ? info.records + i * 88 + 24 : nullptr) << i;
    }
}

struct Placed {
    Hw::cVec3 position{}, rotation{};
    int calls = 0;
    Hw::cVec3 from{}, to{};
    uint32_t filter = 0;
    std::string label;
};
Placed gPlaced;
float gGround = 0.0f;
bool gHits = false;

TEST(PlayerPosInfo, SetPlayerPos)
{
    const ModelHooks saved = modelHooks();
    ModelHooks hooks = saved;
    hooks.playerExists = [] { return true; };
    hooks.playerSystemGroup = [] { return 3u; };
    hooks.setPlayerPositionRotation = [](const Hw::cVec3& p, const Hw::cVec3& r) {
        gPlaced.position = p;
        gPlaced.rotation = r;
        ++gPlaced.calls;
    };
    hooks.castRayImmediate = [](Hw::cVec3* hit, const Hw::cVec3& from, const Hw::cVec3& to, uint32_t filter,
                                const char* label) {
        gPlaced.from = from;
        gPlaced.to = to;
        gPlaced.filter = filter;
        gPlaced.label = label;
        if (gHits) *hit = {from.x, gGround, from.z};
        return gHits;
    };
    setModelHooks(hooks);
    Package p(posFile(3, 3, 2.0f));
    cPlayerPosInfo info;
    ASSERT_TRUE(info.load(p.package, 0));

    struct Case {
        const char* name;
        bool hits;
        float ground;
        uint32_t index;
        int calls;
        float y;
    };
    const Case cases[] = {
        {"empty ground keeps the height", false, 0.0f, 2, 1, 2.0f},
        {"lowered to the ground", true, 0.5f, 1, 1, 0.5f},
        {"raised to the ground", true, 3.0f, 1, 1, 3.0f},
        {"index past the count", true, 0.0f, 3, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gPlaced = Placed{};
        gHits = c.hits;
        gGround = c.ground;
        info.setPlayerPos(c.index);
        ASSERT_EQ(gPlaced.calls, c.calls);
        if (!c.calls) continue;
        EXPECT_FLOAT_EQ(gPlaced.position.x, float(c.index));
        EXPECT_FLOAT_EQ(gPlaced.position.y, c.y);
        EXPECT_FLOAT_EQ(gPlaced.position.z, -float(c.index));
        EXPECT_FLOAT_EQ(gPlaced.rotation.y, 0.5f * float(c.index));
        EXPECT_FLOAT_EQ(gPlaced.from.y, 4.5f);
        EXPECT_FLOAT_EQ(gPlaced.to.y, -23.0f);
        EXPECT_EQ(gPlaced.filter, (3u << 16) | 6u);
        EXPECT_EQ(gPlaced.label, "cPlayerPosInfo::setPlayerPos");
    }
    // No player: nothing happens.
    hooks.playerExists = [] { return false; };
    setModelHooks(hooks);
    gPlaced = Placed{};
    info.setPlayerPos(0);
    EXPECT_EQ(gPlaced.calls, 0);
    setModelHooks(saved);
}

TEST(PlayerPosInfo, GarbledFilesAreRefusedInBounds)
{
    // Every truncation of a valid file, and every count, read in bounds.
    const std::string good = posFile(2, 2);
    for (size_t n = 0; n <= good.size(); ++n) {
        std::string cut = good.substr(0, n);
        Package p(cut);
        cPlayerPosInfo info;
        const bool ok = info.load(p.package, 0);
        EXPECT_EQ(ok, n >= 4 + 2 * 88) << n;
    }
    for (const uint32_t count : {0u, 1u, 2u, 3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Package p(posFile(count, 2));
        cPlayerPosInfo info;
        EXPECT_EQ(info.load(p.package, 0), count <= 2) << count;
        info.setPlayerPos(count - 1);
    }
}

}  // namespace
