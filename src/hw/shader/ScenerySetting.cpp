// The scenery shading settings: from a signature record to sampler slots,
// constant layout, vertex format, options, switches and G-buffer shader;
// their shader variants; the anisotropy they take.
#include "hw/shader/ScenerySetting.h"

#include "hw/shader/GBufferShader.h"
#include "hw/shader/PassShader.h"
#include "platform/gfx.h"
#include "system/file/ErrorLog.h"
#include "system/mem/Heap.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

using platform::kAddressClamp;
using platform::kAddressWrap;
using platform::kFilterAnisotropic;
using platform::kFilterLinear;
using namespace ModelSamplerState;

constexpr uint32_t kSrgbBit = 0x80000000u;

// The bits of a signature record: bit(5, 0x08) is bit 3 of byte 5.
struct Signature {
    uint8_t b[cShaderSettingScenery::kReadBytes];
    bool bit(int byte, uint8_t mask) const { return (b[byte] & mask) != 0; }
    void clear(int byte, uint8_t mask) { b[byte] = uint8_t(b[byte] & ~mask); }
};

enum class Kind { A, B, C, D, General };

}  // namespace

// ---- The G-buffer variant tables ----

namespace GBufferVariants {

cModelShaderGBufferFeature shaders[kCount];

cGBufferPassSetting& pass(int i)
{
    static const std::vector<std::unique_ptr<cGBufferPassSetting>> table = [] {
        std::vector<std::unique_ptr<cGBufferPassSetting>> t;
        t.reserve(kCount);
        for (int k = 0; k < kCount; ++k)
            t.push_back(std::make_unique<cGBufferPassSetting>((k & 1) ? 34u : 28u, &shaders[k]));
        return t;
    }();
    return *table[size_t(i < 0 || i >= kCount ? 0 : i)];
}

namespace {
// The five letters of entry i's pixel code.
void letters(int i, char out[5])
{
    static constexpr char kFirst[3] = {'x', 's', 'w'};
    static constexpr char kThird[4] = {'x', 'c', 'm', 'd'};
    if (i < kAccFirst) {
        const int c = i / 2;
        out[0] = kFirst[c % 3];
        out[1] = 'x';
        out[2] = kThird[(c / 3) % 2 + 2 * (c / 48)];
        out[3] = "dsox"[(c / 6) % 4];
        out[4] = "xb"[(c / 24) % 2];
    } else {
        const int c = (i - kAccFirst) / 2;
        out[0] = kFirst[c % 3];
        out[1] = 'x';
        out[2] = kThird[(c / 3) % 2 + 2 * (c / 24)];
        out[3] = "ox"[(c / 6) % 2];
        out[4] = "xb"[(c / 12) % 2];
    }
}
}  // namespace

bool pixelName(int i, char (&out)[24])
{
    if (i < 0 || i >= kCount) return false;
    char l[5];
    letters(i, l);
    std::snprintf(out, sizeof out, "%s%.5s", i < kAccFirst ? "gbuffer_" : "gbufferacc_", l);
    return true;
}

bool vertexName(int i, char (&out)[24])
{
    if (i < 0 || i >= kCount) return false;
    char l[5];
    letters(i, l);
    const bool acc = i >= kAccFirst;
    const char first = l[0] == 'x' || (acc && l[0] == 'w') ? 'x' : 's';
    const char third = l[2] == 'c' || l[2] == 'd' ? 'c' : 'x';
    std::snprintf(out, sizeof out, "gbuffer_%c%c%cx%c", first, (i & 1) ? 'b' : 'x', third, l[4]);
    return true;
}

}  // namespace GBufferVariants

// ---- Construction and reset ----

cShaderSettingScenery::cShaderSettingScenery()
{
    for (int32_t& r : roles_) r = -1;
    reset();
}

cShaderSettingScenery::~cShaderSettingScenery() = default;

void cShaderSettingScenery::reset()
{
    for (int n = 1; n <= kOptions; ++n)
        if (n != 29) setOption(n, 0);
    setOption(2, kPassModel);
    setOption(3, 0xFFFFFFFFu);
    setOption(7, 0xFFFFFFFFu);
    setOption(10, 1);
    setOption(22, 1);
    variantCount_ = 0;
    chosen_ = 0;
    slotCount_ = 1;
    setGBufferPass(nullptr, nullptr);
    for (int8_t& g : groups_) g = -1;
    for (int32_t& p : params_) p = -1;
    forcedOne_ = -1;
    flagByte_ = 0;
    for (uint32_t& s : switches_) s = 0;
}

// ---- From a signature record ----

bool cShaderSettingScenery::configure(const uint8_t* record)
{
    Signature sig;
    std::memcpy(sig.b, record, sizeof sig.b);
    const auto bit = [&](int byte, uint8_t mask) { return sig.bit(byte, mask); };

    const bool skinned = bit(10, 0x01);
    const bool lit = !bit(10, 0x02);
    const bool instanced = bit(11, 0x80);
    const Kind kind = bit(5, 0x08)   ? Kind::A
                      : bit(3, 0x04) ? Kind::B
                      : bit(1, 0x20) ? Kind::C
                      : bit(8, 0x08) ? Kind::D
                                     : Kind::General;
    const bool special = bit(5, 0x08) || bit(9, 0x10);
    setOption(5, lit ? 1 : 0);
    setOption(1, skinned ? 1 : 0);

    // Sampler slots.
    int next = 0, instancing = -1;
    uint32_t count = 0;
    for (ModelSamplerEntry& e : samplerStates_) e = {kListEnd, 0, 0, 0, 0, 0};
    const auto take = [&](bool clamp) {
        const int s = next++;
        if (s < kMaxSlots) {
            const uint32_t a = clamp ? kAddressClamp : kAddressWrap;
            samplerStates_[s] = {kFilterLinear, kFilterLinear, kFilterLinear, a, a, 1};
        }
        return s;
    };
    if (bit(0, 0x80)) {
        roles_[SceneryRole::kColour1] = take(false);
        ++count;
        ++instancing;
    }
    if (bit(0, 0x02)) {
        const int s = take(false);
        ++instancing;
        if (!(special && !bit(11, 0x04))) {
            roles_[SceneryRole::kColour2] = s;
            ++count;
        }
    }
    if (bit(0, 0x08) || bit(8, 0x01)) {
        const int s = take(false);
        ++instancing;
        if (!special || bit(11, 0x08)) {
            roles_[SceneryRole::kOcclusion] = s;
            count += bit(8, 0x01) ? 1 : 2;
        }
    } else {
        instancing = -1;
    }
    if (bit(5, 0x40)) {
        const int s = take(false);
        if (!(special && !bit(11, 0x08))) {
            roles_[SceneryRole::kOcclusion] = s;
            count += 2;
            setSwitch(3, true);
        }
    }
    if (bit(0, 0x01)) {
        const int s = take(true);
        if (!(special && bit(11, 0x02))) {
            roles_[SceneryRole::kEnvironment] = s;
            ++count;
        }
    }
    if (bit(5, 0x10)) {
        roles_[SceneryRole::kNormal] = take(false);
        roles_[SceneryRole::kNormal2] = take(false);
        roles_[SceneryRole::kWeightMap] = take(false);
    } else {
        // The normal map needs 0:40 (the record's normal-mapping bit): a
        // record with every bit clear samples no texture.
        if (bit(0, 0x40) && !bit(8, 0x08)) {
            const int s = take(false);
            if (!special || lit || (bit(9, 0x10) && bit(3, 0x10) && !bit(11, 0x02))) roles_[SceneryRole::kNormal] = s;
            count += bit(11, 0x40) ? 1 : 2;
        }
        if (lit && (bit(2, 0x40) || bit(7, 0x10))) {
            roles_[SceneryRole::kNormal2] = take(false);
            ++count;
        }
    }
    const auto maskSlot = [&] {
        const int s = take(false);
        if (!bit(5, 0x04) && !(special && bit(11, 0x01))) {
            roles_[SceneryRole::kMask] = s;
            ++count;
        }
    };
    if (bit(1, 0x40)) {
        roles_[SceneryRole::kSecondMask] = take(false);
        ++count;
        setSwitch(7, true);
    } else if (bit(0, 0x10) || bit(5, 0x04)) {
        maskSlot();
    }
    if (bit(1, 0x20) || bit(8, 0x04)) maskSlot();
    if (bit(9, 0x08) && !bit(10, 0x04)) roles_[SceneryRole::kMask] = take(false);
    if (bit(0, 0x20) && !bit(10, 0x40)) {
        const int s = take(true);
        if (!(special && bit(11, 0x01))) {
            roles_[SceneryRole::kClamp] = s;
            ++count;
        }
    }
    if (!bit(1, 0x01)) {
        ++count;
        roles_[SceneryRole::kFixed] = 11;
    }
    if (bit(12, 0x40)) {
        static constexpr int kArrangement[8] = {SceneryRole::kColour2,   SceneryRole::kOcclusion, SceneryRole::kNormal,
                                                SceneryRole::kNormal2,   SceneryRole::kWeightMap, SceneryRole::kSecondMask,
                                                SceneryRole::kMask,      SceneryRole::kClamp};
        for (int k = 0; k < 8; ++k) {
            roles_[kArrangement[k]] = k + 1;
            const uint32_t a = k == 7 ? kAddressClamp : kAddressWrap;
            samplerStates_[k + 1] = {kFilterLinear, kFilterLinear, kFilterLinear, a, a, 1};
        }
        next = 9;
    }
    if (next > kMaxSlots) {
        Hw::cErrorLog::instance().error("scenery settings: a signature asks for %d sampler slots, the tables hold %d",
                                        next, kMaxSlots);
        refused_ = true;
        return false;
    }
    const int slotsTaken = next;
    slotCount_ = uint32_t(next);
    creationWord_ = skinned ? 48 : 0;
    paletteRegister_ = skinned ? 40 : 0;

    // Pixel constants.
    uint32_t vertexExtra = bit(8, 0x20) ? 1 : 0;
    setSwitch(5, bit(5, 0x80));
    int R = 1;
    const auto p = [&](int n) -> int32_t& { return paramRef(n); };
    const auto group6 = [&] {
        groups_[5] = int8_t(R);
        flagByte_ = 1;
        ++R;
    };
    switch (kind) {
    case Kind::A:
        if (bit(0, 0x20)) group6();
        if (bit(0, 0x01)) {
            p(5) = p(8) = R;
            ++R;
        }
        p(4) = R++;
        p(7) = R;
        R += 3;
        break;
    case Kind::B:
    case Kind::C:
        group6();
        p(5) = R++;
        if (bit(4, 0x20)) p(2) = R;
        ++R;
        p(1) = p(3) = R++;
        if (kind == Kind::C) {
            p(11) = R;
            R += 3;
        }
        p(4) = R;
        R += 2;
        break;
    case Kind::D:
        p(6) = R;
        R += 2;
        break;
    case Kind::General:
        if (bit(9, 0x10)) {
            if (!bit(5, 0x40)) setSwitch(14, true);
            group6();
            p(5) = R++;
            p(4) = R;
            R += bit(5, 0x40) ? 1 : 2;
            break;
        }
        if (bit(10, 0x80)) p(13) = R++;
        if (bit(6, 0x08)) ++R;
        if (bit(6, 0x01)) forcedOne_ = int8_t(R++);
        if (bit(0, 0x20)) group6();
        if (bit(0, 0x01)) {
            p(5) = R;
            if (bit(3, 0x02) || bit(2, 0x04) || bit(1, 0x80)) ++R;
        }
        if (bit(0, 0x02)) ++R;
        if (!bit(5, 0x10)) p(8) = R++;
        else R += 2;
        if (bit(2, 0x01)) p(9) = R++;
        if (bit(3, 0x80)) ++R;
        if (bit(2, 0x02)) {
            p(10) = R;
            R += 5;
        }
        if (bit(9, 0x08)) {
            setOption(26, 1);
            ++R;
        }
        if (bit(4, 0x80)) R += 2;
        if (bit(3, 0x20)) {
            p(12) = R;
            R += 2;
        }
        if (bit(4, 0x20)) p(2) = R++;
        if (bit(4, 0x10) || bit(4, 0x08) || bit(7, 0x20)) p(3) = R++;
        if (bit(6, 0x02)) ++R;
        if (bit(4, 0x04)) p(6) = R++;
        if (bit(4, 0x02)) ++R;
        if (bit(6, 0x40)) p(1) = R++;
        if (bit(10, 0x08)) ++R;
        if (bit(10, 0x10)) R += 2;
        p(4) = R++;
        if (bit(1, 0x40)) ++R;
        break;
    }
    const int M = R;
    setOption(28, uint32_t(M));
    materialFloats_ = uint32_t(4 * M);
    setSwitch(1, bit(6, 0x10));
    groups_[1] = int8_t(R - M);
    R += 6;
    if (!bit(1, 0x02)) {
        groups_[0] = int8_t(R - M);
        R += 2;
    }
    groups_[2] = int8_t(R - M);
    R += 2;
    if (!bit(2, 0x80)) groups_[3] = int8_t(R++ - M);
    if (bit(0, 0x20) || bit(0, 0x40) || lit || bit(3, 0x01)) {
        groups_[4] = int8_t(R - M);
        R += 2;
    }
    dynamicFloats_ = uint32_t(4 * (R - M));
    fixedFloats_ = 16;
    pixelRegisters_ = uint32_t(R);
    if (M > kStagingMaterial || R - M > kStagingDynamic) {
        Hw::cErrorLog::instance().error(
            "scenery settings: a signature lays out %d material and %d dynamic registers; each part holds %d", M,
            R - M, kStagingMaterial);
        refused_ = true;
        return false;
    }

    // Switches.
    setSwitch(2, !(bit(0, 0x08) || bit(8, 0x01) || bit(5, 0x40)) || bit(0, 0x04));
    setSwitch(4, bit(2, 0x80));
    setSwitch(6, bit(2, 0x08));
    if (!instanced) instancing = -2;

    // Options.
    const bool option4First = !bit(5, 0x02) && (bit(1, 0x08) || bit(1, 0x04) || bit(4, 0x20));
    setOption(4, option4First || bit(10, 0x10) ? 1 : 0);
    setOption(8, bit(2, 0x20));
    uint32_t o10 = 1;
    if (bit(1, 0x08) || bit(4, 0x20) || bit(8, 0x20)) o10 = 0;
    if (option4First) o10 = 0;
    if (bit(3, 0x20)) o10 = 1;
    if (bit(8, 0x80)) o10 = 0;
    if (bit(2, 0x04)) o10 = 0;
    if (bit(10, 0x10)) o10 = 0;
    setOption(10, o10);
    setOption(11, bit(1, 0x10) || bit(9, 0x02));
    setOption(12, bit(2, 0x04));
    setOption(13, bit(3, 0x08));
    setOption(14, bit(4, 0x01) || bit(9, 0x08));
    setOption(15, bit(11, 0x40));
    setOption(16, bit(3, 0x80));
    setOption(17, bit(4, 0x04) || bit(4, 0x02));
    setOption(18, bit(6, 0x04) || bit(10, 0x10));
    setOption(19, (bit(11, 0x20) || bit(4, 0x40)) && !(bit(8, 0x08) && !bit(11, 0x20)));
    setOption(20, bit(5, 0x10));
    setOption(21, bit(5, 0x02));
    setOption(23, bit(8, 0x20));
    setOption(24, bit(3, 0x20) || bit(8, 0x80));
    setOption(25, bit(10, 0x10));
    if (bit(11, 0x20) || bit(4, 0x40)) ++count;
    if (!bit(9, 0x20) && !bit(8, 0x01)) ++count;
    setOption(27, count);
    setSwitch(11, bit(8, 0x01));
    setSwitch(12, bit(0, 0x40) || bit(0, 0x20));
    setSwitch(13, bit(9, 0x20));
    setSwitch(15, bit(3, 0x10) && lit && (option(4) || option(11)));
    setSwitch(16, bit(3, 0x10) && lit);
    setSwitch(17, bit(9, 0x04) && bit(0, 0x20));
    setSwitch(18, bit(10, 0x40));

    // Vertex format.
    const bool normal = (lit || bit(0, 0x40) || bit(0, 0x20) || bit(0, 0x01) || bit(7, 0x20) || bit(10, 0x10)) &&
                        !bit(12, 0x80);
    bool colour, tangent, second;
    if (!special) {
        colour = bit(0, 0x80) || bit(3, 0x20) || bit(0, 0x02) || bit(2, 0x40) || bit(7, 0x10) || bit(2, 0x20) ||
                 bit(3, 0x08) || bit(4, 0x40);
        if ((bit(8, 0x08) && !bit(11, 0x20)) || bit(10, 0x40)) colour = false;
        tangent = lit || bit(3, 0x20);
        second = bit(0, 0x08) || bit(8, 0x01) || bit(5, 0x10) || bit(10, 0x40);
    } else {
        colour = bit(11, 0x20);
        tangent = bit(11, 0x10) && !bit(10, 0x02) && !bit(11, 0x40);
        second = bit(5, 0x40) ? bit(7, 0x02) : (bit(11, 0x08) || bit(0, 0x08) || bit(8, 0x01));
    }
    const bool first = slotsTaken > 1 || (slotsTaken == 1 && !bit(0, 0x01));
    struct Row {
        uint32_t start, instanced, skinned;
        bool firstCounts, firstSkinned, secondCounts;
    };
    Row row;
    if (normal && colour && tangent) row = {26, 29, 7, true, false, true};
    else if (normal && colour) row = {15, 18, 7, true, true, true};
    else if (normal && !tangent) row = {0, 3, 6, true, true, true};
    else if (normal) row = {9, 11, 4, false, false, true};
    else if (colour) row = {42, 43, 3, false, false, true};
    else row = {35, 37, 5, true, true, false};
    uint32_t format = instanced ? row.instanced : row.start;
    if (skinned) format += row.skinned;
    if (first && row.firstCounts && (!skinned || row.firstSkinned)) ++format;
    if (second && row.secondCounts) ++format;
    setOption(29, format);

    // Fixed-layout kinds.
    if (bit(5, 0x08)) {
        slotCount_ = bit(5, 0x40) ? 5 : 7;
        pixelRegisters_ = 20;
    }
    if (bit(3, 0x04)) {
        slotCount_ = 5;
        pixelRegisters_ = 19;
        setSwitch(8, true);
    }
    if (bit(1, 0x20)) {
        slotCount_ = 6;
        pixelRegisters_ = 22;
        setSwitch(9, true);
    }
    if (bit(8, 0x08)) {
        slotCount_ = 1;
        pixelRegisters_ = 13;
        setSwitch(10, true);
    }
    // Slots the kind adds beyond the allocation sample filtered and wrapped.
    for (uint32_t k = 0; k < slotCount_; ++k)
        if (samplerStates_[k].minFilter == kListEnd)
            samplerStates_[k] = {kFilterLinear, kFilterLinear, kFilterLinear, kAddressWrap, kAddressWrap, 1};
    setOption(7, uint32_t(instancing));

    // G-buffer shader.
    Signature g = sig;
    if (special) {
        if (g.bit(11, 0x02)) g.clear(0, 0x01);
        if (g.bit(11, 0x01)) g.clear(0, 0x20);
        if (!g.bit(11, 0x08)) {
            g.clear(0, 0x08);
            g.clear(8, 0x01);
            g.clear(5, 0x40);
        }
        if (!g.bit(11, 0x04)) g.clear(0, 0x02);
    }
    const int base = g.bit(11, 0x40) ? 2 : lit ? 0 : 1;
    const bool env = g.bit(0, 0x01), mask = g.bit(0, 0x10), layered = g.bit(0, 0x08) || g.bit(8, 0x01);
    int index;
    if (option(21) == 0) {
        const int tex = env && mask ? 51 : env ? 3 : mask ? 48 : 0;
        const int layer = g.bit(5, 0x40) || (g.bit(0, 0x20) && layered) ? 0 : g.bit(0, 0x20) ? 6 : layered ? 12 : 18;
        index = 2 * (base + tex + layer + (g.bit(0, 0x02) ? 24 : 0));
    } else {
        const int tex = env && mask ? 27 : env ? 3 : mask ? 24 : 0;
        index = GBufferVariants::kAccFirst +
                2 * (base + tex + (special && !layered ? 6 : 0) + (g.bit(0, 0x02) ? 12 : 0));
    }
    if (skinned) ++index;
    if (instanced) ++index;
    if (index >= GBufferVariants::kCount) {
        Hw::cErrorLog::instance().error("scenery settings: a signature selects G-buffer entry %d of %d", index,
                                        GBufferVariants::kCount);
        refused_ = true;
        return false;
    }
    gbufferIndex_ = index;
    cModelShaderGBuffer* shader = &GBufferVariants::shaders[index];
    cShaderSetting* passSetting = &GBufferVariants::pass(index);
    const auto override = [&](cModelShaderGBuffer* s) {
        shader = s;
        passSetting = nullptr;
        for (cGBufferPassSetting& ps : PassSettings::gbuffer)
            if (ps.shader() == s) passSetting = &ps;
        if (!passSetting && s == &g_ModelShaderGBufferBlend) passSetting = &PassSettings::gbufferObj;
        if (!passSetting) passSetting = &GBufferVariants::pass(index);
    };
    if (g.bit(2, 0x04))
        override(g.bit(0, 0x01) ? static_cast<cModelShaderGBuffer*>(&g_ModelShaderGBufferDv) : &g_ModelShaderGBufferDv2);
    if (g.bit(5, 0x01)) override(&g_ModelShaderGBufferNormal2Cube[skinned ? 0 : 1]);
    if (g.bit(2, 0x20)) override(&g_ModelShaderGBufferBlend);
    if (g.bit(2, 0x02) && g.bit(2, 0x01)) override(&g_ModelShaderGBufferSkin);
    if (g.bit(9, 0x08)) override(&g_ModelShaderGBufferSkin2);
    if (g.bit(5, 0x10))
        override(g.bit(9, 0x08) ? static_cast<cModelShaderGBuffer*>(&g_ModelShaderGBufferFai) : &g_ModelShaderGBufferFa);
    if (g.bit(12, 0x40)) override(&g_ModelShaderGBufferFaa);
    if (g.bit(6, 0x80)) override(&g_ModelShaderGBufferCnsMask[skinned ? 0 : instanced ? 2 : 1]);
    setGBufferPass(shader, passSetting);

    // Register tables.
    for (uint32_t k = 0; k < slotCount_; ++k) listC_[k] = k;
    listC_[slotCount_] = kListEnd;
    samplerStates_[slotCount_].minFilter = kListEnd;
    blockRegisters_[0] = 188;
    blockRegisters_[1] = 40;
    blockRegisters_[2] = 188;
    blockRegisters_[3] = 40 + pixelRegisters_;
    blockSizes_[0] = vertexExtra;
    blockSizes_[1] = pixelRegisters_;
    blockSizes_[2] = 0;
    blockSizes_[3] = 8;
    return true;
}

// ---- Shader variants ----

bool cShaderSettingScenery::createShaders(const Hw::cShader* vertex, const Hw::cShader* pixel,
                                          const Hw::cShader* eventPixel, const Hw::cShader* rainPixel)
{
    if (refused_ || (!vertex && !pixel)) return false;
    anisotropy_ = -1;
    cModelShader::Tables tables;
    tables.listA = listA_;
    tables.listB = listB_;
    tables.listC = listC_;
    tables.blockRegisters = blockRegisters_;
    tables.blockSizes = blockSizes_;
    tables.samplers = samplerStates_;
    tables.word = creationWord_;
    tables.paletteRegister = paletteRegister_;
    // Rain is counted only beside an event variant: a rain variant alone
    // would leave the event slot empty.
    const bool event = eventPixel && modelShader(kVariantEvent).createShared(vertex, eventPixel, tables);
    const bool rain = event && rainPixel && modelShader(kVariantRain).createShared(vertex, rainPixel, tables);
    variantCount_ = event ? (rain ? 2 : 1) : 0;
    if (!modelShader(kVariantNormal).createShared(vertex, pixel, tables)) return false;
    static constexpr int kPlainRoles[] = {SceneryRole::kColour1,     SceneryRole::kColour2, SceneryRole::kOcclusion,
                                          SceneryRole::kMask,        SceneryRole::kEnvironment,
                                          SceneryRole::kUnassigned,  SceneryRole::kSecondMask};
    for (uint32_t v = 0; v <= variantCount_; ++v)
        for (int r : kPlainRoles)
            if (roles_[r] >= 0 && roles_[r] < cModelShader::kSamplers)
                modelShader(int(v)).samplerHandle(roles_[r]).state &= ~kSrgbBit;
    return true;
}

// ---- Anisotropy ----

namespace {

void setAnisotropy(Hw::SamplerHandle& h, uint32_t level)
{
    h.state = withField(h.state, kAnisotropyShift, level, kAnisotropyMask);
    if (level != 1) {
        h.state = withField(h.state, kMinShift, kFilterAnisotropic);
        h.state = withField(h.state, kMagShift, kFilterAnisotropic);
    }
}

void setAnisotropyZero(Hw::SamplerHandle& h)
{
    h.state = withField(h.state, kAnisotropyShift, 0, kAnisotropyMask);
    h.state = withField(h.state, kMinShift, kFilterAnisotropic);
    h.state = withField(h.state, kMagShift, kFilterAnisotropic);
}

int32_t gAnisotropyLevel = -1;

}  // namespace

void cShaderSettingScenery::applyAnisotropy(int32_t level)
{
    if (level == anisotropy_) return;  // nothing changes a second time
    anisotropy_ = level;
    const uint32_t L = uint32_t(level);
    cModelShaderGBuffer* g = gbufferShader();
    if (g) {
        const int colourRoles[4][2] = {{SceneryRole::kColour1, 0},
                                       {SceneryRole::kColour2, 1},
                                       {SceneryRole::kNormal, 2},
                                       {SceneryRole::kNormal2, 3}};
        for (const auto& rs : colourRoles)
            if (roles_[rs[0]] >= 0) setAnisotropy(g->samplerSlot(rs[1]), L);
        if (option(15)) setAnisotropy(g->samplerSlot(2), L);
    }
    const int variants = variantCount_ >= 1 ? 2 : 1;
    for (int v = 0; v < variants; ++v)
        for (uint32_t k = 0; k < slotCount_ && k < uint32_t(cModelShader::kSamplers); ++k)
            setAnisotropy(modelShader(v).samplerHandle(int(k)), L);
    const int zeroRoles[4][2] = {{SceneryRole::kMask, 4},
                                 {SceneryRole::kOcclusion, 5},
                                 {SceneryRole::kWeightMap, 9},
                                 {SceneryRole::kEnvironment, 6}};
    for (const auto& rs : zeroRoles) {
        const int32_t slot = roles_[rs[0]];
        if (slot < 0) continue;
        if (g) {
            setAnisotropyZero(g->samplerSlot(rs[1]));
            if (rs[0] == SceneryRole::kWeightMap && roles_[SceneryRole::kMask] >= 0)
                setAnisotropyZero(g->samplerSlot(10));
        }
        if (slot < cModelShader::kSamplers)
            for (int v = 0; v < variants; ++v) setAnisotropyZero(modelShader(v).samplerHandle(slot));
    }
    if (g && option(16)) setAnisotropyZero(g->samplerSlot(8));
}

void setShaderAnisotropyLevel(int32_t level)
{
    if (level == gAnisotropyLevel) return;
    gAnisotropyLevel = level;
    const ShaderListEntry* list = shaderList();
    for (uint32_t k = kShaderListBuiltins; k < shaderListCount() && list[k].setting; ++k)
        if (auto* s = dynamic_cast<cShaderSettingScenery*>(list[k].setting)) s->applyAnisotropy(level);
    for (cModelShaderZMapNki& z : g_ModelShaderZMapNki) z.cutout().applyAnisotropy(level);
}

int32_t shaderAnisotropyLevel() { return gAnisotropyLevel; }
void forgetShaderAnisotropyLevel() { gAnisotropyLevel = -1; }

// ---- The manager's creation step ----

uint32_t cShaderSettingManager::createScenerySettings(const void* image, size_t size, Hw::cHeap* heap)
{
    const uint32_t list = shaderListCount();
    const uint32_t entries = list > kShaderListBuiltins ? list - kShaderListBuiltins : 0;
    const size_t records = image ? size / cShaderSettingScenery::kRecordSize : 0;
    if (records < entries)
        Hw::cErrorLog::instance().error(
            "scenery settings: shader-list entries %zu-%u have no signature record and take their fallback settings",
            records + kShaderListBuiltins, entries + kShaderListBuiltins - 1);
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    uint32_t created = 0;
    for (uint32_t k = 0; k < entries; ++k) {
        void* block = heap ? heap->allocate(sizeof(cShaderSettingScenery), alignof(cShaderSettingScenery))
                           : Hw::systemAllocate(sizeof(cShaderSettingScenery), alignof(cShaderSettingScenery));
        if (!block) {
            Hw::cErrorLog::instance().error("scenery settings: no memory for the setting of entry %u (\"%s\")",
                                            k + kShaderListBuiltins, shaderList()[k + kShaderListBuiltins].shader_name);
            break;
        }
        auto* setting = new (block) cShaderSettingScenery();
        if (k < records) setting->configure(bytes + size_t(k) * cShaderSettingScenery::kRecordSize);
        else setting->refuse();
        if (!addSetting(setting)) {
            delete setting;
            break;
        }
        ++created;
    }
    return created;
}
