#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <cmath>
#include <limits>
#include <random>

#include "script_fixture.h"

using lib::ScriptContext;
using scripttest::bitsOf;
using scripttest::floatOf;
using scripttest::Script;

TEST(ScriptContext, WaitSuspendsForTheGivenNumberOfRuns)
{
    Script s;
    s.w.op(1).u8(7).op(132).op(0);
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(s.start());
    EXPECT_EQ(s.ctx.state, ScriptContext::kStopped);  // start leaves the state alone
    EXPECT_EQ(s.ctx.run(), 7u);
    EXPECT_EQ(s.ctx.state, ScriptContext::kWaiting);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.ctx.run(), 1u) << i;
    EXPECT_EQ(s.ctx.run(), 7u);
    EXPECT_EQ(s.ctx.state, ScriptContext::kStopped);
    EXPECT_EQ(s.ctx.ip, 0u);
    EXPECT_EQ(s.ctx.run(), 1u);  // nothing left to run
    EXPECT_TRUE(s.start());       // a halted context starts again
}

TEST(ScriptContext, WaitOfZeroContinuesAndSuspendedContextsDoNotRun)
{
    Script s;
    s.w.op(1).u8(0).op(132).op(1).u8(9).op(0);
    EXPECT_EQ(s.runOnce(), 9u);

    Script t;
    t.w.op(1).u8(9).op(0);
    ASSERT_TRUE(t.load());
    ASSERT_TRUE(t.start());
    t.ctx.state = ScriptContext::kSuspended;
    EXPECT_EQ(t.ctx.run(), 1u);
    EXPECT_FALSE(t.start());  // not stopped
    t.ctx.state = ScriptContext::kStopped;
    EXPECT_EQ(t.ctx.run(), 9u);
}

TEST(ScriptContext, JumpDisplacementsCountFromTheOperand)
{
    Script s;
    s.w.op(1).u8(5).op(122).i32(0);  // lands on the displacement's first byte: 0, a halt
    EXPECT_EQ(s.runOnce(), 5u);
    EXPECT_EQ(s.ctx.ip, 0u);

    // Conditional jumps, 32- and 8-bit, taken and not taken.
    Script t;
    t.w.op(1).u8(0).op(123);
    uint32_t operand = t.w.here();
    t.w.i32(0).op(1).u8(1).op(0);  // skipped
    t.w.patchJump32(operand, t.w.here());
    t.w.op(1).u8(3).op(126).u8(3).op(1).u8(4).op(0);  // acc 3 is not 0: falls through to 4
    EXPECT_EQ(t.runOnce(), 4u);
}

TEST(ScriptContext, StartWithAnEntryCallsItAsAFunction)
{
    struct Case {
        int32_t fpOffset;
        uint32_t expected;
    } cases[] = {{0, 0u}, {4, lib::ScriptSpace::kHaltAddress}, {8, 41u}, {12, 42u}};
    for (const Case& c : cases) {
        Script s;
        s.w.op(0);
        uint32_t entry = s.w.here();
        s.w.op(18).i32(c.fpOffset).op(130);
        ASSERT_TRUE(s.load());
        uint32_t words[2];
        lib::ScriptArgs args{0, 2, words};
        ASSERT_TRUE(args.pushWord(41));
        ASSERT_TRUE(args.pushWord(42));
        ASSERT_TRUE(s.start(lib::ScriptSpace::kImageBase + entry, &args));
        EXPECT_EQ(s.ctx.sp, s.stackTop() - 16);
        EXPECT_EQ(s.ctx.fp, s.ctx.sp);
        EXPECT_EQ(s.ctx.run(), c.expected) << c.fpOffset;
        EXPECT_EQ(s.ctx.state, ScriptContext::kStopped);
        EXPECT_EQ(s.ctx.ip, 0u);
    }
}

TEST(ScriptContext, TopLevelStartPlacesTheArgumentsAtTheFrame)
{
    Script s;
    s.w.op(18).i32(4).op(0);
    ASSERT_TRUE(s.load());
    uint32_t words[3];
    lib::ScriptArgs args{0, 3, words};
    ASSERT_TRUE(args.pushWord(5));
    ASSERT_TRUE(args.pushWord(6));
    ASSERT_TRUE(s.start(0, &args));
    EXPECT_EQ(s.ctx.ip, s.module.codeStart());
    EXPECT_EQ(s.ctx.fp, s.stackTop() - 8);
    EXPECT_EQ(s.ctx.run(), 6u);
}

TEST(ScriptContext, ArgumentListPushes)
{
    uint32_t words[3] = {};
    lib::ScriptArgs args{0, 3, words};
    EXPECT_TRUE(args.pushWord(1));
    EXPECT_TRUE(args.pushDouble(2.5));
    EXPECT_FALSE(args.pushWord(4));
    EXPECT_EQ(args.count, 3u);
    double d;
    std::memcpy(&d, words + 1, 8);
    EXPECT_EQ(d, 2.5);

    lib::ScriptArgs blocks{0, 3, words};
    EXPECT_TRUE(blocks.pushBlock("abcde", 5));  // two words, the second padded
    EXPECT_EQ(blocks.count, 2u);
    EXPECT_EQ(words[1], uint32_t('e'));
    EXPECT_FALSE(blocks.pushBlock("abcde", 5));
    EXPECT_FALSE(blocks.pushDouble(1.0));
    EXPECT_EQ(blocks.count, 2u);
}

namespace {
// Runs `left op right` on 32-bit words: push left, load right, opcode.
uint32_t binary(uint32_t left, uint8_t op, uint32_t right)
{
    Script s;
    s.w.op(3).u32(left).op(135).op(3).u32(right).op(op).op(0);
    return s.runOnce();
}

uint32_t binaryDouble(double left, uint8_t op, double right)
{
    Script s;
    s.w.op(4).f64(left).op(136).op(4).f64(right).op(op).op(0);
    s.runOnce();
    return s.ctx.word();
}

uint32_t unary(uint32_t value, uint8_t op)
{
    Script s;
    s.w.op(3).u32(value).op(op).op(0);
    return s.runOnce();
}
}  // namespace

TEST(ScriptContext, IntegerOperationsTakeTheLeftOperandFromTheStack)
{
    const uint32_t m1 = 0xFFFFFFFFu;
    struct Case {
        uint32_t left;
        uint8_t op;
        uint32_t right;
        uint32_t expected;
    } cases[] = {
        {7, 56, 5, 12},           {7, 59, 5, 2},           {5, 59, 7, m1 - 1},        {6, 62, 7, 42},
        {0x10000, 63, 0x10000, 0}, {m1 - 6, 66, 2, 0x7FFFFFFC}, {uint32_t(-7), 67, 2, uint32_t(-3)},
        {m1, 70, 10, 5},          {uint32_t(-7), 71, 2, uint32_t(-1)}, {0x80000000u, 72, 33, 0x40000000u},
        {0x80000000u, 73, 4, 0xF8000000u}, {1, 74, 35, 8}, {0b1100, 75, 0b1010, 0b1000}, {0b1100, 76, 0b1010, 0b0110},
        {0b1100, 77, 0b1010, 0b1110}, {3, 99, 3, 1},          {3, 102, 3, 0},            {m1, 105, 0, 1},
        {m1, 111, 0, 0},          {2, 108, 2, 1},          {2, 112, 2, 1},            {m1, 113, 0, 0},
        {m1, 119, 0, 1},          {0, 116, 0, 1},          {0, 120, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(binary(c.left, c.op, c.right), c.expected) << int(c.op) << " " << c.left << " " << c.right;
    }
}

TEST(ScriptContext, UnaryOperationsAndImmediates)
{
    EXPECT_EQ(unary(5, 78), uint32_t(-5));
    EXPECT_EQ(unary(0, 81), 0xFFFFFFFFu);
    EXPECT_EQ(unary(0, 121), 1u);
    EXPECT_EQ(unary(9, 121), 0u);
    EXPECT_EQ(unary(9, 54), 1u);
    EXPECT_EQ(unary(uint32_t(-3), 46), bitsOf(-3.0f));
    EXPECT_EQ(unary(0xFFFFFFFFu, 48), bitsOf(4294967296.0f));
    EXPECT_EQ(unary(bitsOf(-2.75f), 50), uint32_t(-2));
    EXPECT_EQ(unary(bitsOf(std::numeric_limits<float>::quiet_NaN()), 50), 0u);

    Script a;
    a.w.op(5).u8(1).op(0);
    EXPECT_EQ(a.runOnce(), 0xFFFFFFFFu);
    Script b;
    b.w.op(6).u16(0).op(0);
    EXPECT_EQ(b.runOnce(), 0u);
    Script c;
    c.w.op(2).u16(0xBEEF).op(0);
    EXPECT_EQ(c.runOnce(), 0xBEEFu);
    // A narrow load keeps the accumulator's upper half.
    Script d;
    d.w.op(4).f64(-1.0).op(1).u8(3).op(0);
    d.runOnce();
    EXPECT_EQ(d.ctx.accumulatorBits() >> 32, 0xBFF00000u);
    EXPECT_EQ(d.ctx.word(), 3u);
}

TEST(ScriptContext, FloatAndDoubleComparisonsWithNaN)
{
    const uint32_t nan = bitsOf(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(binary(nan, 100, nan), 0u);
    EXPECT_EQ(binary(nan, 103, nan), 1u);
    EXPECT_EQ(binary(nan, 106, bitsOf(1.0f)), 0u);
    EXPECT_EQ(binary(nan, 117, bitsOf(1.0f)), 0u);
    EXPECT_EQ(binary(bitsOf(1.5f), 100, bitsOf(1.5f)), 1u);
    EXPECT_EQ(binary(bitsOf(1.0f), 106, bitsOf(2.0f)), 1u);
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(binaryDouble(dnan, 101, dnan), 0u);
    EXPECT_EQ(binaryDouble(dnan, 104, dnan), 1u);
    EXPECT_EQ(binaryDouble(dnan, 110, 0.0), 0u);
    EXPECT_EQ(binaryDouble(1.0, 118, 1.0), 1u);
    EXPECT_EQ(binaryDouble(1.0, 115, 2.0), 0u);
}

TEST(ScriptContext, FloatArithmeticRoundsToSinglePrecision)
{
    EXPECT_EQ(floatOf(binary(bitsOf(0.1f), 57, bitsOf(0.2f))), 0.1f + 0.2f);
    EXPECT_EQ(floatOf(binary(bitsOf(1.0f), 60, bitsOf(3.0f))), -2.0f);
    EXPECT_EQ(floatOf(binary(bitsOf(1.0f), 68, bitsOf(3.0f))), 1.0f / 3.0f);
    EXPECT_EQ(floatOf(binary(bitsOf(16777216.0f), 57, bitsOf(1.0f))), 16777216.0f);

    Script d;
    d.w.op(4).f64(7.0).op(136).op(4).f64(2.0).op(69).op(52).op(0);
    EXPECT_EQ(d.runOnce(), 3u);
    Script f;
    f.w.op(4).f64(1.0 / 3.0).op(53).op(0);
    f.runOnce();
    EXPECT_EQ(f.ctx.floatValue(), float(1.0 / 3.0));
}

TEST(ScriptContext, MemoryLoadsStoresAndIncrements)
{
    Script s;
    // Data at image offset 80: bytes 0x85 0xFF, then a u32 and a float.
    s.w.op(3).codeAddress(80).op(135).op(1).u8(0x11).op(36);  // [80] = 0x11 (u32)
    s.w.op(3).codeAddress(80).op(32).op(135);                 // acc = i8 [80]; push
    s.w.op(3).codeAddress(84).op(90).u32(0x100);               // [84] += 0x100, acc = new
    s.w.op(56).op(135);                                         // acc += popped i8 value; push
    s.w.op(3).codeAddress(88).op(94).u8(uint8_t(-2));           // float [88] post-inc by -2
    s.w.op(50).op(56);                                          // acc = popped + int(old float)
    s.w.op(0);
    while (s.w.here() < 84) s.w.u8(0);
    s.w.u32(5);
    float f = 9.5f;
    s.w.bytes(&f, 4);
    EXPECT_EQ(s.runOnce(), 0x11u + 0x105u + 9u);
    uint32_t v;
    std::memcpy(&v, s.module.imageData() + 84, 4);
    EXPECT_EQ(v, 0x105u);
    std::memcpy(&f, s.module.imageData() + 88, 4);
    EXPECT_EQ(f, 7.5f);
}

TEST(ScriptContext, TestAndSetByte)
{
    Script s;
    s.w.op(3).codeAddress(40).op(82).u8(0b0011).op(0);
    while (s.w.here() < 40) s.w.u8(0);
    s.w.u8(0b0101);
    EXPECT_EQ(s.runOnce(), 1u);
    EXPECT_EQ(s.module.imageData()[40], 0b0111);
}

TEST(ScriptContext, SwitchTables)
{
    struct Case {
        uint32_t value;
        uint32_t expected;
    } cases[] = {{5, 50}, {6, 60}, {7, 99}};
    for (const Case& c : cases) {
        Script s;
        int32_t table[] = {2, 5, 0, 6, 0, 0};
        s.w.op(3).u32(c.value).op(143);
        uint32_t operand = s.w.here();
        uint32_t at = 0;
        s.w.u32(0);  // the table's address, set below
        uint32_t t50 = s.w.here();
        s.w.op(1).u8(50).op(0);
        uint32_t t60 = s.w.here();
        s.w.op(1).u8(60).op(0);
        uint32_t t99 = s.w.here();
        s.w.op(1).u8(99).op(0);
        table[2] = int32_t(t50 - operand);
        table[4] = int32_t(t60 - operand);
        table[5] = int32_t(t99 - operand);
        at = s.w.constant(table, sizeof table);
        s.w.addRelocation(1, operand);
        s.w.patchU32(operand, at);
        EXPECT_EQ(s.runOnce(), c.expected) << c.value;
    }
    // An empty table goes to its default, right after the count.
    Script e;
    int32_t empty[] = {0, 12};
    uint32_t at = e.w.constant(empty, sizeof empty);
    e.w.op(1).u8(0).op(143).constAddress(at);  // operand at 27
    e.w.op(1).u8(1).op(0);
    while (e.w.here() < 27 + 12) e.w.u8(0);
    e.w.op(1).u8(42).op(0);
    EXPECT_EQ(e.runOnce(), 42u);

    int32_t d = 0;
    int32_t truncated[] = {3, 1, 2};
    EXPECT_FALSE(lib::findSwitchTarget(reinterpret_cast<const uint8_t*>(truncated), sizeof truncated, 1, d));
}

TEST(ScriptContext, StackBlocksReservesAndDrops)
{
    Script s;
    s.w.op(3).codeAddress(40).op(138).u8(5).op(0);
    while (s.w.here() < 40) s.w.u8(0);
    s.w.bytes("abcde", 5);
    s.runOnce();
    EXPECT_EQ(s.ctx.sp, s.stackTop() - 8);
    EXPECT_EQ(std::memcmp(s.stackHost(s.ctx.sp), "abcde\0\0\0", 8), 0);

    Script r;
    r.w.op(134).u8(12).op(135).op(142).u8(4).op(141).i32(-4).op(139).op(140).op(139).op(0);
    EXPECT_EQ(r.runOnce(), 12u);
    EXPECT_EQ(r.ctx.sp, r.stackTop());
}

namespace {
uint32_t nativeSum(ScriptContext& ctx, uint32_t sp)
{
    uint32_t a = 0, b = 0;
    EXPECT_EQ(ScriptContext::current(), &ctx);
    ctx.readWord(sp, a);
    ctx.readWord(sp + 4, b);
    return a * 10 + b;
}
}  // namespace

TEST(ScriptContext, CallsReturnsAndNatives)
{
    scripttest::RegisteredNative native(9500, nativeSum);

    Script s;
    // main: push 3, push 2, call f, drop the arguments, halt
    s.w.op(1).u8(3).op(135).op(1).u8(2).op(135).op(128);
    uint32_t callOperand = s.w.here();
    s.w.codeAddress(0).op(142).u8(8).op(0);
    uint32_t f = s.w.here();
    s.w.patchU32(callOperand, f);
    // f: the arguments lie at fp + 8 upwards; pass them on to the native.
    s.w.op(18).i32(12).op(135).op(18).i32(8).op(135).op(131).nativeAddress(9500).op(141).i32(8).op(130);
    EXPECT_EQ(s.runOnce(), 23u);
    EXPECT_EQ(s.ctx.sp, s.stackTop());
    EXPECT_EQ(ScriptContext::current(), nullptr);

    // An indirect call through a stack word.
    Script t;
    t.w.op(3).codeAddress(0).op(135).op(129).u32(0).op(139).op(0);
    uint32_t g = t.w.here();
    t.w.patchU32(25, g);
    t.w.op(1).u8(77).op(130);
    EXPECT_EQ(t.runOnce(), 77u);
}

TEST(ScriptContext, FaultsStopTheRun)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
    } cases[] = {
        {"unsigned division by zero", {1, 5, 135, 1, 0, 66, 0}},
        {"signed division by zero", {1, 5, 135, 1, 0, 67, 0}},
        {"unsigned remainder by zero", {1, 5, 135, 1, 0, 70, 0}},
        {"signed remainder by zero", {1, 5, 135, 1, 0, 71, 0}},
        {"INT_MIN / -1", {3, 0, 0, 0, 0x80, 135, 5, 1, 67, 0}},
        {"INT_MIN % -1", {3, 0, 0, 0, 0x80, 135, 5, 1, 71, 0}},
        {"wild load", {12, 0x78, 0x56, 0x34, 0x12, 0}},
        {"wild store", {3, 0x78, 0x56, 0x34, 0x12, 42, 0}},
        {"store into the halt byte", {3, 0, 1, 0, 0, 40, 0}},
        {"stack overrun", {135, 125, 0xFE}},
        {"stack underflow", {139, 0}},
        {"sp past the top", {142, 4, 0}},
        {"jump out of the code", {122, 0, 0, 0, 0x40}},
        {"return with a wild frame", {9, 0, 130}},
        {"call of a non-native", {131, 0x34, 0x12, 0, 0}},
        {"huge copy", {3, 0, 0, 1, 0, 135, 38, 0xFF, 0xFF, 0xFF, 0x7F, 0}},
        {"wild switch table", {143, 0, 0, 0, 0x70}},
    };
    for (const Case& c : cases) {
        Script s;
        s.w.bytes(c.code.data(), c.code.size());
        ASSERT_TRUE(s.load());
        ASSERT_TRUE(s.start());
        EXPECT_EQ(s.ctx.run(), 1u) << c.what;
        EXPECT_EQ(s.ctx.state, ScriptContext::kStopped) << c.what;
        EXPECT_EQ(s.ctx.ip, 0u) << c.what;
        EXPECT_NE(s.ctx.faultReason(), nullptr) << c.what;
    }
}

TEST(ScriptContext, ConstantsAreReadOnly)
{
    Script s;
    uint32_t at = s.w.constantText("xyz");
    s.w.op(3).constAddress(at).op(28).op(0);
    EXPECT_EQ(s.runOnce(), uint32_t('x'));
    EXPECT_NE(s.ctx.text(s.module.constBase()), nullptr);

    Script t;
    at = t.w.constantText("xyz");
    t.w.op(3).constAddress(at).op(40).op(0);
    EXPECT_EQ(t.runOnce(), 1u);
    EXPECT_NE(t.ctx.faultReason(), nullptr);
    EXPECT_EQ(t.file[24 + 7], 'x');  // the file is untouched
}

TEST(ScriptContext, StepLimitStopsARunawayScript)
{
    Script s;
    s.w.op(125).u8(0xFF);  // jumps to itself forever
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(s.start());
    s.ctx.setStepLimit(1000);
    EXPECT_EQ(s.ctx.run(), 1u);
    EXPECT_EQ(s.ctx.ip, 0u);
}

TEST(ScriptContext, RandomCodeStaysInsideItsSegments)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 3000; ++round) {
        Script s;
        size_t n = 1 + rng() % 200;
        for (size_t i = 0; i < n; ++i) s.w.u8(uint8_t(rng()));
        uint8_t konst[16];
        for (uint8_t& b : konst) b = uint8_t(rng());
        s.w.constant(konst, sizeof konst);
        if (n > 4 && rng() % 2) s.w.addRelocation(0, 24 + uint32_t(rng() % (n - 3)));
        s.stack.resize(64 + rng() % 64);
        ASSERT_TRUE(s.load());
        ASSERT_TRUE(s.start());
        s.ctx.setStepLimit(5000);
        for (int r = 0; r < 4 && s.ctx.ip != 0; ++r) {
            if (s.ctx.state == ScriptContext::kWaiting) s.ctx.waitCount = 1;
            s.ctx.run();
        }
    }
}

namespace {
uint32_t nativeIsCurrent(ScriptContext& ctx, uint32_t) { return ScriptContext::current() == &ctx ? 1 : 0; }
}  // namespace

TEST(ScriptContext, EachThreadSeesItsOwnCurrentContext)
{
    scripttest::RegisteredNative native(9600, nativeIsCurrent);
    Script s;
    s.w.op(131).nativeAddress(9600).op(0);
    ASSERT_TRUE(s.load());
    std::atomic<int> wrong{0};
    auto worker = [&] {
        std::vector<uint8_t> stack(64);
        for (int i = 0; i < 2000; ++i) {
            ScriptContext ctx;
            ctx.start(s.module, 0, stack.data(), stack.size(), nullptr);
            if (ctx.run() != 1u || ScriptContext::current() != nullptr) ++wrong;
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ScriptContext, TypedLoadsExtendAsTheirType)
{
    struct Case {
        uint8_t op;
        uint32_t expected;
    } cases[] = {{10, 0x80u}, {11, 0xFF80u}, {12, 0x1234FF80u}, {14, 0xFFFFFF80u}, {15, 0xFFFFFF80u}};
    for (const Case& c : cases) {
        Script s;
        s.w.op(c.op).codeAddress(40).op(0);
        while (s.w.here() < 40) s.w.u8(0);
        s.w.u8(0x80).u8(0xFF).u8(0x34).u8(0x12);
        EXPECT_EQ(s.runOnce(), c.expected) << int(c.op);
    }
    Script d;
    d.w.op(13).codeAddress(40).op(0);
    while (d.w.here() < 40) d.w.u8(0);
    d.w.f64(-2.5);
    d.runOnce();
    EXPECT_EQ(d.ctx.doubleValue(), -2.5);
}

TEST(ScriptContext, IncrementsOfEachType)
{
    struct Case {
        uint8_t op;
        uint32_t initial;  // little-endian bytes at the address
        int32_t amount;
        uint32_t acc;
        uint32_t memory;
    } cases[] = {
        {83, 0xFF, 1, 0, 0},                  // u8 wraps
        {84, 0xFFFF, 1, 0, 0},                // u16 wraps
        {85, 7, -8, 0xFFFFFFFFu, 0xFFFFFFFFu},  // u32
        {88, 0x7F, 1, 0xFFFFFF80u, 0x80},     // i8 sign-extends
        {89, 0xFFFF, 2, 1, 1},                // i16
        {90, 1, 0x10000, 0x10001, 0x10001},   // u32 by a 32-bit amount
        {91, 5, -1, 5, 4},                    // post: the old value
        {96, 0x80, -1, 0xFFFFFF80u, 0x7F},
        {97, 0x8000, -1, 0xFFFF8000u, 0x7FFF},
        {98, 1, 0x10, 1, 0x11},
    };
    for (const Case& c : cases) {
        Script s;
        s.w.op(3).codeAddress(40).op(c.op);
        if (c.op == 90 || c.op == 98) {
            s.w.i32(c.amount);
        } else {
            s.w.u8(uint8_t(c.amount));
        }
        s.w.op(0);
        while (s.w.here() < 40) s.w.u8(0);
        s.w.u32(c.initial);
        EXPECT_EQ(s.runOnce(), c.acc) << int(c.op);
        uint32_t memory;
        std::memcpy(&memory, s.module.imageData() + 40, 4);
        EXPECT_EQ(memory, c.memory) << int(c.op);
    }
    Script d;
    d.w.op(3).codeAddress(40).op(87).u8(1).op(0);
    while (d.w.here() < 40) d.w.u8(0);
    d.w.f64(1.5);
    d.runOnce();
    EXPECT_EQ(d.ctx.doubleValue(), 2.5);
    Script p;
    p.w.op(3).codeAddress(40).op(95).u8(uint8_t(-1)).op(0);
    while (p.w.here() < 40) p.w.u8(0);
    p.w.f64(1.5);
    p.runOnce();
    EXPECT_EQ(p.ctx.doubleValue(), 1.5);
    double after;
    std::memcpy(&after, p.module.imageData() + 40, 8);
    EXPECT_EQ(after, 0.5);
}

TEST(ScriptContext, CopiesAndZeroStores)
{
    Script s;
    // copy 6 bytes from 80 to 90, then zero the u16 at 90 and 2 bytes at 93
    s.w.op(3).codeAddress(90).op(135).op(3).codeAddress(80).op(39).u8(6);
    s.w.op(3).codeAddress(90).op(41).op(3).codeAddress(93).op(45).u8(2).op(0);
    while (s.w.here() < 80) s.w.u8(0);
    s.w.bytes("abcdefXXXXXXXXXXXX", 18);
    s.runOnce();
    EXPECT_EQ(std::memcmp(s.module.imageData() + 90, "\0\0c\0\0fXX", 8), 0);
}
