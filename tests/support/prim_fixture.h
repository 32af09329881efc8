#pragma once
// The device layer's drawing kit for tests: the presets made from the
// shaders/ folder, and the global prim heap pair with small heaps.
#include "hw/device/OtManager.h"
#include "hw/device/PrimHeap.h"
#include "hw/device/ShaderPreset.h"
#include "support/shader_fixture.h"
#include "system/mem/HeapVariable.h"

#include <gtest/gtest.h>

namespace testsupport {

inline const qtxtools::ShaderPackWriter& defaultShaders()
{
    static qtxtools::ShaderPackWriter* pack = [] {
        auto* p = new qtxtools::ShaderPackWriter();
        std::string error;
        EXPECT_TRUE(p->addFolder(qtxtools::defaultShaderFolder(), &error)) << error;
        return p;
    }();
    return *pack;
}

inline bool loadPresets()
{
    for (const Hw::PresetFiles& p : Hw::kPresetFiles) {
        const Hw::ShaderCode vs = shaderCode(defaultShaders(), p.vertexFile);
        const Hw::ShaderCode ps = shaderCode(defaultShaders(), p.pixelFile);
        if (!p.preset->initialize(&vs, &ps)) {
            ADD_FAILURE() << "preset " << p.vertexFile << " / " << p.pixelFile;
            return false;
        }
    }
    return true;
}

// 64 KiB of objects, 64 KiB of vertices and 4,096 indices per set.
inline bool openPrimHeaps(uint32_t primBytes = 1u << 17, uint32_t vertexBytes = 1u << 17, uint32_t indexParam = 8192)
{
    return Hw::g_PrimHeapPair.initialize(primBytes, vertexBytes, indexParam, nullptr);
}

// An ordering table with no cell masked.
class FrameTable : public Hw::cOtManagerBase {
public:
    uint32_t isLayerMasked(uint32_t, uint32_t) override { return 0; }
};

// The presets, the prim heaps and the table (on the global resource heap,
// made when missing): what drawing primitives frame by frame takes.
inline bool openPrimDrawing(Hw::cOtManagerBase& table, const Hw::_OT_DESC& desc)
{
    if (!loadPresets() || !openPrimHeaps()) return false;
    Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
    if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE");
    return table.create(&desc, &global);
}

}  // namespace testsupport
