#pragma once
// The collision system groups that keep the parts of one actor from
// colliding with each other: a pool of 4093 groups (2 to 4094) handed out
// last-in first-out as pointers to their cells, plus one shared cell
// (group 1) for every object id of the 0x9xxxx kind.
#include <cstdint>

#include "system/thread/CriticalSection.h"

class HkSystemGroupManager {
public:
    static constexpr uint32_t kGroupCount = 4093;
    static constexpr uint32_t kFirstGroup = 2;
    static constexpr uint32_t kSharedGroup = 1;

    // Creates the instance on "HAVOK" (nothing when it exists); false when
    // the heap cannot give it.
    static bool create();
    static void destroy();
    static HkSystemGroupManager* getInstance();

    virtual ~HkSystemGroupManager() = default;
    // The cell of a free group, or the shared cell for a 0x9xxxx id; null
    // (and a log line) when every group is handed out.
    virtual uint32_t* allocate(uint32_t objectId) = 0;
    // Null and the shared cell are ignored.
    virtual void release(uint32_t* cell) = 0;
    virtual uint32_t getUsedCount() const = 0;
    virtual float getUsagePercent() const = 0;
};

class HkSystemGroupManagerImplement : public HkSystemGroupManager {
public:
    HkSystemGroupManagerImplement() = default;
    ~HkSystemGroupManagerImplement() override;

    // Allocates both arrays on "HAVOK" and fills the pool; false on failure.
    bool fill();

    uint32_t* allocate(uint32_t objectId) override;
    void release(uint32_t* cell) override;
    uint32_t getUsedCount() const override;
    float getUsagePercent() const override;

private:
    uint32_t shared_ = kSharedGroup;
    uint32_t* cells_ = nullptr;
    uint32_t** free_ = nullptr;
    uint32_t freeCount_ = 0;
    mutable Hw::cCriticalSection lock_;
};
