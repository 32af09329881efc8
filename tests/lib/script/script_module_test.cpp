#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "script_fixture.h"

using lib::NativeTable;
using lib::ScriptModule;
using qtxtools::ScriptModuleWriter;
using scripttest::Script;

namespace {

uint32_t wordAt(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void setWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

uint32_t nativeA(lib::ScriptContext&, uint32_t) { return 1; }
uint32_t nativeB(lib::ScriptContext&, uint32_t) { return 2; }
uint32_t nativeC(lib::ScriptContext&, uint32_t) { return 3; }

using Registered = scripttest::RegisteredNative;

// A small module: one relocated code word, one constant word, one import.
ScriptModuleWriter sampleWriter()
{
    ScriptModuleWriter w;
    uint32_t text = w.constantText("hello");
    w.op(3).codeAddress(40);
    w.op(3).constAddress(text);
    w.op(131).nativeAddress(9100);
    w.op(0);
    while (w.here() < 48) w.u8(0);
    return w;
}

}  // namespace

TEST(ScriptModule, MagicWithLowBitsLoadsOthersAreRefused)
{
    struct Case {
        uint32_t magic;
        bool loads;
    } cases[] = {{0x190, true}, {0x19F, true}, {0x195, true}, {0x1A0, false}, {0x180, false}, {0, false}};
    for (const Case& c : cases) {
        ScriptModuleWriter w;
        w.op(0);
        std::vector<uint8_t> file = w.build(c.magic);
        ScriptModule m;
        EXPECT_EQ(m.load(file.data(), file.size()), c.loads) << std::hex << c.magic;
        EXPECT_EQ(m.isLoaded(), c.loads);
    }
    ScriptModule m;
    EXPECT_FALSE(m.load(nullptr, 100));
}

TEST(ScriptModule, RelocatesIntoTheScriptSpaceAndPatchesImports)
{
    Registered native(9100, nativeA);
    ScriptModuleWriter w = sampleWriter();
    std::vector<uint8_t> file = w.build();
    ScriptModule m;
    ASSERT_TRUE(m.load(file.data(), file.size()));
    EXPECT_EQ(m.codeStart(), lib::ScriptSpace::kImageBase + 24);
    EXPECT_EQ(m.codeSize(), 24u);
    EXPECT_TRUE(m.containsCode(m.codeStart()));
    EXPECT_FALSE(m.containsCode(m.codeStart() + 24));
    const uint8_t* image = m.imageData();
    EXPECT_EQ(wordAt(image + 25), lib::ScriptSpace::kImageBase + 40);
    EXPECT_EQ(wordAt(image + 30), m.constBase() + 0);
    EXPECT_GE(m.constBase(), lib::ScriptSpace::kImageBase + m.imageSize());
    uint32_t token = wordAt(image + 35);
    EXPECT_EQ(lib::nativeFromToken(token), &nativeA);
    EXPECT_EQ(token, lib::nativeToken(&nativeA));
    // The constant region stays in the caller's image.
    EXPECT_EQ(m.constData(), file.data() + 48);
    EXPECT_EQ(m.source(), file.data());
    ASSERT_NE(m.importBlock(), nullptr);
    EXPECT_EQ(m.importBlockSize(), 12u);
}

TEST(ScriptModule, UnknownImportsKeepTheirValue)
{
    ScriptModuleWriter w;
    w.op(131).nativeAddress(-777, 5).op(0);
    std::vector<uint8_t> file = w.build();
    ScriptModule m;
    ASSERT_TRUE(m.load(file.data(), file.size()));
    EXPECT_EQ(wordAt(m.imageData() + 25), 5u);
}

TEST(ScriptModule, ImportBlockNeedsFiveBytes)
{
    Registered native(9101, nativeB);
    for (size_t trailing : {size_t(0), size_t(4)}) {
        ScriptModuleWriter w;
        w.op(0);
        w.setTrailing(trailing);
        std::vector<uint8_t> file = w.build();
        ScriptModule m;
        ASSERT_TRUE(m.load(file.data(), file.size()));
        EXPECT_EQ(m.importBlock(), nullptr) << trailing;
    }
    ScriptModuleWriter w;
    w.op(131).nativeAddress(9101).op(0);
    std::vector<uint8_t> file = w.build();
    ScriptModule m;
    ASSERT_TRUE(m.load(file.data(), file.size()));
    EXPECT_EQ(m.importBlockSize(), 12u);
    EXPECT_EQ(lib::nativeFromToken(wordAt(m.imageData() + 25)), &nativeB);
}

TEST(ScriptModule, ZeroAndNegativeRelocationCountsChangeNothing)
{
    for (uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        ScriptModuleWriter w;
        w.op(3).u32(0x1234).op(0);
        std::vector<uint8_t> file = w.build();
        size_t table1 = 24 + 6;
        setWord(file, table1, count);
        setWord(file, table1 + 4, count);
        ScriptModule m;
        ASSERT_TRUE(m.load(file.data(), file.size())) << count;
        EXPECT_EQ(std::memcmp(m.imageData(), file.data(), 30), 0);
        EXPECT_EQ(m.importBlock(), nullptr);
    }
}

TEST(ScriptModule, NativeListLaterRegistrationWinsAndRangesServeIds)
{
    Registered a(9200, nativeA);
    EXPECT_EQ(lib::findNative(9200), &nativeA);
    {
        Registered b(9200, nativeB);
        EXPECT_EQ(lib::findNative(9200), &nativeB);
        // A node is linked once.
        EXPECT_FALSE(NativeTable::registerNode(&b.node));
    }
    EXPECT_EQ(lib::findNative(9200), &nativeA);

    static const lib::ScriptNative range[] = {nativeA, nativeB, nativeC};
    NativeTable node;
    EXPECT_FALSE(NativeTable::set(&node, 9300, range, 0));
    EXPECT_FALSE(NativeTable::set(&node, 9300, range, -1));
    ASSERT_TRUE(NativeTable::set(&node, 9300, range, 1));
    EXPECT_EQ(node.first, 9300);
    EXPECT_EQ(node.end, 9301);
    EXPECT_EQ(node.array, range);
    EXPECT_EQ(lib::findNative(9300), &nativeA);
    EXPECT_EQ(lib::findNative(9301), nullptr);
    ASSERT_TRUE(NativeTable::set(&node, 9300, range, 3));  // re-registered in place
    EXPECT_EQ(lib::findNative(9302), &nativeC);
    EXPECT_EQ(lib::findNative(9299), nullptr);
    EXPECT_TRUE(NativeTable::unregister(&node));
    EXPECT_EQ(node.next, nullptr);
    EXPECT_FALSE(NativeTable::unregister(&node));
    EXPECT_EQ(lib::findNative(9302), nullptr);
}

TEST(ScriptModule, DamagedHeadersTablesAndImportsAreRefused)
{
    Registered native(9100, nativeA);
    const std::vector<uint8_t> good = sampleWriter().build();
    ASSERT_EQ(good.size(), 48u + 6 + 4 + 4 + 4 + 4 + 4 + 8);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"total beyond the bytes", 12, uint32_t(good.size() + 1)},
        {"total below the header", 12, 8},
        {"code beyond the total", 16, 0x7FFFFFF0},
        {"constants beyond the total", 20, 0xFFFFFFF0},
        {"code and constants overflow", 16, 0xFFFFFFFF},
        {"relocation count too large", 54, 0x40000000},
        {"relocation outside the code", 58, 46},
        {"constant relocation outside the code", 66, 0xFFFFFFFD},
        {"import count too large", 70, 2},
        {"import outside the code", 78, 48},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        setWord(file, c.at, c.value);
        ScriptModule m;
        EXPECT_FALSE(m.load(file.data(), file.size())) << c.what;
        EXPECT_FALSE(m.isLoaded()) << c.what;
    }
    // Every truncation is refused (the total no longer fits the bytes).
    for (size_t n = 0; n < good.size(); ++n) {
        ScriptModule m;
        EXPECT_FALSE(m.load(good.data(), n)) << n;
    }
    // A failed load leaves the previous module empty.
    ScriptModule m;
    ASSERT_TRUE(m.load(good.data(), good.size()));
    EXPECT_FALSE(m.load(good.data(), 30));
    EXPECT_FALSE(m.isLoaded());
}

TEST(ScriptModule, GarbledModulesNeverReachOutsideTheirBytes)
{
    Registered native(9100, nativeA);
    const std::vector<uint8_t> good = sampleWriter().build();
    std::mt19937 rng(1234);
    int loaded = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> file = good;
        int flips = 1 + int(rng() % 6);
        for (int i = 0; i < flips; ++i) file[rng() % file.size()] = uint8_t(rng());
        // An exact-size heap copy lets the address checker see any overrun.
        std::vector<uint8_t> exact(file.begin(), file.begin() + long(rng() % (file.size() + 1)));
        ScriptModule m;
        if (m.load(exact.data(), exact.size())) {
            ++loaded;
            EXPECT_LE(size_t(m.imageSize()) + m.constSize(), exact.size());
            Script s;
            lib::ScriptContext ctx;
            ctx.setStepLimit(1000);
            if (ctx.start(m, 0, s.stack.data(), s.stack.size(), nullptr)) ctx.run();
        }
    }
    EXPECT_GT(loaded, 0);
}

namespace {
// Fails the n-th allocation.
class FailingAllocator final : public lib::ScriptAllocator {
public:
    explicit FailingAllocator(int failAt) : failAt_(failAt) {}
    void* allocate(size_t size) override { return ++calls_ == failAt_ ? nullptr : std::malloc(size); }
    void free(void* memory) override { std::free(memory); }

private:
    int failAt_;
    int calls_ = 0;
};
}  // namespace

TEST(ScriptModule, FailedAllocationsFailTheLoad)
{
    Registered native(9100, nativeA);
    const std::vector<uint8_t> file = sampleWriter().build();
    {
        ScriptModule m(std::make_shared<FailingAllocator>(1));
        EXPECT_FALSE(m.load(file.data(), file.size()));
        EXPECT_EQ(m.allocator(), nullptr);  // a failed copy gives the allocator up
    }
    {
        ScriptModule m(std::make_shared<FailingAllocator>(2));
        EXPECT_FALSE(m.load(file.data(), file.size()));
        EXPECT_FALSE(m.isLoaded());
        EXPECT_NE(m.allocator(), nullptr);
        EXPECT_TRUE(m.load(file.data(), file.size()));  // the next attempt succeeds
    }
    ScriptModule none(nullptr);
    EXPECT_FALSE(none.load(file.data(), file.size()));
    EXPECT_EQ(none.allocate(8), nullptr);
}

TEST(ScriptModule, ReleaseAndFreeBlocks)
{
    const std::vector<uint8_t> file = sampleWriter().build();
    ScriptModule m;
    ASSERT_TRUE(m.load(file.data(), file.size()));
    m.freeBlocks();
    EXPECT_FALSE(m.isLoaded());
    EXPECT_EQ(m.source(), nullptr);
    EXPECT_NE(m.allocator(), nullptr);
    ASSERT_TRUE(m.load(file.data(), file.size()));
    m.release();
    EXPECT_FALSE(m.isLoaded());
    EXPECT_EQ(m.allocator(), nullptr);
    EXPECT_EQ(m.codeStart(), 0u);
}
