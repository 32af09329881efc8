#pragma once
// A model data record over a bone table and a part-index table, for tests
// that need part records without a model file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/ModelData.h"

namespace modeltest {

struct Bone {
    uint16_t number;
    int16_t slot, parent;
    float x, y, z;
};

// A model data record over a bone table and a part-index table for part
// numbers below 0x100.
struct FakeModelData {
    std::vector<uint8_t> bones;
    std::vector<uint16_t> table;
    std::vector<float> inverseBind;
    cModelData data;

    explicit FakeModelData(const std::vector<Bone>& list)
    {
        bones.resize(list.size() * 32);
        inverseBind.resize(list.size() * 4);
        table.assign(32 + 256, 0x0FFF);
        table[0] = 16;
        for (int i = 1; i < 16; ++i) table[i] = 0xFFFF;
        for (int i = 0; i < 16; ++i) table[16 + i] = uint16_t(32 + 16 * i);
        float model[64][3] = {};
        for (size_t i = 0; i < list.size(); ++i) {
            const Bone& b = list[i];
            uint8_t* r = bones.data() + i * 32;
            std::memcpy(r, &b.number, 2);
            std::memcpy(r + 2, &b.slot, 2);
            std::memcpy(r + 4, &b.parent, 2);
            const float local[3] = {b.x, b.y, b.z};
            std::memcpy(r + 8, local, 12);
            for (int k = 0; k < 3; ++k)
                model[i][k] = local[k] + (b.parent >= 0 && size_t(b.parent) < i ? model[b.parent][k] : 0.0f);
            std::memcpy(r + 20, model[i], 12);
            for (int k = 0; k < 3; ++k) inverseBind[i * 4 + k] = -model[i][k];
            inverseBind[i * 4 + 3] = 1.0f;
            if (b.number < 0x100) table[32 + b.number] = uint16_t(i);
        }
        data.bones = bones.data();
        data.boneCount = uint32_t(list.size());
        data.partIndexTable = reinterpret_cast<const uint8_t*>(table.data());
        data.inverseBind = reinterpret_cast<float(*)[4]>(inverseBind.data());
        data.centre[0] = 10.0f;
        data.centre[3] = 1.0f;
    }
};

}  // namespace modeltest
