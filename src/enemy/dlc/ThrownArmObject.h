#pragma once
// The arm that the large downloadable boss machine throws: a copy of its
// rate that others read while it runs, refreshed at the start of each of
// its updates. Thin until the machine exists.
#include <atomic>
#include <cstdint>

#include "behavior/Behavior.h"

class ThrownArmObject : public Behavior {
public:
    static constexpr uint32_t kObjId = 0x2C19Au;
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }

    static Behavior* create(Hw::cHeap* heap);

    bool setup() override;
    void update() override;

    std::atomic<float> rateCopy{1.0f};
};
