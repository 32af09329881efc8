#include "effect/EspControler.h"
#include "effect/EspManager.h"
#include "effect/EspRequest.h"
#include "system/math/Matrix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct RecordingManager : EspManager {
    std::vector<EspCreateArgs> created;
    uint32_t result = 1;
    float rate = 0, time = -1;
    uint32_t group = 0, owner = 99, include = 99;

    uint32_t create(const EspCreateArgs& args) override
    {
        created.push_back(args);
        return result;
    }
    void retimeGroup(float r, float t, uint32_t g, uint32_t o, uint32_t i) override
    {
        rate = r, time = t, group = g, owner = o, include = i;
    }
};

struct GlobalManagerScope {
    explicit GlobalManagerScope(EspManager* m) { previous = EspManager::setGlobal(m); }
    ~GlobalManagerScope() { EspManager::setGlobal(previous); }
    EspManager* previous;
};

}  // namespace

TEST(EspId, Arithmetic)
{
    EXPECT_EQ(EspId::fromLocal(5), 0x1005u);
    EXPECT_EQ(EspId::fromShared(5), 0x2005u);
    EXPECT_EQ(EspId::make(1, 5), 0x20010005u);
    struct Case {
        uint32_t in, out;
    } cases[] = {{0x7C0000, 0},         {0x1000F, 0x10010}, {0x10100, 0x10010}, {0x2020B, 0x20200},
                 {0x3030D, 0x30300},    {0x28140, 0x28010}, {0x20010, 0x20010}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (const Case& c : cases) EXPECT_EQ(EspId::effectOwnerOf(c.in), c.out) << std::hex << c.in;
}

TEST(EspRequest, SettersAndPlacement)
{
    EspRequest r;
    cEspControler* slot = nullptr;
    r.setControllerSlot(&slot);
    r.setWord32(1);
    r.setWord33(2);
    r.setWord35(16);
    r.setWord41(4);
    r.setScaleWord(2.5f);
    r.setId16(773);
    EXPECT_EQ(r.controllerSlot, &slot);
    EXPECT_EQ(r.word32, 1u);
    EXPECT_EQ(r.word33, 2u);
    EXPECT_EQ(r.word35, 16u);
    EXPECT_EQ(r.word41, 4u);
    EXPECT_EQ(r.scale, 2.5f);
    EXPECT_EQ(r.id16, 773);

    r.setPosition(1, 2, 3);
    r.setRotation(0, 0, 0);  // identity rotation, old translation kept
    Hw::cMatrix expect;
    MatrixTranslation(&expect, 1, 2, 3);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(r.matrix.m[i][j], expect.m[i][j]);

    r.setRotation(0.3f, -0.4f, 0.5f);
    Hw::cMatrix x, y, z, xy, xyz;
    MatrixRotationX(&x, 0.3f);
    MatrixRotationY(&y, -0.4f);
    MatrixRotationZ(&z, 0.5f);
    MatrixMultiply(&xy, y, z);
    MatrixMultiply(&xyz, x, xy);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(r.matrix.m[i][j], xyz.m[i][j]);
    EXPECT_EQ(r.matrix.m[3][0], 1.0f);
    EXPECT_EQ(r.matrix.m[3][2], 3.0f);
    EXPECT_EQ(r.matrix.m[3][3], 1.0f);

    Hw::cMatrix m;
    MatrixScaling(&m, 2, 3, 4);
    r.setMatrix(m);
    EXPECT_EQ(r.matrix.m[2][2], 4.0f);
    EXPECT_EQ(r.matrix.m[3][0], 0.0f);
}

TEST(EspRequest, StartEffectUsesTheRequestsManagerOrTheGlobalOne)
{
    RecordingManager own, global;
    GlobalManagerScope scope(&global);
    EspRequest r;
    r.setWord32(11);
    r.setId16(261);
    r.setPosition(4, 5, 6);
    const uint32_t free[2] = {7, 0xFFFFFFFFu};
    const uint32_t taken[2] = {7, 0};
    cEspControler controller;

    EXPECT_FALSE(EspRequest::startEffect(3, 1, nullptr, r, &controller, taken, 0));
    EXPECT_TRUE(global.created.empty());

    EXPECT_TRUE(EspRequest::startEffect(3, 1, nullptr, r, &controller, free, 2));
    ASSERT_EQ(global.created.size(), 1u);
    const EspCreateArgs& a = global.created[0];
    EXPECT_EQ(a.effectNumber, 3u);
    EXPECT_EQ(a.dataIndex, 1u);
    EXPECT_EQ(a.controller, &controller);
    EXPECT_EQ(a.targetWord, 7u);
    EXPECT_EQ(a.word32, 11u);
    EXPECT_EQ(a.id16, 261);
    EXPECT_EQ(a.matrix.m[3][1], 5.0f);
    EXPECT_EQ(a.mode, 2u);

    global.result = 0;
    EXPECT_FALSE(EspRequest::startEffect(3, 1, nullptr, r, nullptr, free, 0));
    r.manager = &own;
    EXPECT_TRUE(EspRequest::startEffect(3, 1, nullptr, r, nullptr, free, 0));
    EXPECT_EQ(own.created.size(), 1u);
    EXPECT_EQ(global.created.size(), 2u);
}

TEST(EspRequest, WithoutAnEffectSystemNothingStarts)
{
    EspRequest r;
    const uint32_t free[2] = {0, 0xFFFFFFFFu};
    EXPECT_FALSE(EspRequest::startEffect(0, 0, nullptr, r, nullptr, free, 0));
}

TEST(EspFront, ForwardsToTheGlobalManager)
{
    RecordingManager global;
    GlobalManagerScope scope(&global);
    EspFront::retimeGroup(0.5f, 0x80000000u);
    EXPECT_EQ(global.rate, 0.5f);
    EXPECT_EQ(global.time, 0.0f);
    EXPECT_EQ(global.group, 0x80000000u);
    EXPECT_EQ(global.owner, 0u);
    EspFront::retimeGroupWithTime(30.0f, 2.0f, 3);
    EXPECT_EQ(global.time, 30.0f);
    EXPECT_EQ(global.rate, 2.0f);
    EXPECT_EQ(global.group, 3u);

    uint32_t first = EspFront::swapControlWord(5);
    EXPECT_EQ(EspFront::swapControlWord(6), 5u);
    EXPECT_EQ(EspFront::swapControlWord(first), 6u);
}

TEST(EspControler, PositionRecord)
{
    EspControllerHitStrip c;
    EXPECT_EQ(c.kind(), cEspControler::kKindHitStrip);
    EXPECT_FALSE(c.isDead());
    Hw::cVec3 out{9, 9, 9};
    EXPECT_FALSE(c.getPosition(&out));
    EXPECT_EQ(out.x, 9.0f);
    c.setPosition(1, 2, 3);
    EXPECT_TRUE(c.getPosition(&out));
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 3.0f);
    c.reset();
    out = Hw::cVec3{7, 7, 7};
    EXPECT_FALSE(c.getPosition(&out));
    EXPECT_EQ(out.z, 7.0f);
}

TEST(EspControler, DeadMarker)
{
    struct Probe : cEspControler {
        void setMarker(uint32_t m) { marker_ = m; }
    } c;
    EXPECT_FALSE(c.isDead(0));
    c.setMarker(cEspControler::kDeadMarker);
    EXPECT_TRUE(c.isDead(0));
    c.setMarker(0);
    EXPECT_TRUE(c.isDead(0));
    c.setMarker(cEspControler::kLiveMarker);
    EXPECT_FALSE(c.isDead(0));
}

TEST(EspControler, PositionIsReadWholeWhileAnotherThreadWritesIt)
{
    cEspControler c;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); i = (i + 1) % 1000) c.setPosition(float(i), float(i), float(i));
    });
    for (int i = 0; i < 20000; ++i) {
        Hw::cVec3 p;
        if (c.getPosition(&p)) {
            ASSERT_EQ(p.x, p.y);
            ASSERT_EQ(p.y, p.z);
        }
    }
    stop = true;
    writer.join();
}
