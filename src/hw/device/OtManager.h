#pragma once
// The ordering tables of draw work: two table sets, one filled while the
// other is drawn. Works are registered with a priority into the current set
// (built in that set's work memory); flip switches sets, ending the works of
// the set that becomes current; draw runs the works of the other set in
// ascending priority (registration order within a priority).
#include <cstdint>
#include <mutex>
#include <vector>

#include "hw/device/LinearBuffer.h"

namespace Hw {

class cOtWork;

class OtManager {
public:
    struct Entry {
        cOtWork* work;
        uint32_t priority;
        uint32_t flag;
    };

    OtManager() = default;
    ~OtManager() { terminate(this); }
    OtManager(const OtManager&) = delete;
    OtManager& operator=(const OtManager&) = delete;

    // Gives each set `workBytes` of work memory (works are ended first).
    static bool initialize(OtManager* manager, uint32_t workBytes);
    // Switches to the other table set and ends its works.
    static void flip(OtManager* manager);
    // Draws the built tables (the set that is not current) in order of priority.
    static void draw(OtManager* manager);
    // Builds the next frame's tables on `workers` job workers.
    static void buildParallel(OtManager* manager, void* jobGroup, uint32_t workers);
    // Ends every work and frees both sets.
    static void terminate(OtManager* manager);

    // Registers a work into the current set; false without work memory.
    bool registerWork(cOtWork* work, uint32_t priority, uint32_t flag);
    // The current set's work memory; null before initialize.
    LinearBuffer* workMemory();
    // The works of the current set, in registration order (tests).
    std::vector<Entry> currentEntries() const;
    // The works of the set last built (the one draw runs).
    std::vector<Entry> builtEntries() const;

    uint32_t currentSet = 0;
    uint64_t flips = 0;
    uint64_t builds = 0;
    uint64_t draws = 0;
    uint64_t worksDrawn = 0;

private:
    void endWorks(uint32_t set);

    mutable std::mutex lock_;
    LinearBuffer memory_[2];
    std::vector<Entry> entries_[2];
};

// The program's one manager of the scene's ordering tables.
OtManager* sceneOtManager();

}  // namespace Hw
