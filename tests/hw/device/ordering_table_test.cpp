#include "hw/device/LinearBuffer.h"
#include "hw/device/OtManager.h"
#include "hw/device/OtWork.h"

#include <gtest/gtest.h>
#include <vector>

TEST(LinearBuffer, AlignsAndRefusesWhenFull)
{
    Hw::LinearBuffer buffer;
    EXPECT_EQ(buffer.alloc(8, 8), nullptr);
    buffer.create(100);
    void* a = buffer.alloc(10, 4);
    void* b = buffer.alloc(10, 32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u);
    EXPECT_EQ(buffer.alloc(80, 4), nullptr);
    EXPECT_EQ(buffer.alloc(8, 3), nullptr);  // not a power of two
    buffer.reset();
    EXPECT_EQ(buffer.alloc(100, 4), a);
}

namespace {
struct RecordingWork : Hw::cOtWork {
    RecordingWork(std::vector<int>* log, int id, int* ended) : log_(log), id_(id), ended_(ended) {}
    ~RecordingWork() override { ++*ended_; }
    void draw() override { log_->push_back(id_); }
    std::vector<int>* log_;
    int id_;
    int* ended_;
};
}  // namespace

TEST(OrderingTables, DrawTheBuiltSetByPriorityAndEndItsWorksAtTheNextFlip)
{
    Hw::OtManager tables;
    std::vector<int> drawn;
    int ended = 0;
    RecordingWork outside(&drawn, 0, &ended);
    EXPECT_FALSE(tables.registerWork(&outside, 5, 0));  // no work memory yet
    ASSERT_TRUE(Hw::OtManager::initialize(&tables, 1024));
    // Works are built in the current set's work memory.
    auto make = [&](int id) {
        void* block = tables.workMemory()->alloc(sizeof(RecordingWork), 32);
        return new (block) RecordingWork(&drawn, id, &ended);
    };
    EXPECT_TRUE(tables.registerWork(make(1), 103, 0));
    EXPECT_TRUE(tables.registerWork(make(2), 7, 0));
    EXPECT_TRUE(tables.registerWork(make(3), 103, 0));
    Hw::OtManager::flip(&tables);
    EXPECT_TRUE(tables.currentEntries().empty());
    Hw::OtManager::draw(&tables);
    EXPECT_EQ(drawn, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(ended, 0);
    Hw::OtManager::flip(&tables);
    EXPECT_EQ(ended, 3);
    EXPECT_TRUE(tables.builtEntries().empty());
    Hw::OtManager::terminate(&tables);
}
