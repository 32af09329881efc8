#pragma once
// The shaders of text and 2D widgets: six font shaders (owned by the message
// system) and thirteen UI shaders (owned by the UI system). Each resolves a
// fixed list of constants and samplers by name when it is created, in list
// order, failing at the first name neither program declares, and offers one
// setter per handle; a setter aimed at an unresolved handle writes nothing
// and returns false. The Gaussian shader computes its own sample offsets and
// weights. Also the upload of the custom-object matrix palette.
#include "hw/device/Shader.h"
#include "system/math/Types.h"

#include <cstdint>

namespace Hw {
class cTextureInstance;
}

// What a UI or font shader's handle stands for. Constants first, then the
// three samplers.
enum class UIHandle : uint8_t {
    WorldMatrix,
    Color,
    HalfPixel,
    AddPos,
    Param,
    ZSortOffset,
    UVOffset,
    TexValidRate,
    ColorAddRate,
    RedOffset,
    GreenOffset,
    BlueOffset,
    Grid3DOffset,
    GridScale,
    LineRate,
    OverlayPower,
    Threshold,
    TotalOffset,
    TexelOffsets0,
    TexelWeights0 = TexelOffsets0 + 8,
    Sampler0 = TexelWeights0 + 8,
    Sampler1,
    Sampler2,
    Count
};
inline constexpr int kUIConstantHandles = int(UIHandle::Sampler0);
inline constexpr int kUISamplerHandles = 3;

// One entry of a class's handle list: the name looked up and its role.
struct UIHandleName {
    const char* name;
    UIHandle role;
};

// Texture filter modes of the texture setters.
inline constexpr uint32_t kUIFilterPoint = 1, kUIFilterLinear = 2, kUIFilterKeep = 3;

// The packed sampler state a "texture with filter" bind gives a handle of
// state `state`: unless the mode is kUIFilterKeep, min and mag filter = mode
// (ANISOTROPIC when the anisotropy field is not 1; mode 1 first sets it to
// 1) and mip filter = mode; then WRAP addressing and anisotropy 1.
uint32_t uiFilterState(uint32_t state, uint32_t mode);

// The handle machinery shared by the nineteen classes. The setters are
// protected here; each class makes public those its handle list has.
class cUIShaderBase : public Hw::cShader {
public:
    ~cUIShaderBase() override;
    // Both programs, then every name of the list in order; false at the
    // first failure. No sampler state is changed.
    bool create(const Hw::ShaderCode& vertex, const Hw::ShaderCode& pixel);
    // The programs released and every handle back to its constructed value.
    void release() override;

    const Hw::ShaderConstantHandle& constantHandle(UIHandle role) const { return constants_[int(role)]; }
    const Hw::SamplerHandle& samplerHandle(int index) const { return samplers_[index]; }
    Hw::SamplerHandle& samplerHandle(int index) { return samplers_[index]; }
    const UIHandleName* handleNames() const { return names_; }
    int handleCount() const { return nameCount_; }

protected:
    // `alwaysWriteWorld`: the world setter writes without comparing.
    cUIShaderBase(const UIHandleName* names, int count, bool alwaysWriteWorld);

    bool setWorld(const Hw::cMatrix& matrix) const;
    bool setColor(const float colour[4]) const { return write(UIHandle::Color, colour, 4); }
    bool setHalfPixel(float x, float y) const { return write2(UIHandle::HalfPixel, x, y); }
    bool setAddPos(float x, float y) const { return write2(UIHandle::AddPos, x, y); }
    bool setUVOffset(float x, float y) const { return write2(UIHandle::UVOffset, x, y); }
    bool setRedOffset(float x, float y) const { return write2(UIHandle::RedOffset, x, y); }
    bool setGreenOffset(float x, float y) const { return write2(UIHandle::GreenOffset, x, y); }
    bool setBlueOffset(float x, float y) const { return write2(UIHandle::BlueOffset, x, y); }
    bool setLineRate(float x, float y) const { return write2(UIHandle::LineRate, x, y); }
    bool setOverlayPower(float x, float y) const { return write2(UIHandle::OverlayPower, x, y); }
    bool setThreshold(float first, float second) const { return write2(UIHandle::Threshold, first, second); }
    // 1.0 for true, 0.0 for false.
    bool setZSortOffset(bool on) const { return writeFlag(UIHandle::ZSortOffset, on); }
    bool setGrid3DOffset(bool on) const { return writeFlag(UIHandle::Grid3DOffset, on); }
    // (back-buffer width / a, back-buffer height / b).
    bool setGridScale(int32_t a, int32_t b) const;
    // Font channel: 0 → (0, 0, 1), 1 → (0, 1, 0), 2 → (1, 0, 0), else 0.
    bool setFontChannel(int32_t channel) const;
    // UI channel: 1 → (0, 1, 0, 0), 2 → (0, 0, 1, 0), else (1, 0, 0, 0).
    bool setUIChannel(int32_t channel) const;
    // The texture-with-filter bind on sampler `index`.
    bool setTextureFiltered(int index, const Hw::cTextureInstance* texture, uint32_t mode);
    // The filter bind on sampler 0, then the validity rates: opaque →
    // (1, 1, 1, 0) and (0, 0, 0, 1); package flag 0x8000000 → (0, 0, 0, 1)
    // and (1, 1, 1, 0); else (1, 1, 1, 1) and 0. Then the bind.
    bool setTextureValid(const Hw::cTextureInstance* texture, uint32_t mode, bool opaque);
    // Sampler 2 with point filtering and WRAP / CLAMP addressing.
    bool setTexturePlain(const Hw::cTextureInstance* texture);
    bool setTextureClamped(const Hw::cTextureInstance* texture);

    bool write(UIHandle role, const float* data, uint32_t count) const
    {
        return Hw::setShaderConstantF(&constants_[int(role)], data, count);
    }
    bool bind(int index, const Hw::cTextureInstance* texture) const;

private:
    bool write2(UIHandle role, float x, float y) const
    {
        const float v[2] = {x, y};
        return write(role, v, 2);
    }
    bool writeFlag(UIHandle role, bool on) const
    {
        const float v = on ? 1.0f : 0.0f;
        return write(role, &v, 1);
    }
    void resetHandles();

    const UIHandleName* names_;
    int nameCount_;
    bool alwaysWriteWorld_;
    Hw::ShaderConstantHandle constants_[kUIConstantHandles];
    Hw::SamplerHandle samplers_[kUISamplerHandles];
};

// ---- Font shaders ----

class cFontShader : public cUIShaderBase {
public:
    cFontShader();
    using cUIShaderBase::setAddPos, cUIShaderBase::setColor, cUIShaderBase::setHalfPixel,
        cUIShaderBase::setTextureFiltered, cUIShaderBase::setWorld, cUIShaderBase::setZSortOffset;
    bool setChannel(int32_t channel) const { return setFontChannel(channel); }
};

// The overlay, dodge and screen blends of fonts: a third, plain texture.
class cFontBlendShader : public cUIShaderBase {
public:
    using cUIShaderBase::setAddPos, cUIShaderBase::setColor, cUIShaderBase::setHalfPixel,
        cUIShaderBase::setTextureFiltered, cUIShaderBase::setTexturePlain, cUIShaderBase::setWorld;
    bool setChannel(int32_t channel) const { return setFontChannel(channel); }

protected:
    using cUIShaderBase::cUIShaderBase;
};
class cFontOverlayShader : public cFontBlendShader {
public:
    cFontOverlayShader();
};
class cFontDodgeShader : public cFontBlendShader {
public:
    cFontDodgeShader();
};
class cFontScreenShader : public cFontBlendShader {
public:
    cFontScreenShader();
};

class cFontCustomObjShader : public cUIShaderBase {
public:
    cFontCustomObjShader();
    using cUIShaderBase::setAddPos, cUIShaderBase::setColor, cUIShaderBase::setGrid3DOffset,
        cUIShaderBase::setGridScale, cUIShaderBase::setHalfPixel, cUIShaderBase::setRedOffset,
        cUIShaderBase::setTextureFiltered, cUIShaderBase::setWorld, cUIShaderBase::setZSortOffset;
    bool setChannel(int32_t channel) const { return setFontChannel(channel); }
};

class cFontCustomObjLightShader : public cUIShaderBase {
public:
    cFontCustomObjLightShader();
    using cUIShaderBase::setAddPos, cUIShaderBase::setColor, cUIShaderBase::setHalfPixel,
        cUIShaderBase::setRedOffset, cUIShaderBase::setTextureFiltered, cUIShaderBase::setWorld,
        cUIShaderBase::setZSortOffset;
    bool setChannel(int32_t channel) const { return setFontChannel(channel); }
};

// ---- UI shaders ----

class cUIBaseShader : public cUIShaderBase {
public:
    cUIBaseShader();
    using cUIShaderBase::setColor, cUIShaderBase::setHalfPixel, cUIShaderBase::setTextureFiltered,
        cUIShaderBase::setTextureValid, cUIShaderBase::setUVOffset, cUIShaderBase::setWorld,
        cUIShaderBase::setZSortOffset;
    bool setChannel(int32_t channel) const { return setUIChannel(channel); }
};

// The overlay, dodge and screen blends: a third, clamped texture.
class cUIBlendShader : public cUIShaderBase {
public:
    using cUIShaderBase::setColor, cUIShaderBase::setHalfPixel, cUIShaderBase::setTextureClamped,
        cUIShaderBase::setTextureFiltered, cUIShaderBase::setTextureValid, cUIShaderBase::setUVOffset,
        cUIShaderBase::setWorld;
    bool setChannel(int32_t channel) const { return setUIChannel(channel); }

protected:
    using cUIShaderBase::cUIShaderBase;
};
class cUIOverlayShader : public cUIBlendShader {
public:
    cUIOverlayShader();
};
class cUIDodgeShader : public cUIBlendShader {
public:
    cUIDodgeShader();
};
class cUIScreenShader : public cUIBlendShader {
public:
    cUIScreenShader();
};

class cUIBlackAlphaShader : public cUIShaderBase {
public:
    cUIBlackAlphaShader();
    using cUIShaderBase::setColor, cUIShaderBase::setHalfPixel, cUIShaderBase::setTextureFiltered,
        cUIShaderBase::setTextureValid, cUIShaderBase::setUVOffset, cUIShaderBase::setWorld,
        cUIShaderBase::setZSortOffset;
};

class cUIGaussShader : public cUIShaderBase {
public:
    static constexpr int kTaps = 8;
    cUIGaussShader();
    using cUIShaderBase::setColor, cUIShaderBase::setWorld;
    // The blur: texel size from the texture (0 for none or a zero size), for
    // tap i at x = 2i + 1 the offset -x texels along the direction and the
    // weight exp(-x² / 2σ²) (1 when σ² is 0) over twice their sum, the total
    // offset 16 texels; then the sampler (LINEAR, WRAP) and the bind. False
    // at the first write that fails.
    bool setBlur(const Hw::cTextureInstance* texture, float sigma, bool vertical);
};

// The offsets and weights of the Gaussian blur (see setBlur).
struct GaussTaps {
    float total[2];
    float offsets[cUIGaussShader::kTaps][2];
    float weights[cUIGaussShader::kTaps];
};
GaussTaps computeGaussTaps(const Hw::cTextureInstance* texture, float sigma, bool vertical);

class cUIPunchThroughShader : public cUIShaderBase {
public:
    cUIPunchThroughShader();
    using cUIShaderBase::setColor, cUIShaderBase::setHalfPixel, cUIShaderBase::setTextureFiltered,
        cUIShaderBase::setThreshold, cUIShaderBase::setWorld;
};

class cUIColorSlideShader : public cUIShaderBase {
public:
    cUIColorSlideShader();
    using cUIShaderBase::setBlueOffset, cUIShaderBase::setColor, cUIShaderBase::setGreenOffset,
        cUIShaderBase::setHalfPixel, cUIShaderBase::setRedOffset, cUIShaderBase::setTextureFiltered,
        cUIShaderBase::setTextureValid, cUIShaderBase::setWorld;
};

class cUICustomObjShaderBase : public cUIShaderBase {
public:
    using cUIShaderBase::setColor, cUIShaderBase::setGrid3DOffset, cUIShaderBase::setGridScale,
        cUIShaderBase::setHalfPixel, cUIShaderBase::setRedOffset, cUIShaderBase::setTextureFiltered,
        cUIShaderBase::setTextureValid, cUIShaderBase::setUVOffset, cUIShaderBase::setWorld,
        cUIShaderBase::setZSortOffset;
    bool setChannel(int32_t channel) const { return setUIChannel(channel); }

protected:
    using cUIShaderBase::cUIShaderBase;
};
class cUICustomObjShader : public cUICustomObjShaderBase {
public:
    cUICustomObjShader();
};
class cUICustomObjBlackAlphaShader : public cUICustomObjShaderBase {
public:
    cUICustomObjBlackAlphaShader();
};

class cUICustomObjLightShaderBase : public cUIShaderBase {
public:
    using cUIShaderBase::setColor, cUIShaderBase::setHalfPixel, cUIShaderBase::setRedOffset,
        cUIShaderBase::setTextureFiltered, cUIShaderBase::setTextureValid, cUIShaderBase::setUVOffset,
        cUIShaderBase::setWorld, cUIShaderBase::setZSortOffset;
    bool setChannel(int32_t channel) const { return setUIChannel(channel); }

protected:
    using cUIShaderBase::cUIShaderBase;
};
class cUICustomObjLightShader : public cUICustomObjLightShaderBase {
public:
    cUICustomObjLightShader();
};
class cUICustomObjLightBlackAlphaShader : public cUICustomObjLightShaderBase {
public:
    cUICustomObjLightBlackAlphaShader();
};

class cUICustomObjModelRadioShader : public cUIShaderBase {
public:
    cUICustomObjModelRadioShader();
    using cUIShaderBase::setColor, cUIShaderBase::setHalfPixel, cUIShaderBase::setLineRate,
        cUIShaderBase::setOverlayPower, cUIShaderBase::setRedOffset, cUIShaderBase::setTextureFiltered,
        cUIShaderBase::setUVOffset, cUIShaderBase::setWorld, cUIShaderBase::setZSortOffset;
};

// The custom-object matrix palette: at most 40 matrices, each as the first
// three rows of its transpose, from vertex register 58; nothing is sent when
// the register shadow holds them already (true then). True for none.
inline constexpr uint32_t kMatrixPaletteRegister = 58, kMatrixPaletteMax = 40;
bool uploadMatrixPalette(const Hw::cMatrix* matrices, uint32_t count);

// The program base names of the six font and thirteen UI shaders, in the
// owners' creation order (the files are the name + ".vso" / ".pso").
inline constexpr int kFontShaderCount = 6, kUIShaderCount = 13;
extern const char* const kFontShaderPrograms[kFontShaderCount];
extern const char* const kUIShaderPrograms[kUIShaderCount];
