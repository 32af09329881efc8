#pragma once
// What the model tests share: a heap of their own for the model-data cache,
// a fixture that sets the cache up and down around each test, and file
// images kept in memory blocks of their own (the cache keys on addresses).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "model/ModelData.h"
#include "lib/qtxtools/WmbWriter.h"
#include "support/null_device.h"
#include "system/mem/HeapVariable.h"

namespace modeltest {

inline Hw::cHeap* modelHeap()
{
    static Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
    static Hw::cHeapVariable heap;
    if (!heap.isCreated()) {
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
        heap.create(std::size_t(96) << 20, &global, "MODEL TEST");
    }
    return &heap;
}

// A file image in a block of its own, 16-byte aligned like a package entry.
struct Image {
    std::unique_ptr<uint8_t[]> block;
    uint32_t size = 0;

    Image() = default;
    explicit Image(const std::vector<uint8_t>& bytes) : block(new uint8_t[bytes.size() + 16]), size(uint32_t(bytes.size()))
    {
        std::memcpy(data(), bytes.data(), bytes.size());
    }
    uint8_t* data() const { return block.get(); }
};

class ModelCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Vertex and index buffers need a device: a null one, for the program.
        if (!Hw::Device::isCreated()) ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        ASSERT_TRUE(cModelDataManager::initialize(512, modelHeap()));
    }
    void TearDown() override
    {
        cModelDataManager::finalize();
        EXPECT_EQ(cModelDataManager::getCachedCount(), 0u);
    }
    static cModelData* load(const Image& image, const Image* cutInfo = nullptr)
    {
        return cModelDataManager::getModelData(image.data(), image.size, cutInfo ? cutInfo->data() : nullptr,
                                               cutInfo ? cutInfo->size : 0);
    }
};

}  // namespace modeltest
