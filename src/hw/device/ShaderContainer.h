#pragma once
// Our shader files (".vso" for vertex programs, ".pso" for pixel programs):
// the GLSL text of one program with the table of its constants and
// samplers, so that a lookup by name answers what a Direct3D constant table
// answers (register set, first register, register count, elements,
// parameter class and type). The layout is described byte by byte in
// docs/formats/shader-container.md; the writer is tools' ShaderPackWriter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Hw {

namespace ShaderFile {
inline constexpr char kMagic[4] = {'Q', 'S', 'H', 'D'};
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kHeaderSize = 40;
inline constexpr uint32_t kRecordSize = 16;
inline constexpr uint32_t kMaxConstants = 4096;
inline constexpr uint32_t kStageVertex = 0;
inline constexpr uint32_t kStagePixel = 1;
// Register sets (D3DXREGISTER_SET values).
inline constexpr uint32_t kSetFloat4 = 2;
inline constexpr uint32_t kSetSampler = 3;
// Parameter classes and types (D3DXPARAMETER_CLASS / _TYPE values).
inline constexpr uint32_t kClassScalar = 0, kClassVector = 1, kClassMatrixRows = 2, kClassMatrixColumns = 3,
                          kClassObject = 4;
inline constexpr uint32_t kTypeFloat = 3, kTypeTexture = 5, kTypeSampler = 10, kTypeSampler2D = 12,
                          kTypeSampler3D = 13, kTypeSamplerCube = 14;
// Registers of each stage: float4 constants and samplers.
inline constexpr uint32_t kVertexFloat4Registers = 256, kPixelFloat4Registers = 224;
inline constexpr uint32_t kVertexSamplers = 4, kPixelSamplers = 16;
}  // namespace ShaderFile

struct ShaderConstantDesc {
    std::string name;
    uint32_t registerSet = 0;
    uint32_t registerIndex = 0;
    uint32_t registerCount = 0;
    uint32_t elements = 1;
    uint32_t parameterClass = 0;
    uint32_t parameterType = 0;
};

class ShaderConstantTable {
public:
    // The constant of the name; "name[i]" names element i of an array (its
    // registers, one element). False when absent or the index is past the
    // array.
    bool getConstantByName(const char* name, ShaderConstantDesc* out) const;
    const std::vector<ShaderConstantDesc>& constants() const { return constants_; }
    std::vector<ShaderConstantDesc>& constants() { return constants_; }

private:
    std::vector<ShaderConstantDesc> constants_;
};

struct ShaderContainer {
    uint32_t stage = 0;
    std::string glsl;
    ShaderConstantTable table;
};

// Reads a container of `size` bytes, checking every size, offset, count,
// name and register against the bytes and the stage's limits. False with
// the reason (naming `fileName`) in `why` when anything is out of place.
bool readShaderContainer(const void* data, size_t size, const char* fileName, ShaderContainer& out,
                         std::string* why = nullptr);

}  // namespace Hw
