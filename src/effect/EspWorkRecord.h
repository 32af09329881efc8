#pragma once
// The effect work record: what one effect of the second effect family needs
// to start (number, name, place, direction, owner, the owner's effect-set
// word and a kind word), built on the caller's stack, finalised and spawned.
// Thin until those effect types exist: spawning tells an observer.
#include <cstdint>

#include "system/math/Types.h"

class Behavior;

struct EspWorkRecord {
    uint32_t effectNumber = 0xFFFFFFFFu;
    char name[64] = {};
    Hw::cVec4 position{};
    Hw::cVec4 direction{};
    Behavior* owner = nullptr;
    uint32_t effectSetWord = 0xFFFFFFFFu;
    uint32_t kind = 0xFFFFFFFFu;
    uint32_t part = 0xFFFFFFFFu;
    uint32_t prepareWords[2] = {};
    uint32_t prepared = 0;

    // Floats 0, ids -1, no owner.
    void init();
    void setOwner(Behavior* behavior) { owner = behavior; }
    void setWord(uint32_t word) { effectSetWord = word; }
    void setName(const char* text);
    // Finalises the record.
    void prepare(uint32_t a, uint32_t b);
    // Starts the effect the record describes.
    bool spawn();

    // Test hook: called with every record spawned (null: none).
    using SpawnObserver = void (*)(const EspWorkRecord& record);
    static void setSpawnObserver(SpawnObserver observer);
};
