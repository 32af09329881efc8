#include "lib/string/HashedString.h"
#include "system/container/Array.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using HString = lib::HashedString<>;
using sys::StringSystem;

namespace {

// The string heaps hang below the global heap; the test program creates it
// once and keeps it.
void ensureGlobalHeap()
{
    if (!Hw::cHeapGlobal::GetInstance().isCreated()) Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE");
}

class HashedStringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGlobalHeap();
        ASSERT_TRUE(StringSystem::instance().setup());
    }
    void TearDown() override { StringSystem::instance().shutdown(); }
    static uint32_t refs(const HString& s) { return s.record() ? s.record()->refCount : 0; }
};

}  // namespace

TEST_F(HashedStringTest, EqualTextsShareOneCountedRecord)
{
    const size_t before = StringSystem::instance().recordCount();
    {
        HString a = "Motion_Walk";
        HString b;
        b = "Motion_Walk";
        EXPECT_EQ(a, b);
        EXPECT_EQ(a.record(), b.record());
        EXPECT_EQ(refs(a), 2u);
        EXPECT_EQ(a.hash(), CalcCrc32String("Motion_Walk"));
        EXPECT_STREQ(b.c_str(), "Motion_Walk");
        EXPECT_EQ(StringSystem::instance().recordCount(), before + 1);

        HString c = a;  // copy counts
        EXPECT_EQ(refs(a), 3u);
        HString d = std::move(c);  // a move does not
        EXPECT_EQ(refs(a), 3u);
        EXPECT_TRUE(c.isNull());
    }
    EXPECT_EQ(StringSystem::instance().recordCount(), before);
}

TEST_F(HashedStringTest, NullStringReadsEmpty)
{
    HString s;
    EXPECT_TRUE(s.isNull());
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.hash(), 0u);
    s = "x";
    EXPECT_FALSE(s.isNull());
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(StringSystem::instance().recordCount(), 0u);
}

TEST_F(HashedStringTest, AssigningItsOwnTextKeepsTheRecord)
{
    HString s = "self";
    const auto* record = s.record();
    s = s.c_str();  // intern first, release after: the record survives
    EXPECT_EQ(s.record(), record);
    EXPECT_EQ(refs(s), 1u);
    EXPECT_STREQ(s.c_str(), "self");
    s = s;
    EXPECT_EQ(refs(s), 1u);
}

TEST_F(HashedStringTest, EqualCrcTextsShareTheFirstRecordAndTheCollisionIsCounted)
{
    // "plumless" and "buckeroo" have the same CRC-32.
    ASSERT_EQ(CalcCrc32String("plumless"), CalcCrc32String("buckeroo"));
    const uint32_t collisions = StringSystem::instance().collisionCount();
    HString a = "plumless";
    HString b = "buckeroo";
    EXPECT_EQ(a, b);
    EXPECT_STREQ(b.c_str(), "plumless");
    EXPECT_EQ(StringSystem::instance().collisionCount(), collisions + 1);
}

TEST_F(HashedStringTest, StringsHeldPastShutdownAreHarmless)
{
    auto* late = new HString("late");
    HString early = "early";
    StringSystem::instance().shutdown();
    EXPECT_EQ(StringSystem::instance().recordCount(), 0u);
    // Destroying a string whose record went with the table does nothing.
    delete late;
    // Without the heap nothing can be interned.
    HString none = "none";
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(StringSystem::instance().setup());
    early = HString();  // its old record is gone: the release finds an empty table
}

TEST_F(HashedStringTest, SetupTwiceFails)
{
    EXPECT_FALSE(StringSystem::instance().setup());
    void* block = StringSystem::instance().allocateString(10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4, 0u);
    EXPECT_STREQ(Hw::getBlockOwner(block)->getName(), "sys::String");
    StringSystem::instance().freeString(block);
}

TEST(StringSystemHeaps, AllocationsNeedTheirHeap)
{
    ensureGlobalHeap();
    auto& sys = StringSystem::instance();
    EXPECT_EQ(sys.allocateString(16), nullptr);
    EXPECT_EQ(sys.allocateMetaParam(16), nullptr);
    ASSERT_TRUE(sys.setupMetaParam());
    EXPECT_FALSE(sys.setupMetaParam());
    void* p = sys.allocateMetaParam(40);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(Hw::getBlockOwner(p)->getName(), "sys::MetaParam");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    sys.freeMetaParam(p);
    sys.shutdownMetaParam();
    EXPECT_EQ(sys.allocateMetaParam(16), nullptr);
}

TEST_F(HashedStringTest, StdAllocatorUsesTheStringHeap)
{
    std::basic_string<char, std::char_traits<char>, StringSystem::StdAllocator<char>> s(
        "a text long enough to leave the small-string buffer");
    s += " and more";
    EXPECT_EQ(s.size(), 60u);
}

TEST_F(HashedStringTest, CharacterArraysReserveOnTheStringHeap)
{
    lib::DynamicArray<char, StringSystem::Allocator> text;
    text.reserve(5);  // room for 32 at least
    ASSERT_NE(text.begin(), nullptr);
    EXPECT_STREQ(Hw::getBlockOwner(text.begin())->getName(), "sys::String");
    EXPECT_GE(Hw::getBlockOwner(text.begin())->getBlockSize(text.begin()), 32u);
    for (char c : std::string("hashed")) text.pushBack(c);
    text.reserve(100);
    EXPECT_EQ(std::string(text.begin(), text.end()), "hashed");
}

TEST_F(HashedStringTest, ConcurrentInternAndReleaseKeepCountsExact)
{
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&go, t] {
            while (!go.load()) {
            }
            for (int i = 0; i < 2000; ++i) {
                HString a = ("name" + std::to_string(i % 17)).c_str();
                HString b = a;
                HString c = ("t" + std::to_string(t)).c_str();
            }
        });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(StringSystem::instance().recordCount(), 0u);
}
