#pragma once
// Shader files made in code for the device-layer tests: a table of
// constants and samplers around a trivial program of either stage.
#include "hw/device/VertexFormat.h"
#include "hw/device/Shader.h"
#include "lib/qtxtools/ShaderPackWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// Positions only: one FLOAT3 in stream 0.
struct PositionFormat : Hw::cVertexFormat {
    bool create() override
    {
        static const Hw::VertexElement list[] = {{0, 0, platform::kDeclFloat3, 0, platform::kUsagePosition, 0},
                                                 Hw::kDeclEnd};
        return cVertexFormat::create(list);
    }
};

inline qtxtools::ShaderTableEntry floatConstant(const std::string& name, uint16_t reg, uint16_t count = 1,
                                                uint16_t elements = 1)
{
    return {name, 2, reg, count, elements, uint16_t(count > elements ? 3 : 1), 3};
}
inline qtxtools::ShaderTableEntry samplerConstant(const std::string& name, uint16_t reg, uint16_t count = 1)
{
    return {name, 3, reg, count, count, 4, 12};
}

// The packed shader file of that name, or an empty code (and a test
// failure) when the pack has none.
inline Hw::ShaderCode shaderCode(const qtxtools::ShaderPackWriter& pack, const std::string& name)
{
    for (const auto& o : pack.outputs())
        if (o.fileName == name) return {o.bytes.data(), o.bytes.size(), o.fileName.c_str()};
    ADD_FAILURE() << name << " not packed";
    return {};
}

inline std::string shaderFile(uint32_t stage, const std::vector<qtxtools::ShaderTableEntry>& table,
                              const std::string& glsl = "#version 450 core\nvoid main() {}\n")
{
    return qtxtools::buildShaderContainer(stage, glsl, table);
}

}  // namespace testsupport
