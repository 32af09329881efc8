#pragma once
// The level-of-detail distances of background and object models and the loss
// rate, read from "lod.bxm" of the core package: a root whose children are
// groups, each child of a group one setting (node name = key, value = float).
#include <cstdint>

struct LodTable {
    float BG_LOD0 = 0.0f;
    float BG_LOD1 = 0.0f;
    float BG_LOD2 = 0.0f;
    float BG_LOD3 = 0.0f;
    float OBJ_LOD0 = 0.0f;
    float OBJ_LOD1 = 0.0f;
    float OBJ_LOD2 = 0.0f;
    float OBJ_LOD3 = 0.0f;
    float LOSTRATE = 0.0f;

    static constexpr float kDefaultLostRate = 0.85f;

    // Reads the settings of a "lod.bxm" image of `size` bytes. LOSTRATE is
    // 0.85 unless the file sets it; other keys the file lacks keep their
    // values; a key given twice keeps the last value; settings directly under
    // the root are not read. A null or refused image changes nothing (false).
    bool load(const void* data, uint32_t size);
};
