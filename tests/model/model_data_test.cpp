// Model files through the cache: the writer's fixtures read back field by
// field, the cache's rules, the part-index table and the cut information.
#include <gtest/gtest.h>

#include <cstring>

#include "model/ModelData.h"
#include "model/model_test_support.h"
#include "lib/qtxtools/WmbWriter.h"
#include "system/mem/HeapPhysical.h"
#include "system/objread/ObjReadRelease.h"

using namespace modeltest;
using qtxtools::WmbModel;

namespace {

Image imageOf(const WmbModel& m) { return Image(qtxtools::writeWmb(m)); }

Image slicedCutInfo(const char* root = "CutInfo")
{
    std::vector<qtxtools::CutInfoBoxDesc> boxes(2);
    boxes[0].index = 7;
    boxes[0].max[0] = 1.5f;
    boxes[0].min[2] = -2.5f;
    boxes[1].index = 9;
    std::vector<qtxtools::CutInfoClassDesc> classes(1);
    classes[0].index = 0;
    classes[0].members = {{0, 33}};
    return Image(qtxtools::writeCutInfoBxm(boxes, classes, root));
}

}  // namespace

TEST_F(ModelCache, CubeReadsBackWithStridesBoundsAndStreams)
{
    const Image image = imageOf(qtxtools::makeCubeModel());
    cModelData* data = load(image);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->geometry, nullptr);
    const cModelGeometry& g = *data->geometry;
    EXPECT_EQ(g.groupCount, 1u);
    EXPECT_EQ(g.batchCount, 1u);
    EXPECT_EQ(g.stride0, 32);  // 0x200 at stream 0 offset 28
    EXPECT_EQ(g.stride1, 0);
    EXPECT_EQ(g.strip, 0u);
    EXPECT_FALSE(data->isSkinned());
    EXPECT_EQ(g.groups[0].streams[0].count(), 24u);
    EXPECT_EQ(g.groups[0].streams[0].stride(), 32u);
    EXPECT_EQ(g.groups[0].streams[1].buffer(), 0u);
    EXPECT_EQ(g.groups[0].indices.count(), 36u);
    EXPECT_EQ(g.groups[0].indices.indexSize(), 2u);
    // Normals expanded from the packed words at offset 16: vertex 0 lies on
    // the +x face.
    Hw::cVertexBuffer& normals = g.groups[0].streams[2];
    EXPECT_EQ(normals.stride(), 12u);
    EXPECT_EQ(normals.packedStride(), 32u);
    const float* n = static_cast<const float*>(normals.lock());
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n[0], 1.0f, 1e-3f);
    EXPECT_NEAR(n[1], 0.0f, 1e-3f);
    EXPECT_NEAR(n[2], 0.0f, 1e-3f);
    normals.unlock();
    // Boxes as maximum and minimum with w = 1.
    const ModelMesh* mesh = data->getMesh(0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->name, "cube");
    EXPECT_EQ(mesh->max[0], 1.0f);
    EXPECT_EQ(mesh->min[0], -1.0f);
    EXPECT_EQ(mesh->max[3], 1.0f);
    EXPECT_EQ(data->getMesh(1), nullptr);
    EXPECT_EQ(data->extent[0], 1.0f);
    EXPECT_EQ(data->extent[3], 1.0f);
    EXPECT_EQ(data->textureCount, 2u);
    EXPECT_EQ(data->getTextureId(1), 0x10000002u);
    EXPECT_EQ(data->getTextureId(2), 0u);
    ASSERT_EQ(data->materialCount, 1u);
    EXPECT_EQ(data->materials[0].settingIndex, 0);  // "scr"
    EXPECT_EQ(data->materials[0].textureCount, 2);
    EXPECT_EQ(data->highestLod, 0);
    EXPECT_EQ(data->partIndexTable, nullptr);
    for (uint32_t part : {0u, 1u, 0x123u, 0xFFFu}) EXPECT_EQ(data->getPartsIndex(part), 4095u) << part;
    EXPECT_EQ(data->radius, 0.0f);  // no slicing extension
    EXPECT_EQ(data->hasSlicing, 0u);
    EXPECT_EQ(data->builder->image, image.data());
}

TEST_F(ModelCache, SkinnedStripReadsBackBonesAndStreamOne)
{
    const Image image = imageOf(qtxtools::makeSkinnedStripModel());
    cModelData* data = load(image);
    ASSERT_NE(data, nullptr);
    const cModelGeometry& g = *data->geometry;
    EXPECT_TRUE(data->isSkinned());
    EXPECT_EQ(g.stride0, 32);
    EXPECT_EQ(g.stride1, 8);  // 0x200 at stream 1 offset 4
    EXPECT_EQ(g.strip, 1u);
    EXPECT_EQ(g.groups[0].streams[1].count(), 6u);
    EXPECT_EQ(g.groups[0].streams[1].stride(), 8u);
    uint16_t strides = 0;
    EXPECT_TRUE(g.getStrides(&strides));
    EXPECT_EQ(strides, 32 | 8 << 8);
    EXPECT_EQ(data->boneCount, 2u);
    EXPECT_EQ(data->getBoneParent(1), 0);
    float p[4];
    EXPECT_TRUE(data->getBoneModelPosition(1, p));
    EXPECT_EQ(p[1], 1.0f);
    EXPECT_EQ(p[3], 1.0f);
    EXPECT_TRUE(data->getBoneLocalPosition(1, p));
    EXPECT_EQ(p[1], 1.0f);
    EXPECT_FALSE(data->getBoneLocalPosition(2, p));
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[3], 0.0f);
    EXPECT_EQ(data->inverseBind[1][1], -1.0f);
    EXPECT_EQ(data->inverseBind[1][3], 1.0f);
    EXPECT_EQ(data->getPartsIndex(1), 1u);
    EXPECT_EQ(data->drawMatrixPart, 0);
    ASSERT_EQ(data->boneMapCount, 1u);
    EXPECT_EQ(data->boneMaps[0].count, 2);
    EXPECT_EQ(data->boneMaps[0].bones[1], 1);
    EXPECT_EQ(data->materials[0].settingIndex, 1);  // unknown, ninth character 'b'
}

TEST_F(ModelCache, SlicedModelReadsBackLevelsPartsAndEverySlicingPair)
{
    const Image image = imageOf(qtxtools::makeSlicedModel());
    cModelData* data = load(image);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->highestLod, 2);
    EXPECT_EQ(data->lods->lists[3].count, 1u);
    EXPECT_EQ(data->radius, 3.0f);
    EXPECT_EQ(data->hasSlicing, 1u);
    EXPECT_EQ(data->materials[1].settingIndex, 0);  // "SCR" matches "Scr" without case
    EXPECT_EQ(data->materials[2].settingIndex, 1);
    EXPECT_EQ(data->getMesh(0)->materialCount, 3);
    EXPECT_EQ(data->getMesh(0)->getMaterialIndex(2), 2);
    // Inverse-bind offsets: the negated model-space positions.
    EXPECT_EQ(data->inverseBind[2][0], -2.0f);
    EXPECT_EQ(data->inverseBind[2][1], -4.0f);
    EXPECT_EQ(data->inverseBind[2][2], 1.0f);
    // Part indices.
    EXPECT_EQ(data->getPartsIndex(0x000), 0u);
    EXPECT_EQ(data->getPartsIndex(0x101), 1u);
    EXPECT_EQ(data->getPartsIndex(0x202), 2u);
    EXPECT_EQ(data->getPartsIndex(0x123), 2u);
    EXPECT_EQ(data->getPartsIndex(0x300), 4095u);  // first-level word 0xFFFF
    EXPECT_EQ(data->getPartsIndex(0x1F0), 4095u);  // second-level word 0xFFFF
    EXPECT_EQ(data->getPartsIndex(0x102), 4095u);  // absent inside a present block
    EXPECT_EQ(data->getPartsIndex(0x1000), 4095u);

    const ModelSlicingTables& s = data->slicing;
    ASSERT_EQ(s.count1, 1u);
    EXPECT_EQ(s.pair1[0].a, 11);
    EXPECT_EQ(s.pair1[0].b, 12);
    ASSERT_NE(s.pair1[0].address, nullptr);
    EXPECT_EQ(s.pair1[0].address[3], 4);
    ASSERT_EQ(s.count2, 1u);
    EXPECT_EQ(s.pair2[0].vectors[1][0], 4.0f);
    EXPECT_EQ(s.pair2[0].vectors[3][3], 1.0f);
    EXPECT_EQ(s.pair2[0].last[2], 15.0f);
    ASSERT_EQ(s.count3, 1u);
    EXPECT_EQ(s.pair3[0].count, 2u);
    EXPECT_EQ(data->materials[1].slicingMark, 1u);
    EXPECT_EQ(data->materials[0].slicingMark, 0u);
    ModelSlice4 p4{};
    ASSERT_TRUE(data->getSlice4(0, &p4));
    EXPECT_FALSE(data->getSlice4(1, &p4));
    EXPECT_EQ(p4.max[0], 1.5f);
    EXPECT_EQ(p4.min[2], 2.5f);
    EXPECT_EQ(p4.max[3], 1.0f);
    EXPECT_EQ(p4.word0, 41u);
    EXPECT_EQ(p4.half1, 44);
    EXPECT_EQ(p4.byte, 45);
    EXPECT_EQ(p4.words[0], 46u);
    EXPECT_EQ(p4.address[0], 9);
    EXPECT_EQ(p4.marks[0], 0);
    ASSERT_EQ(s.count5, 1u);
    EXPECT_EQ(s.pair5[0].word, 51u);
    EXPECT_EQ(s.pair5[0].half2, 54);
    ASSERT_EQ(s.pair5[0].pairCount, 1u);
    EXPECT_EQ(s.pair5[0].pairs[0].address, nullptr);
    EXPECT_EQ(s.pair5[0].pairs[0].word, 55u);
    ModelSlice6 p6{};
    ASSERT_TRUE(data->getSlice6(0, &p6));
    EXPECT_EQ(p6.first[1], 1);
    EXPECT_EQ(p6.second[1], 2);
    EXPECT_EQ(p6.word3, 63u);
    EXPECT_EQ(p6.word4, 64u);
    ASSERT_EQ(s.count7, 1u);
    EXPECT_EQ(s.pair7[0].min[0], -1.0f);  // minimum first
    EXPECT_EQ(s.pair7[0].max[0], 1.0f);
    EXPECT_EQ(s.pair7[0].words[5], 76u);
    ASSERT_EQ(s.count8, 1u);
    EXPECT_EQ(s.pair8[0].words[15], 96u);
    EXPECT_EQ(s.pair8[0].floats[1], 9.5f);
    EXPECT_EQ(s.pair8[0].halves[0], 97);
    EXPECT_EQ(s.pair8[0].byte, 99);
    EXPECT_EQ(s.pair8[0].tail[1], 101u);
    ASSERT_EQ(s.raw.count, 3u);
    EXPECT_EQ(s.raw.address[2], 0xCC);
}

TEST_F(ModelCache, SameImageTwiceGivesTheSameDataAndIgnoresTheSecondCutInfo)
{
    const Image image = imageOf(qtxtools::makeSlicedModel());
    const Image cut = slicedCutInfo();
    const Image wrongCut = slicedCutInfo("NotCutInfo");
    cModelData* first = load(image, &cut);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(load(image, &wrongCut), first);
    EXPECT_EQ(load(image), first);
    EXPECT_EQ(cModelDataManager::getCachedCount(), 1u);
    EXPECT_TRUE(first->hasGroup(7));
}

TEST_F(ModelCache, RefusedFilesLeaveNoTrace)
{
    struct Case {
        const char* name;
        void (*change)(WmbModel&);
    };
    const Case cases[] = {
        {"header flag bit 1", [](WmbModel& m) { m.flags |= 2; }},
        {"bone parent out of range", [](WmbModel& m) { m.bones[1].parent = 5; }},
        {"batch beyond its group", [](WmbModel& m) { m.batches[0].vertexCount = 7; }},
        {"index beyond the group", [](WmbModel& m) { m.groups[0].indices[2] = 6; }},
        {"bone-map bone", [](WmbModel& m) { m.boneMaps[0][0] = 2; }},
        {"mesh material", [](WmbModel& m) { m.meshes[0].materials = {1}; }},
        {"LOD entry material", [](WmbModel& m) { m.lods[0][0].material = 1; }},
        {"texture index", [](WmbModel& m) { m.materials[0].textures = {{0, 0}}; }},
        {"part-index value", [](WmbModel& m) { m.partIndices[5] = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WmbModel m = qtxtools::makeSkinnedStripModel();
        c.change(m);
        const Image image = imageOf(m);
        const int32_t freeBefore = cModelDataManager::getFreeCount();
        const std::size_t usedBefore = modelHeap()->getUsedSize();
        EXPECT_EQ(load(image), nullptr);
        EXPECT_EQ(cModelDataManager::getFreeCount(), freeBefore);
        EXPECT_EQ(cModelDataManager::getCachedCount(), 0u);
        EXPECT_EQ(modelHeap()->getUsedSize(), usedBefore);
    }
}

TEST_F(ModelCache, FilesWithoutGroupsOrBatchesLoadWithoutGeometry)
{
    for (int without = 0; without < 2; ++without) {
        WmbModel m = qtxtools::makeCubeModel();
        if (without == 0) m.groups.clear();
        else m.batches.clear();
        m.lods[0].clear();
        const Image image = imageOf(m);
        cModelData* data = load(image);
        ASSERT_NE(data, nullptr) << without;
        EXPECT_EQ(data->geometry, nullptr);
        ModelVertexGroupRecord r;
        EXPECT_FALSE(data->getVertexGroupRecord(0, &r));
        EXPECT_EQ(data->meshCount, 1u);
    }
}

TEST_F(ModelCache, AFormatWithoutNormalsGetsAConstantNormalStream)
{
    WmbModel m = qtxtools::makeCubeModel();
    m.vertexFormat = 0x1 | 0x100 | 0x200;  // stride 32 still (0x200 ends at 32)
    const Image image = imageOf(m);
    cModelData* data = load(image);
    ASSERT_NE(data, nullptr);
    Hw::cVertexBuffer& normals = data->geometry->groups[0].streams[2];
    ASSERT_EQ(normals.count(), 24u);
    const float* n = static_cast<const float*>(normals.lock());
    ASSERT_NE(n, nullptr);
    for (uint32_t i = 0; i < 24; ++i) {
        EXPECT_EQ(n[i * 3], 0.0f);
        EXPECT_EQ(n[i * 3 + 1], 1.0f);
        EXPECT_EQ(n[i * 3 + 2], 0.0f);
    }
    normals.unlock();
}

TEST_F(ModelCache, AFullPoolRefusesANewFile)
{
    const std::vector<uint8_t> bytes = qtxtools::writeWmb(qtxtools::makeCubeModel());
    std::vector<Image> images;
    for (int i = 0; i < 513; ++i) images.emplace_back(bytes);
    for (int i = 0; i < 512; ++i) ASSERT_NE(load(images[i]), nullptr) << i;
    EXPECT_EQ(cModelDataManager::getFreeCount(), 0);
    EXPECT_EQ(load(images[512]), nullptr);
    EXPECT_NE(load(images[3]), nullptr);  // cached ones are still found
    cModelDataManager::releaseRange(images[0].data(), images[0].size);
    EXPECT_NE(load(images[512]), nullptr);
}

TEST_F(ModelCache, ReleaseRangeReleasesEveryFileOfTheBlockAndKeepsOthers)
{
    const std::vector<uint8_t> cube = qtxtools::writeWmb(qtxtools::makeCubeModel());
    const std::vector<uint8_t> strip = qtxtools::writeWmb(qtxtools::makeSkinnedStripModel());
    // One package block holding both files, and a second block.
    std::vector<uint8_t> package(cube.size() + 16 + strip.size());
    std::memcpy(package.data(), cube.data(), cube.size());
    const size_t second = (cube.size() + 15) & ~size_t(15);
    std::memcpy(package.data() + second, strip.data(), strip.size());
    const Image block(package);
    const Image other(cube);
    const int32_t freeAtStart = cModelDataManager::getFreeCount();
    ASSERT_NE(cModelDataManager::getModelData(block.data(), uint32_t(cube.size())), nullptr);
    ASSERT_NE(cModelDataManager::getModelData(block.data() + second, uint32_t(strip.size())), nullptr);
    cModelData* kept = load(other);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(cModelDataManager::getCachedCount(), 3u);
    // The object read system's free step reaches the cache through its hook.
    Hw::ObjReadRelease::releaseRange(block.data(), block.size);
    EXPECT_EQ(cModelDataManager::getCachedCount(), 1u);
    EXPECT_EQ(cModelDataManager::getFreeCount(), freeAtStart - 1);
    EXPECT_EQ(load(other), kept);
}

TEST_F(ModelCache, CutInformationGivesGroupIndicesAndValues)
{
    const Image image = imageOf(qtxtools::makeSlicedModel());
    const Image cut = slicedCutInfo();
    cModelData* data = load(image, &cut);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->findGroupValue(7), 0);
    EXPECT_EQ(data->findGroupValue(9), 2);
    EXPECT_EQ(data->findGroupValue(8), 2);
    EXPECT_TRUE(data->hasGroup(9));
    EXPECT_FALSE(data->hasGroup(8));
    EXPECT_EQ(data->findGroupIndex(9), 1);
    EXPECT_EQ(data->findGroupIndex(8), -1);
    ASSERT_EQ(data->cutInfo.boxCount, 2u);
    EXPECT_EQ(data->cutInfo.boxes[0].max[0], 1.5f);
    EXPECT_EQ(data->cutInfo.boxes[0].min[2], -2.5f);
    EXPECT_EQ(data->cutInfo.boxes[0].min[3], 1.0f);
    ASSERT_EQ(data->cutInfo.classCount, 1u);
    EXPECT_EQ(data->cutInfo.classes[0].values[0], 33u);
    EXPECT_EQ(data->cutInfo.classes[0].valueCount, 2u);
}

TEST_F(ModelCache, BadCutInformationFailsTheModelData)
{
    const Image image = imageOf(qtxtools::makeSlicedModel());
    const Image wrongRoot = slicedCutInfo("Cut");
    EXPECT_EQ(load(image, &wrongRoot), nullptr);
    // Class numbers outside 0..n-1, negative ones too, and box positions
    // outside the list are skipped.
    std::vector<qtxtools::CutInfoBoxDesc> boxes(1);
    boxes[0].index = 3;
    std::vector<qtxtools::CutInfoClassDesc> classes(3);
    classes[0].index = -1;
    classes[0].members = {{0, 1}};
    classes[1].index = 1;
    classes[1].members = {{0, 1}};
    classes[2].index = 0;
    classes[2].members = {{1, 1}, {-1, 1}};
    const Image skipped(qtxtools::writeCutInfoBxm(boxes, classes));
    cModelData* data = load(image, &skipped);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->findGroupValue(3), 2);
    // A model without slicing records has no class entries to read into.
    const Image cube = imageOf(qtxtools::makeCubeModel());
    EXPECT_EQ(load(cube, &skipped), nullptr);
    EXPECT_NE(load(cube), nullptr);  // and the failed build left no trace
}

TEST(ModelCacheHeap, AnExhaustedModelHeapFailsTheBuildWithoutATrace)
{
    if (!Hw::Device::isCreated()) ASSERT_TRUE(testsupport::startNullDevice(64, 64));
    modelHeap();  // makes sure the global heap exists
    Hw::cHeapPhysical small;  // a real limit: one area of its own
    ASSERT_TRUE(small.create(std::size_t(64) << 10, &Hw::cHeapGlobal::GetInstance(), "SMALL MODEL HEAP"));
    const std::size_t empty = small.getUsedSize();
    ASSERT_TRUE(cModelDataManager::initialize(4, &small));
    // A thousand meshes need more converted records than the heap holds,
    // after the geometry and materials were made.
    WmbModel big = qtxtools::makeCubeModel();
    big.meshes.resize(1000, big.meshes[0]);
    const Image bigImage = imageOf(big);
    const std::size_t used = small.getUsedSize();
    EXPECT_EQ(cModelDataManager::getModelData(bigImage.data(), bigImage.size), nullptr);
    EXPECT_EQ(small.getUsedSize(), used);
    EXPECT_EQ(cModelDataManager::getFreeCount(), 4);
    EXPECT_EQ(cModelDataManager::getCachedCount(), 0u);
    const Image cube = imageOf(qtxtools::makeCubeModel());
    EXPECT_NE(cModelDataManager::getModelData(cube.data(), cube.size), nullptr);
    cModelDataManager::finalize();
    EXPECT_EQ(small.getUsedSize(), empty);
    small.destroy();
}
