// The frame heaps of immediate primitives and the primitives' creation, on
// the null device.
#include "hw/device/DeviceState.h"
#include "hw/device/Prim.h"
#include "hw/device/PrimHeap.h"
#include "hw/device/VertexBuffer.h"
#include "platform/gfx.h"
#include "support/null_device.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

class PrimHeapTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testsupport::startNullDevice(64, 64)); }
    void TearDown() override
    {
        pair.release();
        Hw::finalize();
    }
    Hw::PrimHeapPair pair;
};

}  // namespace

TEST(LinearBuffer, AnAllocationEndingAtTheEndFitsOneByteMoreDoesNot)
{
    Hw::cPrimHeap heap;
    EXPECT_EQ(Hw::LinearBuffer::alloc(&heap, 8, 8), nullptr);  // no memory
    EXPECT_EQ(Hw::LinearBuffer::alloc(nullptr, 8, 8), nullptr);
    ASSERT_TRUE(heap.create(256, nullptr));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(heap.memory()) % 32, 0u);
    void* a = Hw::LinearBuffer::alloc(&heap, 10, 4);
    void* b = Hw::LinearBuffer::alloc(&heap, 10, 32);  // offset rounded to 32
    ASSERT_EQ(a, heap.memory());
    ASSERT_EQ(b, heap.memory() + 32);
    EXPECT_EQ(Hw::LinearBuffer::alloc(&heap, 8, 3), nullptr);  // not a power of two
    EXPECT_EQ(Hw::LinearBuffer::alloc(&heap, 256 - 42 + 1, 1), nullptr);
    EXPECT_EQ(Hw::LinearBuffer::alloc(&heap, 256 - 42, 1), heap.memory() + 42);
    EXPECT_EQ(heap.used(), 256u);
    EXPECT_EQ(Hw::LinearBuffer::alloc(&heap, 1, 1), nullptr);
    heap.reset();
    EXPECT_EQ(Hw::LinearBuffer::alloc(&heap, 256, 32), heap.memory());
}

// A heap of 64 blocks or more: each thread serves small allocations from a
// block of its own; the heap still fills to its very end, and a reset
// forgets the blocks.
TEST(LinearBuffer, OnALargeHeapEachThreadTakesBlocksAndTheHeapStillFillsToItsEnd)
{
    constexpr uint32_t kBlock = 16384, kSize = 64 * kBlock;
    Hw::cPrimHeap heap;
    ASSERT_TRUE(heap.create(kSize, nullptr));
    auto alloc = [&](size_t size, size_t alignment) {
        return static_cast<std::byte*>(Hw::LinearBuffer::alloc(&heap, size, alignment));
    };
    EXPECT_EQ(alloc(100, 4), heap.memory());
    EXPECT_EQ(heap.used(), kBlock);  // the thread's block
    EXPECT_EQ(alloc(28, 4), heap.memory() + 100);
    EXPECT_EQ(heap.used(), kBlock);  // served from it
    std::byte* other = nullptr;
    std::thread([&] { other = alloc(8, 4); }).join();
    EXPECT_EQ(other, heap.memory() + kBlock);  // another thread's block
    EXPECT_EQ(heap.used(), 2 * kBlock);

    heap.reset();
    EXPECT_EQ(alloc(8, 4), heap.memory());
    heap.reset();
    EXPECT_EQ(alloc(8, 4), heap.memory()) << "a reset forgets the thread's block";
    // A large request gives the rest of the block (the heap's top) back and
    // takes exactly what it asks for, to the end.
    EXPECT_EQ(alloc(kSize - 8 + 1, 1), nullptr);
    EXPECT_EQ(alloc(kSize - 8, 1), heap.memory() + 8);
    EXPECT_EQ(heap.used(), kSize);
    EXPECT_EQ(alloc(1, 1), nullptr);
}

TEST_F(PrimHeapTest, VertexAndIndexHeapsFillToTheirEndAndRoundAsSpecified)
{
    Hw::cVertexBufferHeap vertices;
    ASSERT_TRUE(vertices.create(120, nullptr));
    EXPECT_FALSE(vertices.create(120, nullptr));  // once only
    Hw::cVertexBuffer record;
    EXPECT_FALSE(vertices.alloc(&record, 12, 1));  // not locked
    ASSERT_TRUE(vertices.lock());
    ASSERT_TRUE(vertices.alloc(&record, 5, 3));  // 15 bytes take 16
    EXPECT_EQ(record.byteOffset(), 0u);
    EXPECT_EQ(vertices.used(), 16u);
    EXPECT_FALSE(record.owned());
    EXPECT_FALSE(vertices.alloc(&record, 12, 9 + 1));
    ASSERT_TRUE(vertices.alloc(&record, 13, 8));  // 104 bytes: ends at 120
    EXPECT_EQ(record.byteOffset(), 16u);
    EXPECT_EQ(record.data(), vertices.locked() + 16);
    EXPECT_FALSE(vertices.alloc(&record, 1, 1));

    Hw::cIndexBufferHeap indices;
    ASSERT_TRUE(indices.create(2, 8, nullptr));
    ASSERT_TRUE(indices.lock());
    Hw::cIndexBuffer a, b, c;
    ASSERT_TRUE(indices.alloc(&a, 3));
    EXPECT_EQ(indices.used(), 4u);  // 3 take 4 slots
    ASSERT_TRUE(indices.alloc(&b, 4));
    EXPECT_EQ(indices.used(), 8u);  // 4 take 4
    EXPECT_EQ(a.firstIndex(), 0u);
    EXPECT_EQ(a.count(), 3u);
    EXPECT_EQ(b.firstIndex(), 4u);
    EXPECT_FALSE(indices.alloc(&c, 1));
    EXPECT_FALSE(indices.create(3, 8, nullptr));
}

// A window's data pointer is the frame heap's copy: writing through the
// record leaves it in place, so the record can be written and read again.
TEST_F(PrimHeapTest, WritingAWindowKeepsItsDataPointer)
{
    Hw::cVertexBufferHeap vertices;
    ASSERT_TRUE(vertices.create(64, nullptr));
    ASSERT_TRUE(vertices.lock());
    Hw::cVertexBuffer record;
    ASSERT_TRUE(vertices.alloc(&record, 4, 2));
    std::byte* const window = vertices.locked();
    const uint32_t first[2] = {0x11111111u, 0x22222222u}, second[2] = {0x33333333u, 0x44444444u};
    ASSERT_TRUE(record.write(first, 4, 2));
    EXPECT_EQ(record.data(), window);
    EXPECT_EQ(std::memcmp(window, first, sizeof first), 0);
    ASSERT_TRUE(record.write(second, 4, 2));
    EXPECT_EQ(std::memcmp(window, second, sizeof second), 0);
    EXPECT_EQ(record.lock(), window);
    record.unlock();
    EXPECT_EQ(record.data(), window);

    Hw::cIndexBufferHeap indices;
    ASSERT_TRUE(indices.create(2, 8, nullptr));
    ASSERT_TRUE(indices.lock());
    Hw::cIndexBuffer list;
    ASSERT_TRUE(indices.alloc(&list, 2));
    const uint16_t a[2] = {1, 2}, b[2] = {3, 4};
    ASSERT_TRUE(list.write(a, 2, 2));
    EXPECT_EQ(list.lock(), static_cast<void*>(indices.locked()));
    ASSERT_TRUE(list.write(b, 2, 2));
    EXPECT_EQ(std::memcmp(indices.locked(), b, sizeof b), 0);
}

TEST_F(PrimHeapTest, ThePairAlternatesSetsAndUploadsTheUsedRangeAtTheSwap)
{
    ASSERT_TRUE(pair.initialize(Hw::kPrimHeapBytes, Hw::kPrimVertexBytes, Hw::kPrimIndexParam, nullptr));
    EXPECT_EQ(pair.prim[0].size(), 1310720u);
    EXPECT_EQ(pair.vertex[1].size(), 1724416u);
    EXPECT_EQ(pair.index[0].capacity(), 1071104u);
    EXPECT_EQ(pair.currentPrim, &pair.prim[1]);
    EXPECT_EQ(pair.currentVertex, &pair.vertex[1]);
    EXPECT_NE(pair.currentVertex->locked(), nullptr);
    EXPECT_EQ(pair.previousVertex->locked(), nullptr);

    const float positions[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Hw::cPrimF* prim = Hw::cPrimF::create(&pair, positions, 3);
    ASSERT_NE(prim, nullptr);
    const uint32_t buffer = pair.currentVertex->buffer();
    platform::GraphicsBackend& backend = *Hw::Device::backend();
    // The heap is large: the thread took a block, and the used range is it.
    const uint32_t used = pair.currentVertex->used();
    EXPECT_GE(used, 36u);
    platform::nullGraphicsClearLog(backend);
    pair.swap();
    // The set just built is unlocked: its used range (the 36 bytes in it)
    // reaches the device buffer.
    bool uploaded = false;
    for (const auto& c : *platform::nullGraphicsLog(backend))
        if (c.kind == platform::GraphicsCallKind::LockBuffer && c.args[0] == buffer) uploaded = c.args[2] == used;
    EXPECT_TRUE(uploaded);
    auto* bytes = static_cast<const float*>(backend.lockBuffer(buffer, 0, 36));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, positions, 36), 0);
    backend.unlockBuffer(buffer);

    // After two swaps the first set is current again, emptied.
    Hw::LinearBuffer::alloc(pair.currentPrim, 64, 32);
    ASSERT_NE(Hw::cPrimIF::createEmpty(&pair, 4, 3), nullptr);
    pair.swap();
    EXPECT_EQ(pair.currentPrim, &pair.prim[1]);
    EXPECT_EQ(pair.currentVertex, &pair.vertex[1]);
    EXPECT_EQ(pair.currentIndex, &pair.index[1]);
    EXPECT_EQ(pair.currentPrim->used(), 0u);
    EXPECT_EQ(pair.currentVertex->used(), 0u);
    EXPECT_EQ(pair.currentIndex->used(), 0u);
    EXPECT_EQ(pair.currentPrim->base(), pair.currentPrim->memory());

    pair.release();
    EXPECT_EQ(pair.currentPrim, nullptr);
    EXPECT_EQ(Hw::cPrimF::create(&pair, positions, 3), nullptr);
}

TEST_F(PrimHeapTest, AFailedBufferCreationReleasesWhatWasMade)
{
    Hw::finalize();
    ASSERT_TRUE(testsupport::startNullDevice(64, 64, 0, [](platform::NullGraphicsScript& s) {
        s.failCreationAt[size_t(platform::GraphicsCreation::Buffer)] = 3;
    }));
    EXPECT_FALSE(pair.initialize(4096, 4096, 4096, nullptr));
    EXPECT_EQ(pair.prim[0].memory(), nullptr);
    EXPECT_EQ(pair.vertex[0].buffer(), 0u);
    EXPECT_EQ(pair.currentPrim, nullptr);
}

TEST_F(PrimHeapTest, CreationCopiesEachKindsStreamsAndFailsWhenFull)
{
    ASSERT_TRUE(pair.initialize(4096, 2048, 64, nullptr));
    const float vec4[20] = {0, 1, 2, 9, 3, 4, 5, 9, 6, 7, 8, 9, 9, 10, 11, 9, 12, 13, 14, 9};
    Hw::cPrimFV* fv = Hw::cPrimFV::createFromVec4(&pair, vec4, 5);
    ASSERT_NE(fv, nullptr);
    EXPECT_EQ(fv->positions.stride(), 16u);
    const auto* out = reinterpret_cast<const float*>(pair.currentVertex->locked() + fv->positions.byteOffset());
    const float corners[5] = {0, 1, 2, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i * 4 + 0], float(i * 3));
        EXPECT_EQ(out[i * 4 + 2], float(i * 3 + 2));
        EXPECT_EQ(out[i * 4 + 3], corners[i]) << i;
    }

    const float pos[9] = {};
    const uint8_t colours[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Hw::cPrimG* g = Hw::cPrimG::create(&pair, pos, colours, 3);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->flags, 0u);
    EXPECT_EQ(std::memcmp(pair.currentVertex->locked() + g->colours.byteOffset(), colours, 12), 0);
    const uint16_t idx[3] = {2, 1, 0};
    Hw::cPrimIFT* ift = Hw::cPrimIFT::create(&pair, pos, pos, 3, idx, 3);
    ASSERT_NE(ift, nullptr);
    EXPECT_EQ(ift->texCoords.stride(), 8u);
    EXPECT_EQ(std::memcmp(pair.currentIndex->locked() + ift->indices.firstIndex() * 2, idx, 6), 0);
    EXPECT_EQ(Hw::cPrimF::create(&pair, nullptr, 3), nullptr);  // nothing to copy
    // Vertex space runs out: creation fails, nothing overruns.
    std::vector<float> many(3 * 200);
    EXPECT_EQ(Hw::cPrimF::create(&pair, many.data(), 200), nullptr);
    // The object heap runs out.
    int made = 0;
    while (Hw::cPrimF::createEmpty(&pair, 0) && made < 1000) ++made;
    EXPECT_LT(made, 1000);
}

TEST_F(PrimHeapTest, TwoWorkersGetDisjointBlocks)
{
    ASSERT_TRUE(pair.initialize(2 * 1024 * 1024, 2 * 1024 * 1024, 64, nullptr));
    constexpr int kEach = 1000;
    std::vector<std::pair<uintptr_t, uintptr_t>> spans[2];
    std::vector<std::pair<uint32_t, uint32_t>> vertexSpans[2];
    const float pos[9] = {};
    auto work = [&](int w) {
        for (int i = 0; i < kEach; ++i) {
            Hw::cPrimF* p = Hw::cPrimF::create(&pair, pos, 3);
            ASSERT_NE(p, nullptr);
            spans[w].push_back({uintptr_t(p), uintptr_t(p) + sizeof(Hw::cPrimF)});
            vertexSpans[w].push_back({p->positions.byteOffset(), p->positions.byteOffset() + 36});
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    auto all = spans[0];
    all.insert(all.end(), spans[1].begin(), spans[1].end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), size_t(2 * kEach));
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].second, all[i].first);
    auto verts = vertexSpans[0];
    verts.insert(verts.end(), vertexSpans[1].begin(), vertexSpans[1].end());
    std::sort(verts.begin(), verts.end());
    for (size_t i = 1; i < verts.size(); ++i) EXPECT_LE(verts[i - 1].second, verts[i].first);
}
