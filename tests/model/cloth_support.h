#pragma once
// Cloth fixtures shared by the cloth tests and the cloth benchmark: the
// scene work heap, a strip model whose parts hang in a chain, an owner
// model, and the three cloth files written by the tools.
#include <cstdint>
#include <string>
#include <vector>

#include "fake_model_data.h"
#include "lib/qtxtools/ClothWriter.h"
#include "model/Cloth.h"
#include "model/Obj.h"
#include "system/mem/HeapVariable.h"
#include "system/mem/ResourceHeaps.h"

namespace clothtest {

using qtxtools::ClothKeys;
using qtxtools::clothNumber;
using qtxtools::clothVec3;

inline bool ensureSceneHeap()
{
    Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
    if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
    if (!g_SceneWorkHeap.isCreated()) g_SceneWorkHeap.create(std::size_t(32) << 20, &global, "SCENE");
    return g_SceneWorkHeap.isCreated();
}

inline Hw::cMatrix identity()
{
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// A model over a fake model data record, its parts at their rest pose.
struct TestModel {
    modeltest::FakeModelData fake;
    cModel model;

    explicit TestModel(const std::vector<modeltest::Bone>& bones) : fake(bones)
    {
        model.modelData = &fake.data;
        model.createParts(&fake.data);
        model.inverseModelMatrix = identity();
        model.updateAllParts(identity());
    }
};

// A chain of n + 1 parts 0x10.. from the origin, each `step` from the last.
inline std::vector<modeltest::Bone> stripBones(uint32_t n, float dx, float dy)
{
    std::vector<modeltest::Bone> bones;
    for (uint32_t i = 0; i <= n; ++i)
        bones.push_back({uint16_t(0x10 + i), int16_t(i), int16_t(int32_t(i) - 1), i ? dx : 0.0f, i ? dy : 0.0f, 0.0f});
    return bones;
}

// The owner: part 0 at the origin, part 1 at (0, 2, 0), part 2 at (1, 0, 0).
inline std::vector<modeltest::Bone> ownerBones()
{
    return {{0x00, 0, -1, 0, 0, 0}, {0x01, 1, -1, 0, 2, 0}, {0x02, 2, -1, 1, 0, 0}};
}

// Node entries of a strip of n nodes: node i drives part 0x10 + i, its
// parent is the node before and its child part the next part.
inline std::vector<ClothKeys> stripNodes(uint32_t n)
{
    std::vector<ClothKeys> nodes;
    for (uint32_t i = 0; i < n; ++i) {
        ClothKeys k{{"no", std::to_string(0x10 + i)}, {"noDown", std::to_string(0x11 + i)}};
        if (i > 0) k.push_back({"noUp", std::to_string(0x0F + i)});
        nodes.push_back(k);
    }
    return nodes;
}

inline std::vector<uint8_t> paramFile(ClothKeys header, const std::vector<ClothKeys>& nodes)
{
    qtxtools::ClothParamDesc d;
    header.insert(header.begin(), {"m_Num", std::to_string(nodes.size())});
    d.header = std::move(header);
    d.nodes = nodes;
    return qtxtools::writeClothParam(d);
}

inline ClothKeys hitEntry(uint32_t p1, uint32_t p2, float weight, float radius)
{
    return {{"p1", std::to_string(p1)}, {"p2", std::to_string(p2)}, {"weight", clothNumber(weight)},
            {"radius", clothNumber(radius)}, {"offset1", clothVec3(0, 0, 0)}, {"offset2", clothVec3(0, 0, 0)}};
}

inline ClothKeys gustEntry(int32_t part, float radius, float power)
{
    return {{"WindType", "0"},
            {"PartsNo", std::to_string(part)},
            {"Offset", clothVec3(0, 0, -1)},
            {"Offset2", clothVec3(0, 0, 1)},
            {"Radius", clothNumber(radius)},
            {"Power", clothNumber(power)},
            {"Timer", "60"},
            {"SwingRate", "0.5"},
            {"SwingSpd", "0.1"},
            {"RotMax", "0.5"},
            {"RotSpd", "0.05"},
            {"RotType", "2"}};
}

}  // namespace clothtest
