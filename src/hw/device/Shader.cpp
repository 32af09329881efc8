#include "hw/device/Shader.h"

#include "hw/device/Device.h"
#include "platform/gfx.h"
#include "system/file/ErrorLog.h"

#include <atomic>
#include <cfloat>
#include <cstring>
#include <string>

namespace Hw {

namespace {

constexpr uint32_t kVertexRegisters = platform::kVertexShaderRegisters;
constexpr uint32_t kPixelRegisters = platform::kPixelShaderRegisters;

struct ShaderState {
    ShaderState()
    {
        std::fill(std::begin(vertexShadow), std::end(vertexShadow), FLT_MAX);
        std::fill(std::begin(pixelShadow), std::end(pixelShadow), FLT_MAX);
    }
    float vertexShadow[kVertexRegisters * 4];
    float pixelShadow[kPixelRegisters * 4];
    // A part released on another thread forgets itself here, so these are
    // atomic.
    std::atomic<const cShaderPart*> boundVertex{nullptr};
    std::atomic<const cShaderPart*> boundPixel{nullptr};
    StageCacheEntry stages[16];
};
ShaderState gShaders;

platform::GraphicsBackend* backend() { return Device::backend(); }

// Registers a write of `count` floats at `reg` covers, when they fit below
// `limit`; 0 otherwise.
uint32_t registersOf(uint32_t reg, uint32_t count, uint32_t limit)
{
    const uint32_t n = (count + 3) / 4;
    return count && reg < limit && n <= limit - reg ? n : 0;
}

bool cached(const float* shadow, uint32_t limit, uint32_t reg, const float* data, uint32_t count)
{
    return registersOf(reg, count, limit) && data && std::memcmp(shadow + size_t(reg) * 4, data, size_t(count) * 4) == 0;
}

// One stage of a constant write: compared with the shadow, copied into it
// and sent when it differs.
bool writeStage(bool vertex, uint32_t reg, const float* data, uint32_t count, bool compare)
{
    float* shadow = vertex ? gShaders.vertexShadow : gShaders.pixelShadow;
    const uint32_t limit = vertex ? kVertexRegisters : kPixelRegisters;
    if (!data || !registersOf(reg, count, limit)) return false;
    if (compare && cached(shadow, limit, reg, data, count)) return true;
    std::memcpy(shadow + size_t(reg) * 4, data, size_t(count) * 4);
    return vertex ? setVertexShaderConstantF(reg, shadow + size_t(reg) * 4, count)
                  : setPixelShaderConstantF(reg, shadow + size_t(reg) * 4, count);
}

bool writeHandle(const ShaderConstantHandle* handle, const float* data, uint32_t count, bool compare)
{
    if (!handle) return false;
    switch (handle->stage) {
    case 0: return writeStage(true, handle->reg, data, count, compare);
    case 1: return writeStage(false, handle->reg, data, count, compare);
    case 2: {
        const bool v = writeStage(true, handle->reg, data, count, compare);
        const bool p = writeStage(false, handle->reg, data, count, compare);
        return v && p;
    }
    default: return false;
    }
}

cMatrix transposed(const cMatrix& m)
{
    cMatrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.m[r][c] = m.m[c][r];
    return t;
}

// One stage's four registers of the transposed matrix.
bool writeMatrix(bool vertex, uint32_t reg, const cMatrix& m, bool compare)
{
    const cMatrix t = transposed(m);
    return writeStage(vertex, reg, &t.m[0][0], 16, compare);
}

bool sendConstants(bool vertex, uint32_t reg, const float* data, uint32_t count)
{
    platform::GraphicsBackend* b = backend();
    const uint32_t n = registersOf(reg, count, vertex ? kVertexRegisters : kPixelRegisters);
    if (!b || !data || !n) return false;
    return vertex ? b->setVertexShaderConstantF(reg, data, n) : b->setPixelShaderConstantF(reg, data, n);
}

}  // namespace

// ---- Parts ----

cShaderPart::~cShaderPart() { release(); }

void cShaderPart::release()
{
    if (owned_ && program_) {
        platform::GraphicsBackend* b = backend();
        if (b && generation_ == Device::generation()) b->destroyShader(program_);
    }
    const cShaderPart* self = this;
    gShaders.boundVertex.compare_exchange_strong(self, nullptr, std::memory_order_relaxed);
    self = this;
    gShaders.boundPixel.compare_exchange_strong(self, nullptr, std::memory_order_relaxed);
    program_ = 0;
    table_ = nullptr;
    ownTable_.reset();
    owned_ = valid_ = false;
}

bool cShaderPart::create(const ShaderCode& code)
{
    release();
    platform::GraphicsBackend* b = backend();
    if (!b || !code.data) return false;
    ShaderContainer container;
    std::string why;
    if (!readShaderContainer(code.data, code.size, code.name, container, &why)) {
        cErrorLog::instance().error("%s", why.c_str());
        return false;
    }
    if (container.stage != stage_) {
        cErrorLog::instance().error("shader file \"%s\": a %s program where a %s program belongs",
                                    code.name ? code.name : "?", container.stage ? "pixel" : "vertex",
                                    stage_ ? "pixel" : "vertex");
        return false;
    }
    const uint32_t program = b->createShader(stage_ == ShaderFile::kStageVertex ? platform::ShaderStage::Vertex
                                                                                 : platform::ShaderStage::Pixel,
                                             container.glsl, code.name ? code.name : "?");
    if (!program) return false;
    program_ = program;
    generation_ = Device::generation();
    ownTable_ = std::make_unique<ShaderConstantTable>(std::move(container.table));
    table_ = ownTable_.get();
    owned_ = valid_ = true;
    return true;
}

void cShaderPart::shareFrom(const cShaderPart& source)
{
    release();
    if (!source.valid_) return;
    program_ = source.program_;
    table_ = source.table_;
    generation_ = source.generation_;
    valid_ = true;
}

bool cShaderPart::findConstant(ShaderConstantHandle* handle, const char* name) const
{
    if (!handle) return false;
    *handle = ShaderConstantHandle{-1, 0xFFFFFFFFu, 0xFFFFFFFFu};
    ShaderConstantDesc d;
    if (!table_ || !table_->getConstantByName(name, &d)) return false;
    if (d.parameterType >= 5 && d.parameterType <= 18) return false;  // textures, samplers, shaders
    handle->stage = static_cast<int32_t>(stage_);
    handle->reg = d.registerIndex;
    handle->registersPerElement = d.registerCount / d.elements;
    return true;
}

bool cShaderPart::findSampler(SamplerHandle* handle, const char* name) const
{
    if (!handle) return false;
    *handle = SamplerHandle{};
    ShaderConstantDesc d;
    if (!table_ || !table_->getConstantByName(name, &d)) return false;
    if (d.parameterType < 5 || d.parameterType > 14) return false;
    handle->stage = stage_ == ShaderFile::kStageVertex ? 0 : 1;
    handle->sampler = stage_ == ShaderFile::kStageVertex ? platform::kVertexSampler0 + d.registerIndex : d.registerIndex;
    return true;
}

// ---- Pairs ----

cShader::~cShader() { cShader::release(); }

bool cShader::create(const ShaderCode& vertex, const ShaderCode& pixel)
{
    if (!vertex.data || !pixel.data) return false;
    return vertex_.create(vertex) && pixel_.create(pixel);
}

bool cShader::share(const cVertexShader* vertex, const cPixelShader* pixel)
{
    if (vertex) vertex_.shareFrom(*vertex);
    if (pixel) pixel_.shareFrom(*pixel);
    return true;
}

void cShader::release()
{
    vertex_.release();
    pixel_.release();
}

bool cShader::findConstant(ShaderConstantHandle* handle, const char* name) const
{
    if (!vertex_.findConstant(handle, name)) return pixel_.findConstant(handle, name);
    ShaderConstantHandle pixel;
    if (!pixel_.findConstant(&pixel, name)) return true;
    if (pixel.reg == handle->reg && pixel.registersPerElement == handle->registersPerElement) {
        handle->stage = 2;
        return true;
    }
    // At different registers in the two stages: no write could serve both.
    *handle = ShaderConstantHandle{};
    return false;
}

bool cShader::findSampler(SamplerHandle* handle, const char* name) const
{
    return pixel_.findSampler(handle, name) || vertex_.findSampler(handle, name);
}

// ---- Constant writes ----

bool setShaderConstantF(const ShaderConstantHandle* handle, const float* data, uint32_t count)
{
    return writeHandle(handle, data, count, true);
}

bool setShaderMatrix(const ShaderConstantHandle* handle, const cMatrix& matrix)
{
    const cMatrix t = transposed(matrix);
    return writeHandle(handle, &t.m[0][0], 16, true);
}

bool setShaderMatrixAlways(const ShaderConstantHandle* handle, const cMatrix& matrix)
{
    const cMatrix t = transposed(matrix);
    return writeHandle(handle, &t.m[0][0], 16, false);
}

bool isVertexConstantCached(uint32_t reg, const float* data, uint32_t count)
{
    return cached(gShaders.vertexShadow, kVertexRegisters, reg, data, count);
}
bool isPixelConstantCached(uint32_t reg, const float* data, uint32_t count)
{
    return cached(gShaders.pixelShadow, kPixelRegisters, reg, data, count);
}
bool setVertexShaderConstantF(uint32_t reg, const float* data, uint32_t count) { return sendConstants(true, reg, data, count); }
bool setPixelShaderConstantF(uint32_t reg, const float* data, uint32_t count) { return sendConstants(false, reg, data, count); }

bool setVertexShaderMatrix(uint32_t reg, const cMatrix& m) { return writeMatrix(true, reg, m, true); }
bool setPixelShaderMatrix(uint32_t reg, const cMatrix& m) { return writeMatrix(false, reg, m, true); }
bool setVertexShaderMatrixAlways(uint32_t reg, const cMatrix& m) { return writeMatrix(true, reg, m, false); }
bool setPixelShaderMatrixAlways(uint32_t reg, const cMatrix& m) { return writeMatrix(false, reg, m, false); }

float* vertexConstantShadow() { return gShaders.vertexShadow; }
float* pixelConstantShadow() { return gShaders.pixelShadow; }

// ---- Binding ----

bool bindVertexShader(const cVertexShader* part)
{
    platform::GraphicsBackend* b = backend();
    if (!b) return false;
    if (part == gShaders.boundVertex.load(std::memory_order_relaxed)) return true;
    if (!b->setVertexShader(part ? part->program() : 0)) return false;
    gShaders.boundVertex.store(part, std::memory_order_relaxed);
    return true;
}

bool bindPixelShader(const cPixelShader* part)
{
    platform::GraphicsBackend* b = backend();
    if (!b) return false;
    if (part == gShaders.boundPixel.load(std::memory_order_relaxed)) return true;
    if (!b->setPixelShader(part ? part->program() : 0)) return false;
    gShaders.boundPixel.store(part, std::memory_order_relaxed);
    return true;
}

bool setSamplerTexture(const SamplerHandle* handle, const DeviceTexture* texture)
{
    return handle && bindSamplerTexture(handle->sampler, &handle->state, texture);
}

bool bindStageTexture(uint32_t stage, const DeviceTexture* texture)
{
    if (stage >= 16) return false;
    const uint32_t state = gShaders.stages[stage].state;
    return bindSamplerTexture(stage, &state, texture);
}

bool bindSamplerTexture(uint32_t sampler, const uint32_t* statePtr, const DeviceTexture* texture)
{
    using namespace platform;
    GraphicsBackend* b = backend();
    if (!b || !statePtr) return false;
    if (sampler >= 256 && sampler < 272) {
        // Vertex-texture samplers: point filtering and wrapping, no cache.
        bool ok = b->setSamplerState(sampler, kSampMagFilter, kFilterPoint);
        ok = ok && b->setSamplerState(sampler, kSampMinFilter, kFilterPoint);
        ok = ok && b->setSamplerState(sampler, kSampMipFilter, kFilterPoint);
        ok = ok && b->setSamplerState(sampler, kSampAddressU, kAddressWrap);
        ok = ok && b->setSamplerState(sampler, kSampAddressV, kAddressWrap);
        ok = ok && b->setSamplerState(sampler, kSampAddressW, kAddressWrap);
        ok = ok && b->setSamplerState(sampler, kSampSrgbTexture, 0);
        ok = ok && b->setSamplerState(sampler, kSampMaxAnisotropy, 1);
        return ok && b->setTexture(sampler, detail::textureHandle(texture));
    }
    if (sampler >= 16 || !texture) return false;
    StageCacheEntry& cache = gShaders.stages[sampler];
    const uint32_t s = *statePtr, c = cache.state;
    if ((s ^ c) & 0xFFFu) {
        const uint32_t mag = (s >> 8) & 0xF;
        if (!b->setSamplerState(sampler, kSampMagFilter, mag == kFilterAnisotropic ? kFilterLinear : mag) ||
            !b->setSamplerState(sampler, kSampMinFilter, s & 0xF) ||
            !b->setSamplerState(sampler, kSampMipFilter, (s >> 4) & 0xF))
            return false;
    }
    if ((s ^ c) & 0x80FFF000u) {
        if (!b->setSamplerState(sampler, kSampAddressU, (s >> 12) & 0xF) ||
            !b->setSamplerState(sampler, kSampAddressV, (s >> 16) & 0xF) ||
            !b->setSamplerState(sampler, kSampAddressW, (s >> 20) & 0xF) ||
            !b->setSamplerState(sampler, kSampSrgbTexture, s >> 31))
            return false;
    }
    if (((s ^ c) & 0x1F000000u) == 0 && texture == cache.texture) {
        cache.state = s;
        return true;
    }
    const uint32_t anisotropy = (s >> 24) & 0x1F;
    if (!b->setSamplerState(sampler, kSampMaxAnisotropy, anisotropy ? anisotropy : 1) ||
        !b->setTexture(sampler, detail::textureHandle(texture)))
        return false;
    cache.state = s;
    cache.texture = texture;
    return true;
}

const StageCacheEntry& getStageCache(uint32_t stage) { return gShaders.stages[stage < 16 ? stage : 15]; }

namespace detail {

void resetShaderFrameState()
{
    std::fill(std::begin(gShaders.vertexShadow), std::end(gShaders.vertexShadow), FLT_MAX);
    std::fill(std::begin(gShaders.pixelShadow), std::end(gShaders.pixelShadow), FLT_MAX);
    gShaders.boundVertex.store(nullptr, std::memory_order_relaxed);
    gShaders.boundPixel.store(nullptr, std::memory_order_relaxed);
    platform::GraphicsBackend* b = backend();
    for (uint32_t i = 0; i < 16; ++i) {
        gShaders.stages[i].texture = nullptr;
        if (b) b->setTexture(i, 0);
    }
}

void resetShaderLayerState()
{
    for (StageCacheEntry& e : gShaders.stages) e = StageCacheEntry{};
    gShaders.boundVertex.store(nullptr, std::memory_order_relaxed);
    gShaders.boundPixel.store(nullptr, std::memory_order_relaxed);
}

}  // namespace detail

}  // namespace Hw
