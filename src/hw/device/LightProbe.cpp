#include "hw/device/LightProbe.h"

#include "hw/device/Shader.h"
#include "system/file/ErrorLog.h"
#include "system/file/FilePackage.h"
#include "system/objread/ObjReadSystem.h"
#include "system/room/RoomManager.h"

#include <cstring>

namespace Hw {

cLightProbeTable g_LightProbeTable;

namespace {

uint32_t readWord(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

bool cLightProbeTable::addProbes(int32_t owner, const void* image, size_t size, const float* offset)
{
    if (!image || size < kHeaderSize) {
        cErrorLog::instance().error("light probes: a \"gil\" file of %zu bytes has no header", image ? size : 0);
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    const uint32_t version = readWord(bytes + 4);
    const uint32_t count = readWord(bytes + 12);
    const uint32_t words = version >= 2 ? kRecordWordsLong : kRecordWordsShort;
    const size_t recordSize = size_t(words) * 4;
    const size_t fits = (size - kHeaderSize) / recordSize;
    uint32_t n = count;
    if (n > fits) {
        cErrorLog::instance().error("light probes: the \"gil\" file names %u records, its %zu bytes hold %zu", count,
                                    size, fits);
        n = uint32_t(fits);
    }
    ++groups_;
    uint32_t stored = 0;
    for (uint32_t slot = 0; slot < kSlots && stored < n; ++slot) {
        if (status_[slot].flags & LightProbeStatus::kInUse) continue;
        const uint8_t* src = bytes + kHeaderSize + size_t(stored) * recordSize;
        LightProbeRecord& r = records_[slot];
        r.word = readWord(src);
        std::memcpy(r.position, src + 4, sizeof r.position);
        std::memcpy(r.coefficients, src + 16, sizeof r.coefficients);
        uint32_t flags = LightProbeStatus::kInUse;
        if (version >= 2) {
            std::memcpy(r.extra, src + 124, sizeof r.extra);
            flags |= LightProbeStatus::kHasExtra;
        } else {
            r.extra[0] = r.extra[1] = 0.0f;
        }
        if (offset)
            for (int i = 0; i < 3; ++i) r.position[i] += offset[i];
        status_[slot] = {flags, owner};
        ++stored;
    }
    if (stored < n)
        cErrorLog::instance().error("light probes: the table is full; %u of %u probes of owner %d are dropped",
                                    n - stored, n, owner);
    return true;
}

void cLightProbeTable::removeProbes(int32_t owner)
{
    bool freed = false;
    for (LightProbeStatus& s : status_)
        if ((s.flags & LightProbeStatus::kInUse) && s.owner == owner) {
            s = LightProbeStatus{};
            freed = true;
        }
    if (freed && groups_) --groups_;
}

void cLightProbeTable::clear()
{
    for (LightProbeStatus& s : status_) s = LightProbeStatus{};
    groups_ = 0;
}

uint32_t cLightProbeTable::usedSlots() const
{
    uint32_t n = 0;
    for (const LightProbeStatus& s : status_) n += (s.flags & LightProbeStatus::kInUse) ? 1 : 0;
    return n;
}

void installLightGridHooks()
{
    RoomManager::LightGridHooks hooks;
    hooks.addRoom = [](uint32_t room, const void* data, uint32_t size) {
        g_LightProbeTable.addProbes(int32_t(room), data, size);
    };
    hooks.removeRoom = [](uint32_t room) { g_LightProbeTable.removeProbes(int32_t(room)); };
    RoomManager::setLightGridHooks(hooks);
    // Objects: when a loaded object's data is handed out, and again when it
    // is withdrawn (so reloading an object does not fill the table).
    ObjReadSystem& objects = ObjReadSystem::instance();
    ObjReadSystem::Services services = objects.services();
    services.registerObjLightProbes = [](const Hw::cFilePackage& package, uint32_t objId) {
        ObjectDataSetup::takeLightProbes(objId, package);
    };
    services.unregisterObjLightProbes = [](uint32_t objId) { g_LightProbeTable.removeProbes(int32_t(objId)); };
    objects.setServices(services);
}

void removeLightGridHooks()
{
    RoomManager::setLightGridHooks({});
    ObjReadSystem& objects = ObjReadSystem::instance();
    ObjReadSystem::Services services = objects.services();
    services.registerObjLightProbes = nullptr;
    services.unregisterObjLightProbes = nullptr;
    objects.setServices(services);
}

void irradianceMatrix(const float L[9], float m[16])
{
    constexpr float c1 = 0.429043f, c2 = 0.511664f, c3 = 0.743125f, c4 = 0.886227f, c5 = 0.247708f;
    const float L00 = L[0], L1m1 = L[1], L10 = L[2], L11 = L[3], L2m2 = L[4], L2m1 = L[5], L20 = L[6], L21 = L[7],
                L22 = L[8];
    const float rows[16] = {c1 * L22,  c1 * L2m2, c1 * L21,  c2 * L11,  //
                            c1 * L2m2, -c1 * L22, c1 * L2m1, c2 * L1m1,  //
                            c1 * L21,  c1 * L2m1, c3 * L20,  c2 * L10,   //
                            c2 * L11,  c2 * L1m1, c2 * L10,  c4 * L00 - c5 * L20};
    std::memcpy(m, rows, sizeof rows);
}

void setModelIrradiance(const float* coefficients)
{
    float block[16];
    for (int channel = 0; channel < 3; ++channel) {
        if (coefficients && g_LightProbeTable.groupCount() != 0) {
            float m[16];
            irradianceMatrix(coefficients + channel * 9, m);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) block[c * 4 + r] = m[r * 4 + c];
        } else {
            std::memset(block, 0, sizeof block);
        }
        const ShaderConstantHandle h{0, kIrradianceRegisters[channel], 1};
        setShaderConstantF(&h, block, 16);
    }
}

uint16_t floatToHalf(uint32_t bits)
{
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int32_t exponent = int32_t((bits >> 23) & 0xFF);
    const uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF) {
        if (mantissa == 0) return uint16_t(sign | 0x7C00u);
        uint32_t kept = mantissa >> 13;
        if (kept == 0) kept = 1;
        return uint16_t(sign | 0x7C00u | kept);
    }
    const int32_t rebased = exponent - 112;
    if (rebased <= 0) {
        if (rebased < -10) return 0;
        const uint32_t full = mantissa | 0x800000u;
        return uint16_t(sign | (full >> (14 - rebased)));
    }
    if (rebased >= 31) return uint16_t(sign | 0x7C00u);
    return uint16_t(sign | uint32_t(rebased) << 10 | mantissa >> 13);
}

uint16_t floatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return floatToHalf(bits);
}

}  // namespace Hw

bool ObjectDataSetup::takeLightProbes(uint32_t objectId, const Hw::cFilePackage& package)
{
    const uint32_t index = package.findNthFileIndexByExtension("gil", 0);
    if (index == Hw::cFilePackage::kNoFile) return false;
    return Hw::g_LightProbeTable.addProbes(int32_t(objectId), package.getFileData(index), package.getFileSize(index));
}
