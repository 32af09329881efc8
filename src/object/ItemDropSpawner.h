#pragma once
// The item drops of broken stage objects. Thin until the item actors
// exist: each check is counted and the last one kept; nothing is spawned.
#include <cstdint>

#include "system/math/Types.h"

class ItemDropSpawner {
public:
    struct Check {
        uint32_t typeId = 0;
        uint32_t dropWord = 0;
        Hw::cMatrix matrix{};
        uint32_t objId = 0;
    };
    static void dropCheck(uint32_t typeId, uint32_t dropWord, const Hw::cMatrix& matrix, uint32_t objId);
    static uint32_t checkCount();
    static Check lastCheck();
};
