// Damaged model files: every fixture cut short at each field boundary and
// with each word and half-word replaced by hostile values must be refused or
// built without reading outside the image (run under AddressSanitizer, which
// sees any read past the image's own block).
#include <gtest/gtest.h>

#include <cstring>

#include "model/model_test_support.h"

using namespace modeltest;

namespace {

// An image in a block of exactly its size, so the first byte past it is
// outside any allocation.
cModelData* loadExact(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& store)
{
    store.assign(bytes.begin(), bytes.end());
    store.shrink_to_fit();
    return cModelDataManager::getModelData(store.data(), uint32_t(store.size()));
}

std::vector<std::vector<uint8_t>> fixtures()
{
    return {qtxtools::writeWmb(qtxtools::makeCubeModel()), qtxtools::writeWmb(qtxtools::makeSkinnedStripModel()),
            qtxtools::writeWmb(qtxtools::makeSlicedModel())};
}

// Reads everything a built model points at, so a bad address shows.
uint32_t touch(const cModelData* d)
{
    uint32_t sum = 0;
    if (d->geometry)
        for (uint32_t g = 0; g < d->geometry->groupCount; ++g) {
            const ModelVertexGroupRecord& r = d->geometry->groups[g].record;
            for (uint32_t i = 0; r.indices && i < r.indexCount; ++i) {
                uint16_t v;
                std::memcpy(&v, reinterpret_cast<const uint8_t*>(r.indices) + i * 2, 2);
                sum += v;
            }
        }
    for (uint32_t m = 0; m < d->materialCount; ++m)
        if (d->materials[m].shaderName) sum += uint32_t(std::strlen(d->materials[m].shaderName));
    for (uint32_t m = 0; m < d->meshCount; ++m) {
        if (d->meshes[m].name) sum += uint32_t(std::strlen(d->meshes[m].name));
        for (int32_t i = 0; i < d->meshes[m].materialCount; ++i) sum += d->meshes[m].getMaterialIndex(i);
    }
    for (uint32_t b = 0; b < d->boneMapCount; ++b)
        for (uint32_t i = 0; i < d->boneMaps[b].count; ++i) sum += d->boneMaps[b].bones[i];
    for (uint32_t p = 0; p < 0x1000; p += 7) sum += d->getPartsIndex(p);
    for (int k = 0; k < 4; ++k)
        for (uint32_t e = 0; e < d->lods->lists[k].count; ++e) sum += d->lods->lists[k].address[e * 16];
    return sum;
}

// Loads a damaged image; what loads is read through and released.
void loadAndRelease(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& store)
{
    if (cModelData* d = loadExact(bytes, store)) {
        touch(d);
        cModelDataManager::releaseRange(store.data(), store.size());
    }
}

}  // namespace

TEST_F(ModelCache, TruncatedFilesAreRefused)
{
    for (const auto& bytes : fixtures()) {
        ASSERT_TRUE(validateModelImage(bytes.data(), uint32_t(bytes.size())) == nullptr);
        std::vector<uint8_t> store;
        for (size_t cut = 0; cut < bytes.size(); cut += 2) {
            const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
            // The files end with a table, so every cut loses part of one.
            EXPECT_EQ(loadExact(part, store), nullptr) << "cut at " << cut;
        }
        EXPECT_EQ(cModelDataManager::getCachedCount(), 0u);
    }
}

TEST_F(ModelCache, GarbledWordsAreRefusedOrBuiltInBounds)
{
    const uint32_t words[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000u, 1u};
    const uint16_t halves[] = {0xFFFF, 0x7FFF, 0x8000, 0x00FF};
    const int32_t freeAtStart = cModelDataManager::getFreeCount();
    for (const auto& bytes : fixtures()) {
        std::vector<uint8_t> store;
        const uint32_t size = uint32_t(bytes.size());
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
            std::vector<uint32_t> values(std::begin(words), std::end(words));
            values.push_back(size);
            values.push_back(size - 1);
            values.push_back(size - 4);
            for (uint32_t v : values) {
                std::vector<uint8_t> bad = bytes;
                std::memcpy(bad.data() + at, &v, 4);
                loadAndRelease(bad, store);
            }
        }
        for (size_t at = 0; at + 2 <= bytes.size(); at += 2)
            for (uint16_t v : halves) {
                std::vector<uint8_t> bad = bytes;
                std::memcpy(bad.data() + at, &v, 2);
                loadAndRelease(bad, store);
            }
    }
    EXPECT_EQ(cModelDataManager::getCachedCount(), 0u);
    EXPECT_EQ(cModelDataManager::getFreeCount(), freeAtStart);
}
