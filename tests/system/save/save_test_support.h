#pragma once
// What the save system needs around it in a test: the global heap, a parent
// heap for the service heap and the tables, and the thread environment for
// the save and delete threads.
#include "system/mem/heap_test_support.h"
#include "system/save/SaveData.h"
#include "system/thread/Thread.h"

#include <gtest/gtest.h>

namespace savetest {

class SaveEnvironment {
public:
    SaveEnvironment()
    {
        ok_ = global_.ok() && heap_.create(std::size_t(4) << 20, &global_.heap(), "TEST") &&
              Hw::ThreadEnvironment::initialize(8);
    }
    ~SaveEnvironment()
    {
        Hw::ThreadEnvironment::terminate();
        heap_.destroy();
    }
    bool ok() const { return ok_; }
    Hw::cHeapVariable& heap() { return heap_; }

private:
    heaptest::GlobalHeapScope global_{std::size_t(64) << 20};
    Hw::cHeapVariable heap_;
    bool ok_ = false;
};

// Steps the save manager until it and the save work are idle; the frames
// that took.
inline int settle(int limit = 1000)
{
    for (int frames = 0; frames < limit; ++frames) {
        if (SaveData::manager().state() == SaveData::ManagerState::Idle && !SaveData::isBusy()) return frames;
        SaveData::waitForThread();
        SaveData::managerUpdate();
    }
    ADD_FAILURE() << "the save manager did not settle";
    return limit;
}

}  // namespace savetest
