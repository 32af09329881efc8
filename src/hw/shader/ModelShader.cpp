#include "hw/shader/ModelShader.h"

#include "hw/device/DeviceState.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/Texture.h"
#include "hw/device/ShaderPreset.h"
#include "platform/gfx.h"
#include "system/file/ErrorLog.h"

#include <cctype>
#include <cstring>

// The static instances, constructed in this order.
Hw::cFilePackage g_ModelShaderPackage;
cModelShaderFixed g_ModelShaderFixed;
cModelShaderEventFixed g_ModelShaderEventFixed;
cModelShaderVelocityFixed g_ModelShaderVelocityFixed;
cModelShaderFixed_I g_ModelShaderFixed_I;
cModelShaderEventFixed_I g_ModelShaderEventFixed_I;
cModelShaderFixedDepth g_ModelShaderFixedDepth;
cModelShaderWeight g_ModelShaderWeight;
cModelShaderWeight g_ModelShaderWeight2;
cModelShaderEventWeight g_ModelShaderEventWeight;
cModelShaderVelocityWeight g_ModelShaderVelocityWeight;
cModelShaderWeightDepth g_ModelShaderWeightDepth;
cModelVertexFormatTable g_ModelVertexFormatTable;

namespace {

using namespace ModelSamplerState;
using platform::kAddressClamp;
using platform::kAddressWrap;
using platform::kFilterAnisotropic;
using platform::kFilterLinear;
using platform::kFilterNone;
using platform::kFilterPoint;

const Hw::cTextureInstance* entryOf(const Hw::cTexture* set, uint32_t index)
{
    return set ? set->getEntry(index) : nullptr;
}

// Binds an entry's texture; false when there is no entry.
bool bindEntry(const Hw::SamplerHandle& handle, const Hw::cTextureInstance* entry)
{
    return entry && Hw::setSamplerTexture(&handle, entry->texture);
}

// Sets the handle to filtered, then binds.
bool bindFiltered(Hw::SamplerHandle& handle, const Hw::cTextureInstance* entry)
{
    handle.state = filtered(handle.state);
    return bindEntry(handle, entry);
}

uint32_t listCount(const uint32_t* list)
{
    uint32_t n = 0;
    while (list && n < 256 && list[n] != kListEnd) ++n;
    return n;
}

bool writeFlag(const Hw::ShaderConstantHandle& handle, bool on)
{
    const float v[4] = {on ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
    return Hw::setShaderConstantF(&handle, v, 1);
}

bool writeArgb(const Hw::ShaderConstantHandle& handle, uint32_t argb)
{
    float c[4];
    Hw::argbToFloat4(argb, c);
    return Hw::setShaderConstantF(&handle, c, 4);
}

// A required constant / sampler found, or an optional one left reset.
bool required(const Hw::cShader& s, Hw::ShaderConstantHandle* h, const char* name) { return s.findConstant(h, name); }
bool required(const Hw::cShader& s, Hw::SamplerHandle* h, const char* name) { return s.findSampler(h, name); }
void optional(const Hw::cShader& s, Hw::ShaderConstantHandle* h, const char* name)
{
    if (!s.findConstant(h, name)) *h = kResetConstant;
}
void optional(const Hw::cShader& s, Hw::SamplerHandle* h, const char* name)
{
    if (!s.findSampler(h, name)) *h = kResetSampler;
}

bool createPair(Hw::cShader& s, const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel)
{
    return vertex && pixel && s.create(*vertex, *pixel);
}

bool sharePair(Hw::cShader& s, const Hw::cShader* vertexSource, const Hw::cShader* pixelSource)
{
    s.share(vertexSource ? &vertexSource->vertexShader() : nullptr,
            pixelSource ? &pixelSource->pixelShader() : nullptr);
    return s.vertexShader().valid() && s.pixelShader().valid();
}

bool sendPalette(uint32_t reg, const float* rows, uint32_t n)
{
    if (!rows || n > kMaxPaletteBones) {
        if (rows)
            Hw::cErrorLog::instance().error("a bone palette of %u matrices: the registers hold %u", n,
                                            kMaxPaletteBones);
        return false;
    }
    if (n == 0) return true;
    const Hw::ShaderConstantHandle h{0, reg, 3};
    return Hw::setShaderConstantF(&h, rows, n * 12);
}

}  // namespace

// ---- Package ----

bool modelShaderLookupName(const char* name, char (&out)[128])
{
    out[0] = '\0';
    if (!name) return false;
    const size_t length = strnlen(name, sizeof out);
    if (length >= sizeof out) return false;
    std::memcpy(out, name, length + 1);
    if (!std::strstr(out, ".fx"))
        for (size_t i = 0; i < length; ++i) out[i] = char(std::tolower(static_cast<unsigned char>(out[i])));
    return true;
}

Hw::ShaderCode findModelShaderCode(const char* name)
{
    char key[128];
    if (!modelShaderLookupName(name, key)) return {};
    const uint32_t index = g_ModelShaderPackage.findFileIndexExact(key);
    const void* data = g_ModelShaderPackage.getFileData(index);
    if (!data) return {};
    return {data, g_ModelShaderPackage.getFileSize(index), g_ModelShaderPackage.getFileName(index)};
}

// ---- Sampler states ----

uint32_t ModelSamplerState::filtered(uint32_t state) { return Hw::presetSamplerState(state); }

uint32_t applySamplerEntry(uint32_t state, const ModelSamplerEntry& e)
{
    if (e.minFilter != kFilterAnisotropic && e.magFilter != kFilterAnisotropic && e.mipFilter != kFilterAnisotropic) {
        if (e.minFilter == kFilterPoint) state = withField(state, kAnisotropyShift, 1, kAnisotropyMask);
        const bool anisotropic = field(state, kAnisotropyShift, kAnisotropyMask) != 1;
        state = withField(state, kMinShift, anisotropic ? kFilterAnisotropic : e.minFilter);
        state = withField(state, kMagShift, anisotropic ? kFilterAnisotropic : e.magFilter);
        state = withField(state, kMipShift, e.mipFilter);
    }
    state = withField(state, kAddressUShift, e.addressU);
    state = withField(state, kAddressVShift, e.addressV);
    state = withField(state, kAddressWShift, kAddressClamp);
    state = withField(state, kAnisotropyShift, e.maxAnisotropy, kAnisotropyMask);
    if (e.maxAnisotropy != 1) {
        state = withField(state, kMinShift, kFilterAnisotropic);
        state = withField(state, kMagShift, kFilterAnisotropic);
    }
    return state;
}

// ---- cModelShader ----

cModelShader::cModelShader()
{
    for (Hw::SamplerHandle& s : samplers_) s = kResetSampler;
}

cModelShader::~cModelShader() { cModelShader::release(); }

bool cModelShader::create(const char* vertexName, const char* pixelName, const Tables& tables)
{
    const Hw::ShaderCode vertex = findModelShaderCode(vertexName);
    const Hw::ShaderCode pixel = findModelShaderCode(pixelName);
    // The loose-file fallback of this program finds nothing.
    if (!createPair(*this, &vertex, &pixel)) return false;
    store(tables);
    return true;
}

bool cModelShader::createShared(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource,
                                const Tables& tables)
{
    if (!sharePair(*this, vertexSource, pixelSource)) return false;
    store(tables);
    return true;
}

void cModelShader::store(const Tables& t)
{
    listA_ = t.listA;
    countA_ = listCount(t.listA);
    countB_ = listCount(t.listB);
    listB_ = countB_ ? t.listB : nullptr;
    countC_ = listCount(t.listC);
    listC_ = countC_ ? t.listC : nullptr;
    blockRegisters_ = t.blockRegisters;
    blockSizes_ = t.blockSizes;
    word_ = t.word;
    paletteRegister_ = t.paletteRegister;
    for (int k = 0; t.samplers && k < kSamplers && t.samplers[k].minFilter != kListEnd; ++k) {
        Hw::SamplerHandle& h = samplers_[k];
        if (uint32_t(k) < countC_) {
            h.sampler = listC_[k];
            h.stage = h.sampler >= platform::kVertexSampler0 ? 0 : 1;
        }
        h.state = applySamplerEntry(h.state, t.samplers[k]);
    }
}

bool cModelShader::setTextures(const Hw::cTexture* set, const uint32_t* indices, uint32_t n) const
{
    return setTextures(set, indices, n, kListEnd, 0);
}

bool cModelShader::setTextures(const Hw::cTexture* set, const uint32_t* indices, uint32_t n, uint32_t position,
                               uint32_t textureId) const
{
    if (n == 0 || !indices || n > kSamplers) return false;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t key = (k == position && textureId != 0) ? textureId : indices[k];
        if (!bindEntry(samplers_[k], entryOf(set, key))) return false;
    }
    return true;
}

bool cModelShader::setTextures(const TextureEntryChoice* choices, uint32_t n) const
{
    if (n == 0 || !choices || n > kSamplers) return false;
    for (uint32_t k = 0; k < n; ++k)
        if (!bindEntry(samplers_[k], choices[k].first ? choices[k].first : choices[k].second)) return false;
    return true;
}

bool cModelShader::bindTextureEntries(const Hw::cTextureInstance* const* entries, uint32_t n) const
{
    bool result = false;
    for (uint32_t k = 0; entries && k < n && k < kSamplers; ++k)
        if (entries[k]) result = bindEntry(samplers_[k], entries[k]);
    return result;
}

const Hw::SamplerHandle* cModelShader::handleOfRegister(uint32_t k) const
{
    if (k >= countC_) return nullptr;
    for (const Hw::SamplerHandle& h : samplers_)
        if (h.stage >= 0 && h.sampler == listC_[k]) return &h;
    return nullptr;
}

bool cModelShader::setTextureByRegister(uint32_t k, const Hw::cTexture* set, uint32_t index) const
{
    return setTextureByRegister(k, entryOf(set, index));
}

bool cModelShader::setTextureByRegister(uint32_t k, const Hw::cTextureInstance* entry) const
{
    const Hw::SamplerHandle* h = handleOfRegister(k);
    return h && bindEntry(*h, entry);
}

bool cModelShader::setMatrices(const Hw::cMatrix* matrices, uint32_t n) const
{
    if (!matrices || n == 0 || n > 6 || n > countA_) return false;
    bool ok = true;
    for (uint32_t i = 0; i < n; ++i) ok = Hw::setVertexShaderMatrix(listA_[i], matrices[i]) && ok;
    return ok;
}

bool cModelShader::setConstantBlock(uint32_t b, const float* data) const
{
    if (b > 3 || !blockRegisters_ || !blockSizes_ || !data) return false;
    const uint32_t size = blockSizes_[b];
    if (size == 0) return true;
    const Hw::ShaderConstantHandle h{(b & 1) ? 1 : 0, blockRegisters_[b], 1};
    return Hw::setShaderConstantF(&h, data, size * 4);
}

bool cModelShader::setSkinningPalette(const Hw::cMatrix* matrices, uint32_t n) const
{
    static float rows[kMaxPaletteBones * 12];
    if (!matrices || n > kMaxPaletteBones) return false;
    for (uint32_t i = 0; i < n; ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) rows[i * 12 + r * 4 + c] = matrices[i].m[c][r];
    return sendPalette(paletteRegister_, rows, n);
}

void cModelShader::release()
{
    for (uint32_t k = 0; k < countC_ && k < kSamplers; ++k) samplers_[k] = kResetSampler;
    Hw::cShader::release();
}

// ---- cModelShaderGBuffer ----

cModelShaderGBuffer::~cModelShaderGBuffer() { cModelShaderGBuffer::release(); }

void cModelShaderGBuffer::resetHandles()
{
    for (Hw::SamplerHandle& s : samplers_) s = kResetSampler;
    for (Hw::ShaderConstantHandle& c : constants_) c = kResetConstant;
}

void cModelShaderGBuffer::release()
{
    Hw::clearCurrentShader();
    resetHandles();
    Hw::cShader::release();
}

bool cModelShaderGBuffer::setSlotTexture(int slot, const Hw::cTexture* set, uint32_t index) const
{
    return setSlotEntry(slot, entryOf(set, index));
}

bool cModelShaderGBuffer::setSlotEntry(int slot, const Hw::cTextureInstance* entry) const
{
    return slot >= 0 && slot < kSamplerSlots && bindEntry(samplers_[slot], entry);
}

bool cModelShaderGBuffer::setSlotArrayEntry(int slot, const Hw::cTextureInstance* const* entries, int32_t count,
                                            int32_t index) const
{
    if (slot != 6 && slot != 7) return false;
    if (!entries || index < 0 || index >= count) return Hw::setSamplerTexture(&samplers_[slot], nullptr);
    return bindEntry(samplers_[slot], entries[index]);
}

// ---- Fixed ----

cModelShaderFixed::~cModelShaderFixed() { cModelShaderFixed::release(); }

bool cModelShaderFixed::create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel)
{
    if (!createPair(*this, vertex, pixel)) return false;
    if (!required(*this, &worldViewProj_, "g_WorldViewProj") || !required(*this, &materialColor_, "g_MatrialColor") ||
        !required(*this, &sampler0_, "g_Sampler0"))
        return false;
    optional(*this, &setTangent_, "g_SetTangent");
    optional(*this, &setNormal_, "g_SetNormal");
    optional(*this, &setColor_, "g_SetColor");
    sampler0_.state = filtered(sampler0_.state);
    return true;
}

void cModelShaderFixed::release()
{
    worldViewProj_ = materialColor_ = setTangent_ = setNormal_ = setColor_ = kResetConstant;
    sampler0_ = kResetSampler;
    cModelShaderGBuffer::release();
}

bool cModelShaderFixed::setTexture(const Hw::cTexture* set, uint32_t index)
{
    return bindFiltered(sampler0_, entryOf(set, index));
}
bool cModelShaderFixed::setTextureEntry(const Hw::cTextureInstance* entry) { return bindFiltered(sampler0_, entry); }
bool cModelShaderFixed::setTangentEnable(bool on) const { return writeFlag(setTangent_, on); }
bool cModelShaderFixed::setNormalEnable(bool on) const { return writeFlag(setNormal_, on); }
bool cModelShaderFixed::setColorEnable(bool on) const { return writeFlag(setColor_, on); }
bool cModelShaderFixed::setMaterialColor(uint32_t argb) const { return writeArgb(materialColor_, argb); }
bool cModelShaderFixed::setMaterialColor(const float colour[4]) const
{
    return Hw::setShaderConstantF(&materialColor_, colour, 4);
}

void cModelShaderFixed::setAddressMode(bool clampV)
{
    uint32_t s = sampler0_.state;
    s = withField(s, kAddressUShift, kAddressWrap);
    s = withField(s, kAddressVShift, clampV ? kAddressClamp : kAddressWrap);
    sampler0_.state = withField(s, kAddressWShift, kAddressClamp);
}

// ---- Weight ----

cModelShaderWeight::~cModelShaderWeight() { cModelShaderWeight::release(); }

bool cModelShaderWeight::create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel)
{
    if (!createPair(*this, vertex, pixel)) return false;
    if (!required(*this, &worldArray_, "g_WorldArray") || !required(*this, &materialColor_, "g_MatrialColor") ||
        !required(*this, &sampler0_, "g_Sampler0"))
        return false;
    optional(*this, &setTangent_, "g_SetTangent");
    optional(*this, &setNormal_, "g_SetNormal");
    optional(*this, &setColor_, "g_SetColor");
    return true;
}

void cModelShaderWeight::release()
{
    setTangent_ = setNormal_ = setColor_ = worldArray_ = materialColor_ = kResetConstant;
    sampler0_ = sampler1_ = kResetSampler;
    cModelShaderGBuffer::release();
}

bool cModelShaderWeight::setTexture(const Hw::cTexture* set, uint32_t index)
{
    return bindFiltered(sampler0_, entryOf(set, index));
}
bool cModelShaderWeight::setTextureEntry(const Hw::cTextureInstance* entry) { return bindFiltered(sampler0_, entry); }
bool cModelShaderWeight::setTangentEnable(bool on) const { return writeFlag(setTangent_, on); }
bool cModelShaderWeight::setNormalEnable(bool on) const { return writeFlag(setNormal_, on); }
bool cModelShaderWeight::setColorEnable(bool on) const { return writeFlag(setColor_, on); }
bool cModelShaderWeight::setMaterialColor(uint32_t argb) const { return writeArgb(materialColor_, argb); }
bool cModelShaderWeight::setMaterialColor(const float colour[4]) const
{
    return Hw::setShaderConstantF(&materialColor_, colour, 4);
}

// ---- Velocity ----

cModelShaderVelocityFixed::~cModelShaderVelocityFixed() { cModelShaderVelocityFixed::release(); }

bool cModelShaderVelocityFixed::create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel)
{
    if (!createPair(*this, vertex, pixel)) return false;
    optional(*this, &sampler0_, "g_Sampler0");
    return true;
}

void cModelShaderVelocityFixed::release()
{
    sampler0_ = kResetSampler;
    cModelShaderGBuffer::release();
}

bool cModelShaderVelocityFixed::setTexture(const Hw::cTexture* set, uint32_t index)
{
    return bindFiltered(sampler0_, entryOf(set, index));
}

cModelShaderVelocityWeight::~cModelShaderVelocityWeight() { cModelShaderVelocityWeight::release(); }

bool cModelShaderVelocityWeight::create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel)
{
    if (!createPair(*this, vertex, pixel)) return false;
    optional(*this, &sampler0_, "g_Sampler0");
    optional(*this, &sampler1_, "g_Sampler1");
    return true;
}

void cModelShaderVelocityWeight::release()
{
    sampler0_ = sampler1_ = kResetSampler;
    cModelShaderGBuffer::release();
}

bool cModelShaderVelocityWeight::setTexture(const Hw::cTexture* set, uint32_t index)
{
    return bindFiltered(sampler0_, entryOf(set, index));
}
bool cModelShaderVelocityWeight::setTextureEntry(const Hw::cTextureInstance* entry)
{
    return bindFiltered(sampler0_, entry);
}

bool cModelShaderVelocityWeight::setSecondTexture(const Hw::cTexture* set)
{
    const uint32_t filter = field(sampler1_.state, kAnisotropyShift, kAnisotropyMask) != 1 ? kFilterAnisotropic : 0;
    uint32_t s = withField(sampler1_.state, kMipShift, kFilterNone);
    s = withField(s, kMinShift, filter);
    sampler1_.state = withField(s, kMagShift, filter);
    return bindEntry(sampler1_, entryOf(set, 0));
}

// ---- Fixed_I ----

cModelShaderFixed_I::~cModelShaderFixed_I() { cModelShaderFixed_I::release(); }

bool cModelShaderFixed_I::create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel)
{
    return createPair(*this, vertex, pixel) && required(*this, &materialColor_, "g_MatrialColor") &&
           required(*this, &sampler0_, "g_Sampler0");
}

void cModelShaderFixed_I::release()
{
    sampler0_ = kResetSampler;
    materialColor_ = kResetConstant;
    cModelShaderGBuffer::release();
}

bool cModelShaderFixed_I::setTexture(const Hw::cTexture* set, uint32_t index)
{
    return bindFiltered(sampler0_, entryOf(set, index));
}
bool cModelShaderFixed_I::setTextureEntry(const Hw::cTextureInstance* entry) { return bindFiltered(sampler0_, entry); }
bool cModelShaderFixed_I::setMaterialColor(const float colour[4]) const
{
    return Hw::setShaderConstantF(&materialColor_, colour, 4);
}

// ---- Depth and event ----

cModelShaderDepthBase::~cModelShaderDepthBase() { cModelShaderDepthBase::release(); }

bool cModelShaderDepthBase::create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel)
{
    return createPair(*this, vertex, pixel) && required(*this, &matrix_, constantName_);
}

void cModelShaderDepthBase::release()
{
    matrix_ = kResetConstant;
    Hw::cShader::release();
}

cModelShaderEventWeight::~cModelShaderEventWeight() { unused_ = kResetConstant; }

bool cModelShaderEventWeight::createShared(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource)
{
    return sharePair(*this, vertexSource, pixelSource);
}

bool cModelShaderEventFixed::createShared(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource)
{
    return sharePair(*this, vertexSource, pixelSource);
}

// ---- Palettes ----

bool setBonePalette(const float* matrices, uint32_t n) { return sendPalette(kBonePaletteRegister, matrices, n); }
bool setSecondBonePalette(const float* matrices, uint32_t n)
{
    return sendPalette(kSecondBonePaletteRegister, matrices, n);
}
