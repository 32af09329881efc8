// Signals and slots: capacities, order, removal during an emission and
// refusal of full or unknown signals.
#include <gtest/gtest.h>

#include <string>

#include "behavior_test_support.h"

namespace {

using namespace behaviortest;

class Signals : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        ASSERT_TRUE(createSignalManager());
    }
    void TearDown() override { destroySignalManager(); }
};

TEST_F(Signals, CapacityTable)
{
    struct Range {
        uint32_t first, last, capacity;
    } ranges[] = {{0, 8, 1},    {9, 10, 128},  {11, 13, 1},  {14, 15, 8},  {16, 17, 1},  {18, 20, 8},
                  {21, 21, 1},  {22, 22, 512}, {23, 23, 32}, {24, 25, 512}, {26, 28, 1}, {29, 29, 8},
                  {30, 31, 512}, {32, 32, 256}, {33, 43, 1}, {44, 55, 32}, {56, 58, 16}, {59, 60, 64}};
    uint32_t table[61] = {};
    for (const Range& r : ranges)
        for (uint32_t id = r.first; id <= r.last; ++id) table[id] = r.capacity;
    auto* manager = static_cast<SignalManagerImplement*>(getSignalManager());
    EXPECT_EQ(manager->signalCount(), 61u) << "made by the constructor";
    for (uint32_t id = 0; id <= 60; ++id) {
        Signal* signal = manager->findSignal(id);
        ASSERT_NE(signal, nullptr) << id;
        EXPECT_EQ(signal->capacity(), table[id]) << "id " << id;
    }
    EXPECT_EQ(SignalManagerImplement::capacityOf(61), 0u);
    EXPECT_EQ(manager->findSignal(61), nullptr);
}

TEST_F(Signals, FullOrUnknownSignalsRefuseWithoutNotifying)
{
    FnSlot first, second, stray;
    EXPECT_TRUE(connectSlot(13, &first));
    EXPECT_EQ(first.connects, 1);
    EXPECT_FALSE(connectSlot(13, &second)) << "signal 13 holds one slot";
    EXPECT_EQ(second.connects, 0);
    EXPECT_FALSE(connectSlot(61, &stray));
    EXPECT_EQ(stray.connects, 0);
    sendSignal(13);
    sendSignal(61);
    EXPECT_EQ(first.receives, 1);
    EXPECT_EQ(second.receives, 0);
    EXPECT_EQ(stray.receives, 0);
    EXPECT_FALSE(disconnectSlot(13, &second));
    EXPECT_EQ(second.disconnects, 0) << "not connected: nothing called";
    EXPECT_TRUE(disconnectSlot(13, &first));
    EXPECT_EQ(first.disconnects, 1);
}

TEST_F(Signals, ConnectionOrderAndRemovalDuringAnEmission)
{
    std::string heard;
    FnSlot a, b, c, d, late;
    a.onReceiveFn = [&](uint32_t, SignalContext*) { heard += 'a'; };
    b.onReceiveFn = [&](uint32_t id, SignalContext*) {
        heard += 'b';
        disconnectSlot(id, &b);  // removes itself
        connectSlot(id, &late);   // joins during the emission
    };
    c.onReceiveFn = [&](uint32_t, SignalContext*) { heard += 'c'; };
    d.onReceiveFn = [&](uint32_t id, SignalContext*) {
        heard += 'd';
        disconnectSlot(id, &a);  // an earlier slot leaves
    };
    late.onReceiveFn = [&](uint32_t, SignalContext*) { heard += 'L'; };
    for (FnSlot* s : {&a, &b, &c, &d}) ASSERT_TRUE(connectSlot(22, s));
    sendSignal(22);
    EXPECT_EQ(heard, "abcdL") << "nobody skipped, the late slot hears the same emission";
    heard.clear();
    sendSignal(22);
    EXPECT_EQ(heard, "cdL");
    for (FnSlot* s : {&c, &d, &late}) disconnectSlot(22, s);
}

TEST_F(Signals, ContextsAndNoManager)
{
    FnSlot s;
    Entity* seen = nullptr;
    s.onReceiveFn = [&](uint32_t, SignalContext* context) {
        if (context && context->isKindOf(&HoldEntitySignalContext::kTypeInfo))
            seen = static_cast<HoldEntitySignalContext*>(context)->entity;
    };
    ASSERT_TRUE(connectSlot(58, &s));
    Entity* marker = reinterpret_cast<Entity*>(uintptr_t(0x1000));
    HoldEntitySignalContext hold(marker);
    SignalContext plain;
    EXPECT_FALSE(plain.isKindOf(&HoldEntitySignalContext::kTypeInfo));
    sendSignalWithContext(58, &plain);
    EXPECT_EQ(seen, nullptr);
    sendSignalWithContext(58, &hold);
    EXPECT_EQ(seen, marker);
    // Destroying the manager only tells its slots; they stay their owners'.
    destroySignalManager();
    EXPECT_EQ(s.disconnects, 1);
    sendSignal(58);
    EXPECT_EQ(s.receives, 2);
    EXPECT_FALSE(connectSlot(58, &s));
}

}  // namespace
