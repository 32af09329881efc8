// Model data of cut pieces: what a piece shares with its uncut model, what
// is its own, and the lending of its override records.
#include <gtest/gtest.h>

#include <cstring>

#include "model/model_test_support.h"

using namespace modeltest;

namespace {

template <class T>
T* take(size_t n)
{
    auto* p = static_cast<T*>(modelHeap()->allocate(sizeof(T) * n, 16));
    std::memset(static_cast<void*>(p), 0, sizeof(T) * n);
    return p;
}

// A piece of the cube: its 24 vertices and 36 indices copied into blocks of
// its own, one mesh box, one record in each override table.
void makePiece(cModelPieceDesc& piece, const cModelData& uncut)
{
    const ModelVertexGroupRecord& src = uncut.geometry->groups[0].record;
    piece.vertexFormat = uncut.vertexFormat;
    piece.groups = take<ModelVertexGroupRecord>(1);
    piece.groupCount = 1;
    auto* vertices = take<uint8_t>(24 * 32);
    std::memcpy(vertices, src.stream0, 24 * 32);
    auto* indices = take<uint16_t>(36);
    std::memcpy(indices, src.indices, 72);
    piece.groups[0] = {vertices, nullptr, 24, indices, 36, {1, 0, 1}};
    piece.batches = take<ModelBatch>(1);
    piece.batches[0] = {0, 0, 0, 24, 36};
    piece.batchCount = 1;
    piece.meshes = take<ModelMesh>(2);
    piece.meshCount = 2;
    const float boxes[2][2][3] = {{{1, 1, 1}, {0, 0, 0}}, {{0.5f, 3, 0.5f}, {-1, 0.5f, 0}}};
    for (int m = 0; m < 2; ++m)
        for (int k = 0; k < 3; ++k) piece.meshes[m].max[k] = boxes[m][0][k], piece.meshes[m].min[k] = boxes[m][1][k];
    piece.pair4 = take<ModelSlice4>(1);
    piece.count4 = 1;
    piece.pair4[0].address = take<uint8_t>(16);
    piece.pair4[0].word0 = 77;
    piece.pair4[0].marks[0] = piece.pair4[0].marks[2] = 1;
    piece.pair6 = take<ModelSlice6>(1);
    piece.count6 = 1;
    piece.pair6[0].first = take<uint8_t>(8);
    piece.pair6[0].second = take<uint8_t>(8);
    piece.pair6[0].marks[0] = piece.pair6[0].marks[2] = 1;
    piece.classes = take<CutInfoClass>(1);
    piece.classCount = 1;
    piece.classes[0].values = take<uint32_t>(2);
    piece.classes[0].marks[0] = piece.classes[0].marks[2] = 1;
    piece.boxes = take<CutInfoBox>(1);
    piece.boxes[0].index = 5;
    piece.boxValues = take<uint32_t>(1);
    piece.boxCount = 1;
    piece.pieceWord = 3;
}

}  // namespace

TEST_F(ModelCache, CutPieceSharesTheUncutTablesAndOwnsItsGeometry)
{
    const Image image(qtxtools::writeWmb(qtxtools::makeSlicedModel()));
    cModelData* uncut = load(image);
    ASSERT_NE(uncut, nullptr);
    const std::size_t before = modelHeap()->getUsedSize();
    {
        cModelPieceDesc piece;
        makePiece(piece, *uncut);
        cModelData data;
        ASSERT_TRUE(buildPieceModelData(&data, piece, *uncut, modelHeap()));
        ASSERT_NE(data.geometry, nullptr);
        EXPECT_EQ(data.geometry->strip, 0u);
        EXPECT_EQ(data.geometry->groups[0].streams[0].count(), 24u);
        EXPECT_EQ(data.geometry->groups[0].streams[2].count(), 24u);
        EXPECT_EQ(data.materials, uncut->materials);
        EXPECT_EQ(data.inverseBind, uncut->inverseBind);
        EXPECT_EQ(data.slicing.pair1, uncut->slicing.pair1);
        EXPECT_EQ(data.getPartsIndex(0x101), 1u);
        EXPECT_EQ(data.highestLod, 0);
        EXPECT_EQ(data.slicing.pieceWord, 3u);
        EXPECT_EQ(data.hasSlicing, 1u);
        EXPECT_TRUE(data.hasGroup(5));
        EXPECT_FALSE(data.hasGroup(7));
        // Not skinned: the union of the piece's mesh boxes.
        EXPECT_FLOAT_EQ(data.centre[0], 0.0f);
        EXPECT_FLOAT_EQ(data.centre[1], 1.5f);
        EXPECT_FLOAT_EQ(data.extent[1], 1.5f);
        EXPECT_FLOAT_EQ(data.radius, 1.5f);

        // Reading lends: the copy is borrowed and the source stops owning.
        ModelSlice4 lent{};
        ASSERT_TRUE(data.getSlice4(0, &lent));
        EXPECT_EQ(lent.word0, 77u);
        EXPECT_EQ(lent.marks[1], 1);
        EXPECT_EQ(piece.pair4[0].marks[0], 0);
        ModelVertexGroupRecord group{};
        ASSERT_TRUE(data.getVertexGroupRecord(0, &group));
        EXPECT_EQ(group.vertexCount, 24u);
        EXPECT_EQ(piece.groups[0].marks[0], 0);
        // Re-arming gives the owners their mark back.
        data.rearmPiece();
        EXPECT_EQ(piece.generation, 1u);
        EXPECT_EQ(piece.pair4[0].marks[0], 1);
        EXPECT_EQ(piece.groups[0].marks[0], 1);
        // A record lent and not re-armed is left to its borrower.
        CutInfoClass cls{};
        ASSERT_TRUE(data.getClassEntry(0, &cls));
        piece.clear();
        EXPECT_EQ(piece.groups, nullptr);
        EXPECT_EQ(piece.lods.lists[0].count, 0u);
        EXPECT_EQ(piece.generation, 1u);
        Hw::deallocate(cls.values);
    }
    EXPECT_EQ(modelHeap()->getUsedSize(), before);
}
