#pragma once
// Heaps for the tests of the strings and the text XML layer: the global heap
// with "GLOBAL" under it for the length of one test, and a heap that refuses
// once its budget of allocations is spent.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "lib/string/CString.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace texttest {

class GlobalHeapEnv {
public:
    // The global heap is made here unless another test's heaps already live
    // under it (it is then kept, and only "GLOBAL" comes and goes).
    explicit GlobalHeapEnv(std::size_t globalSize = std::size_t(64) << 20)
    {
        Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated())
            ownsGlobal_ = Hw::cHeapGlobal::create(globalSize + (std::size_t(1) << 20), "ALL RESOURCE");
        g_GlobalHeap.destroy();
        ok_ = global.isCreated() && g_GlobalHeap.create(globalSize, &global, "GLOBAL");
    }
    ~GlobalHeapEnv()
    {
        g_GlobalHeap.destroy();
        if (ownsGlobal_) Hw::cHeapGlobal::GetInstance().destroy();
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool ownsGlobal_ = false;
};

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(env_.ok()); }
    GlobalHeapEnv env_;
};

// Blocks from "GLOBAL" while the budget lasts (a negative budget never ends);
// then every allocation fails. Requests above the largest block size (when
// one is set) always fail and spend nothing. Blocks are freed through their
// owner.
class LimitedHeap : public Hw::cHeap {
public:
    explicit LimitedHeap(long budget = -1) : budget_(budget) {}
    void setBudget(long budget) { budget_ = budget; }
    void setLargestBlock(std::size_t size) { largest_ = size; }
    long allocations() const { return allocations_; }

    void destroy() override {}
    bool isCreated() const override { return true; }
    std::size_t getTotalSize() const override { return 0; }
    std::size_t getUsedSize() const override { return 0; }
    std::size_t getFreeSize() const override { return 0; }
    bool createChildArea(Hw::PrivateHeap**, std::size_t) override { return false; }
    void releaseChildArea(Hw::PrivateHeap**, std::size_t) override {}
    void* alloc(std::size_t size, std::size_t alignment, uint32_t kind, uint32_t flags) override
    {
        if (budget_ == 0 || size > largest_) return nullptr;
        if (budget_ > 0) --budget_;
        ++allocations_;
        return g_GlobalHeap.alloc(size, alignment, kind, flags);
    }
    void dealloc(void* block, uint32_t flags) override { Hw::deallocate(block, flags); }

private:
    long budget_;
    long allocations_ = 0;
    std::size_t largest_ = std::size_t(-1);
};

inline std::string textOf(const cContainerVector<char>& v) { return std::string(v.data() ? v.data() : "", v.size()); }

}  // namespace texttest
