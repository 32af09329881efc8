#pragma once
// Shader objects: a pair of one vertex program and one pixel program, each
// made from one of our shader files (".vso", ".pso") with its constant
// table; handles found by name at set-up; constant writes that compare with
// a shadow of the registers and send only what changed; texture binding to
// samplers with a packed sampler state and a cache of the 16 pixel stages.
// Writes and bindings run on the drawing thread; creation on any thread.
#include "hw/device/ShaderContainer.h"
#include "system/math/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Hw {

struct DeviceTexture;

// One shader file's bytes and its name (for messages). A null `data` is no
// code.
struct ShaderCode {
    const void* data = nullptr;
    size_t size = 0;
    const char* name = nullptr;
};

// A constant found by name. stage: 0 vertex, 1 pixel, 2 both at the same
// register, -1 unbound.
struct ShaderConstantHandle {
    int32_t stage = -1;
    uint32_t reg = 0xFFFFFFFFu;
    uint32_t registersPerElement = 0xFFFFFFFFu;
};

inline constexpr uint32_t kDefaultSamplerState = 0x01111111u;
// A sampler found by name: stage 0 vertex, 1 pixel, -1 unbound; the sampler
// index (0-15, or 257 + register for vertex samplers); the packed state:
// bits 0-3 min filter, 4-7 mip filter, 8-11 mag filter (3 goes out as 2),
// 12-15/16-19/20-23 address U/V/W, 24-28 max anisotropy (0 goes out as 1),
// 31 sRGB.
struct SamplerHandle {
    int32_t stage = -1;
    uint32_t sampler = 0xFFFFFFFFu;
    uint32_t state = kDefaultSamplerState;
};

class cShaderPart {
public:
    virtual ~cShaderPart();
    // Releases what the part owns; false without a device, with null or
    // malformed code (logged with the file's name), or when the device
    // refuses the program; the part is then empty.
    bool create(const ShaderCode& code);
    void release();
    // Takes the source's program and table as a reference it does not own
    // (the source must outlive this part).
    void shareFrom(const cShaderPart& source);
    bool findConstant(ShaderConstantHandle* handle, const char* name) const;
    bool findSampler(SamplerHandle* handle, const char* name) const;

    uint32_t program() const { return program_; }
    const ShaderConstantTable* table() const { return table_; }
    bool owned() const { return owned_; }
    bool valid() const { return valid_; }
    uint32_t stage() const { return stage_; }

protected:
    explicit cShaderPart(uint32_t stage) : stage_(stage) {}

private:
    uint32_t program_ = 0;  // the backend's program, 0 when none
    const ShaderConstantTable* table_ = nullptr;
    bool owned_ = false;
    bool valid_ = false;
    uint32_t stage_;
    uint32_t generation_ = 0;  // the device the program belongs to
    std::unique_ptr<ShaderConstantTable> ownTable_;
};

class cVertexShader : public cShaderPart {
public:
    cVertexShader() : cShaderPart(ShaderFile::kStageVertex) {}
};
class cPixelShader : public cShaderPart {
public:
    cPixelShader() : cShaderPart(ShaderFile::kStagePixel) {}
};

class cShader {
public:
    cShader() = default;
    virtual ~cShader();
    cShader(const cShader&) = delete;
    cShader& operator=(const cShader&) = delete;
    // Both parts, vertex first; false when either code is missing (nothing
    // is created then) or at the first failure.
    bool create(const ShaderCode& vertex, const ShaderCode& pixel);
    bool createVertexShader(const ShaderCode& code) { return vertex_.create(code); }
    bool createPixelShader(const ShaderCode& code) { return pixel_.create(code); }
    // For each non-null source: the own part is released and shares the
    // source's when that is valid. True.
    bool share(const cVertexShader* vertex, const cPixelShader* pixel);
    virtual void release();

    // The vertex part first; when found in both at different registers
    // (or element sizes), false with the handle reset to unbound.
    bool findConstant(ShaderConstantHandle* handle, const char* name) const;
    // The pixel part first, then the vertex part.
    bool findSampler(SamplerHandle* handle, const char* name) const;

    cVertexShader& vertexShader() { return vertex_; }
    cPixelShader& pixelShader() { return pixel_; }
    const cVertexShader& vertexShader() const { return vertex_; }
    const cPixelShader& pixelShader() const { return pixel_; }

private:
    cVertexShader vertex_;
    cPixelShader pixel_;
};

// Constant writes. A write must stay within vertex registers 0-255 and
// pixel registers 0-223: one past them is refused (false, nothing sent).
bool setShaderConstantF(const ShaderConstantHandle* handle, const float* data, uint32_t count);
// The matrix transposed into four registers per stage (skipping a stage
// whose shadow holds it already); the Always form does not compare.
bool setShaderMatrix(const ShaderConstantHandle* handle, const cMatrix& matrix);
bool setShaderMatrixAlways(const ShaderConstantHandle* handle, const cMatrix& matrix);
// Per-stage building blocks.
bool isVertexConstantCached(uint32_t reg, const float* data, uint32_t count);
bool isPixelConstantCached(uint32_t reg, const float* data, uint32_t count);
// Sends (count + 3) / 4 registers from `data` (callers copy into the shadow
// first and pass it).
bool setVertexShaderConstantF(uint32_t reg, const float* data, uint32_t count);
bool setPixelShaderConstantF(uint32_t reg, const float* data, uint32_t count);
bool setVertexShaderMatrix(uint32_t reg, const cMatrix& matrix);
bool setPixelShaderMatrix(uint32_t reg, const cMatrix& matrix);
bool setVertexShaderMatrixAlways(uint32_t reg, const cMatrix& matrix);
bool setPixelShaderMatrixAlways(uint32_t reg, const cMatrix& matrix);
// The shadows: 256 and 224 float4 registers, what was last sent.
float* vertexConstantShadow();
float* pixelConstantShadow();

// Binding.
bool bindVertexShader(const cVertexShader* part);
bool bindPixelShader(const cPixelShader* part);
bool setSamplerTexture(const SamplerHandle* handle, const DeviceTexture* texture);
bool bindStageTexture(uint32_t stage, const DeviceTexture* texture);
bool bindSamplerTexture(uint32_t sampler, const uint32_t* state, const DeviceTexture* texture);

// The texture-stage cache entry of a pixel stage (0-15).
struct StageCacheEntry {
    const DeviceTexture* texture = nullptr;
    uint32_t state = kDefaultSamplerState;
};
const StageCacheEntry& getStageCache(uint32_t stage);

namespace detail {
// Frame begin: shadows to FLT_MAX, bound parts forgotten, stage textures
// cleared and the 16 stages unbound on the device (states kept).
void resetShaderFrameState();
// Layer start-up: the stage textures cleared and their states back to the
// default.
void resetShaderLayerState();
}  // namespace detail

}  // namespace Hw
