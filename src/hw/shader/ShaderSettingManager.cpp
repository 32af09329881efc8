// The setting manager of the scenery settings and the special-shader name
// tables through which effects pick a Vfx or Wtr variant.
#include "hw/shader/ShaderSettingRegistry.h"
#include "system/file/ErrorLog.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace SpecialShaderNames {
namespace {

constexpr int kVfxP = cShaderSettingManager::kVfxPrefixes, kVfxV = cShaderSettingManager::kVfxVariants;
constexpr int kWtrP = cShaderSettingManager::kWtrPrefixes, kWtrV = cShaderSettingManager::kWtrVariants;
constexpr const char* kVfxPrefix[kVfxP] = {"Vfx00_", "Vfx10_", "Vfx20_", "Vfx30_"};
constexpr const char* kWtrPrefix[kWtrP] = {"Wtr00_", "Wtr10_", "Wtr20_", "Wtr30_", "Wtr40_",
                                           "Wtr01_", "Wtr11_", "Wtr21_", "Wtr31_", "Wtr41_"};
using Name = std::array<char, 12>;  // six prefix letters, five variant letters, zero

struct Tables {
    Name vfx[kVfxV * kVfxP];
    Name wtr[kWtrV * kWtrP];
    const char* all[kCount];
};

void compose(Name& out, const char* prefix, const char variant[5])
{
    std::memcpy(out.data(), prefix, 6);
    std::memcpy(out.data() + 6, variant, 5);
    out[11] = '\0';
}

Tables build()
{
    Tables t{};
    // Vfx: first letter X then S, fifth X A L W, fourth X S M A, third
    // C A X F innermost; second always B.
    int v = 0;
    for (char a : {'X', 'S'})
        for (char e : {'X', 'A', 'L', 'W'})
            for (char d : {'X', 'S', 'M', 'A'})
                for (char c : {'C', 'A', 'X', 'F'}) {
                    const char variant[5] = {a, 'B', c, d, e};
                    for (int p = 0; p < kVfxP; ++p) compose(t.vfx[v * kVfxP + p], kVfxPrefix[p], variant);
                    ++v;
                }
    // Wtr: X with fifth X A L W S Z, fourth X S B A; then D with fourth X S.
    v = 0;
    for (char e : {'X', 'A', 'L', 'W', 'S', 'Z'})
        for (char d : {'X', 'S', 'B', 'A'})
            for (char c : {'C', 'A', 'X', 'F'}) {
                const char variant[5] = {'X', 'B', c, d, e};
                for (int p = 0; p < kWtrP; ++p) compose(t.wtr[v * kWtrP + p], kWtrPrefix[p], variant);
                ++v;
            }
    for (char e : {'X', 'A', 'L', 'W', 'S', 'Z'})
        for (char d : {'X', 'S'})
            for (char c : {'C', 'A', 'X', 'F'}) {
                const char variant[5] = {'D', 'B', c, d, e};
                for (int p = 0; p < kWtrP; ++p) compose(t.wtr[v * kWtrP + p], kWtrPrefix[p], variant);
                ++v;
            }
    int i = 0;
    for (const char* p : kVfxPrefix) t.all[i++] = p;
    for (const Name& n : t.vfx) t.all[i++] = n.data();
    for (const char* p : kWtrPrefix) t.all[i++] = p;
    for (const Name& n : t.wtr) t.all[i++] = n.data();
    return t;
}

const Tables& tables()
{
    static const Tables t = build();
    return t;
}

}  // namespace

const char* vfxPrefix(int p) { return p >= 0 && p < kVfxP ? kVfxPrefix[p] : nullptr; }
const char* wtrPrefix(int p) { return p >= 0 && p < kWtrP ? kWtrPrefix[p] : nullptr; }
const char* vfxName(int prefix, int variant)
{
    if (prefix < 0 || prefix >= kVfxP || variant < 0 || variant >= kVfxV) return nullptr;
    return tables().vfx[variant * kVfxP + prefix].data();
}
const char* wtrName(int prefix, int variant)
{
    if (prefix < 0 || prefix >= kWtrP || variant < 0 || variant >= kWtrV) return nullptr;
    return tables().wtr[variant * kWtrP + prefix].data();
}
const char* name(int i) { return i >= 0 && i < kCount ? tables().all[i] : nullptr; }

}  // namespace SpecialShaderNames

cShaderSettingManager g_ShaderSettingManager;

cShaderSettingManager::cShaderSettingManager()
{
    lock_.initialize();
    for (auto& row : vfx_)
        for (int32_t& k : row) k = kNoSetting;
    for (auto& row : wtr_)
        for (int32_t& k : row) k = kNoSetting;
}

cShaderSettingManager::~cShaderSettingManager() = default;

bool cShaderSettingManager::addSetting(cShaderSettingModelBase* setting)
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    if (!setting) return false;
    if (count_ >= kCapacity) {
        Hw::cErrorLog::instance().error("shader settings: the manager holds %u settings already; \"%s\" is refused",
                                        kCapacity, setting->shaderName());
        return false;
    }
    settings_[count_++] = setting;
    return true;
}

cShaderSettingModelBase* cShaderSettingManager::getSetting(uint32_t k) const
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    return k < count_ ? settings_[k] : nullptr;
}

void cShaderSettingManager::buildSpecialIndexTables()
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    for (auto& row : vfx_)
        for (int32_t& k : row) k = kNoSetting;
    for (auto& row : wtr_)
        for (int32_t& k : row) k = kNoSetting;
    // One pass per family; a name counts for the first prefix it holds.
    auto pass = [this](int prefixes, int variants, const char* (*prefixOf)(int),
                       const char* (*nameOf)(int, int), int32_t* table) {
        for (uint32_t k = 0; k < count_; ++k) {
            const char* name = settings_[k]->shaderName();
            for (int p = 0; p < prefixes; ++p) {
                if (!std::strstr(name, prefixOf(p))) continue;
                for (int j = 0; j < variants; ++j)
                    if (strcasecmp(nameOf(p, j), name) == 0) {
                        table[p * variants + j] = int32_t(k);
                        break;
                    }
                break;
            }
        }
    };
    pass(kVfxPrefixes, kVfxVariants, SpecialShaderNames::vfxPrefix, SpecialShaderNames::vfxName, &vfx_[0][0]);
    pass(kWtrPrefixes, kWtrVariants, SpecialShaderNames::wtrPrefix, SpecialShaderNames::wtrName, &wtr_[0][0]);
}

void cShaderSettingManager::destroyAll()
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    for (uint32_t k = 0; k < count_; ++k) delete settings_[k];
    count_ = 0;
}

void cShaderSettingManager::clear()
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    count_ = 0;
    for (auto& row : vfx_)
        for (int32_t& k : row) k = kNoSetting;
    for (auto& row : wtr_)
        for (int32_t& k : row) k = kNoSetting;
}

void cShaderSettingManager::vfxSlot(const uint32_t* w, int* prefix, int* variant)
{
    int j = 0;
    if (w[6]) j += 1;
    if (!w[5]) j += 2;
    if (w[4]) j += 4;
    if (w[0]) j += 8;
    if (w[7]) j += 16;
    if (w[2]) j += 32;
    if (!w[1]) j += 64;
    float f;
    std::memcpy(&f, &w[11], sizeof f);
    int p;
    if (w[10]) p = w[9] ? 3 : 1;
    else p = f != 0.0f ? 2 : 0;
    *prefix = p;
    *variant = j;
}

void cShaderSettingManager::wtrSlot(const uint32_t* w, int* prefix, int* variant)
{
    int j = 0;
    if (w[7]) j += 1;
    if (!w[6]) j += 2;
    if (w[5]) j += 4;
    if (w[2]) {
        if (w[8]) j += 8;
        if (w[3]) j += 16;
        if (w[16] && w[3]) j += 16;
        j += 96;
    } else {
        if (w[0]) j += 8;
        if (w[8]) j += 16;
        if (w[3]) j += 32;
        if (w[16] && w[3]) j += 16;
    }
    int p = 0;
    if (w[12]) {
        p = w[11] ? 2 : 1;
        if (w[10]) p += 2;
    }
    if (w[13]) p += 5;
    *prefix = p;
    *variant = j;
}

cShaderSettingModelBase* cShaderSettingManager::pick(int32_t k, bool flag) const
{
    if (k == kNoSetting) return nullptr;
    return getSetting(uint32_t(flag ? k : k - 1));  // k - 1 of 0 wraps past the count: null
}

cShaderSettingModelBase* cShaderSettingManager::findVfxSetting(const uint32_t* record, bool flag) const
{
    if (!record) return nullptr;
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    int p, j;
    vfxSlot(record, &p, &j);
    return pick(vfx_[p][j], flag);
}

cShaderSettingModelBase* cShaderSettingManager::findWtrSetting(const uint32_t* record, bool flag) const
{
    if (!record) return nullptr;
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    int p, j;
    wtrSlot(record, &p, &j);
    // Variants past the table (the D block with B or A fourth letters) reach
    // no setting.
    if (j >= kWtrVariants || p >= kWtrPrefixes) return nullptr;
    return pick(wtr_[p][j], flag);
}
