// The skinning palette: bone matrices from the part matrices, double-buffered
// per bone map, and the bone textures drawing reads them from.
#include <cstring>
#include <new>

#include "hw/device/TargetTexture.h"
#include "model/ModelData.h"
#include "model/Obj.h"
#include "system/file/DebugPrint.h"
#include "system/flags/RenderSwitches.h"
#include "system/math/Matrix.h"

bool cModelPalette::create(uint32_t bones, uint32_t maps, int32_t drawPart)
{
    clear();
    if (bones > 0xFFFF || maps > 0xFFFF) return false;
    if (bones != 0) {
        boneMatrices = new (std::nothrow) float[bones][12]();
        if (boneMatrices == nullptr) return false;
    }
    if (maps != 0) {
        boneMaps = new (std::nothrow) cBoneMapEntry[maps];
        if (boneMaps == nullptr) {
            clear();
            return false;
        }
    }
    boneCount = uint16_t(bones);
    boneMapCount = uint16_t(maps);
    drawMatrixPart = int16_t(drawPart);
    return true;
}

bool cModelPalette::setupBoneMap(uint32_t index, const uint8_t* bones, uint32_t count)
{
    if (index >= boneMapCount) return false;
    if (count > kMaxBoneMapLength) {
        Hw::debugPrint("bone map %u has %u bones, more than the %u a palette holds\n", index, count, kMaxBoneMapLength);
        return false;
    }
    cBoneMapEntry& e = boneMaps[index];
    delete[] e.matrices[0];
    delete[] e.matrices[1];
    e.matrices[0] = e.matrices[1] = nullptr;
    e.bones = bones;
    e.count = 0;
    if (count != 0) {
        e.matrices[0] = new (std::nothrow) float[count][12]();
        e.matrices[1] = new (std::nothrow) float[count][12]();
        if (e.matrices[0] == nullptr || e.matrices[1] == nullptr) {
            delete[] e.matrices[0];
            delete[] e.matrices[1];
            e.matrices[0] = e.matrices[1] = nullptr;
            return false;
        }
    }
    e.count = uint8_t(count);
    return true;
}

void cModelPalette::clear()
{
    for (uint32_t i = 0; i < boneMapCount; ++i) {
        cBoneMapEntry& e = boneMaps[i];
        delete[] e.matrices[0];
        delete[] e.matrices[1];
        delete e.textures[0];
        delete e.textures[1];
    }
    delete[] boneMaps;
    delete[] boneMatrices;
    boneMaps = nullptr;
    boneMatrices = nullptr;
    boneMapCount = 0;
    boneCount = 0;
    drawMatrixPart = -1;
    currentSlot = 1;
    filledSlots = 0;
    texturesCreated = false;
}

void cModelPalette::writeTexture(cBoneMapEntry& e, uint32_t slot)
{
    Hw::cLockableTexture* t = e.textures[slot];
    if (t == nullptr || e.matrices[slot] == nullptr) return;
    void* bits = nullptr;
    uint32_t pitch = 0;
    t->lockDiscard(&bits, &pitch);
    if (bits == nullptr) return;
    auto* base = static_cast<uint8_t*>(bits);
    for (uint32_t k = 0; k < e.count && k < kBoneTextureWidth; ++k) {
        const float* b = e.matrices[slot][k];
        // Rows of the bone matrix are the columns of the part matrix.
        const float texels[4][4] = {{b[0], b[4], b[8], 0.0f},
                                    {b[1], b[5], b[9], 0.0f},
                                    {b[2], b[6], b[10], 0.0f},
                                    {b[3], b[7], b[11], 0.0f}};
        for (uint32_t row = 0; row < kBoneTextureHeight; ++row)
            std::memcpy(base + size_t(row) * pitch + size_t(k) * 16, texels[row], 16);
    }
    t->unlock();
}

void cModelPalette::build(cModelBase& model)
{
    texturesCreated = false;
    const bool textures = testRenderSwitch(kSwitchBoneTextures);
    for (uint32_t i = 0; i < boneMapCount; ++i) {
        cBoneMapEntry& e = boneMaps[i];
        for (uint32_t s = 0; s < 2; ++s) {
            if (textures && e.textures[s] == nullptr) {
                auto* t = new (std::nothrow) Hw::cLockableTexture;
                if (t != nullptr && t->create(kBoneTextureWidth, kBoneTextureHeight, kBoneTextureMode)) {
                    e.textures[s] = t;
                    texturesCreated = true;
                } else {
                    delete t;
                }
            } else if (!textures && e.textures[s] != nullptr) {
                delete e.textures[s];
                e.textures[s] = nullptr;
            }
        }
    }

    currentSlot = uint8_t((currentSlot - 1) & 1);
    if (filledSlots < 2) ++filledSlots;

    const cParts* records = model.parts();
    const uint32_t partCount = model.partsCount();
    const cModelData* data = model.modelData;
    if (boneCount != 0 && boneMatrices != nullptr) {
        const uint32_t n = boneCount < partCount ? boneCount : partCount;
        for (uint32_t i = 0; i < n; ++i) {
            const Hw::cMatrix& m = records[i].worldMatrix;
            float bx = 0, by = 0, bz = 0;
            if (data != nullptr && data->inverseBind != nullptr && i < data->boneCount) {
                bx = data->inverseBind[i][0];
                by = data->inverseBind[i][1];
                bz = data->inverseBind[i][2];
            }
            const float tx = m.m[3][0] + bx * m.m[0][0] + by * m.m[1][0] + bz * m.m[2][0];
            const float ty = m.m[3][1] + bx * m.m[0][1] + by * m.m[1][1] + bz * m.m[2][1];
            const float tz = m.m[3][2] + bx * m.m[0][2] + by * m.m[1][2] + bz * m.m[2][2];
            float* b = boneMatrices[i];
            b[0] = m.m[0][0], b[1] = m.m[1][0], b[2] = m.m[2][0], b[3] = tx;
            b[4] = m.m[0][1], b[5] = m.m[1][1], b[6] = m.m[2][1], b[7] = ty;
            b[8] = m.m[0][2], b[9] = m.m[1][2], b[10] = m.m[2][2], b[11] = tz;
        }
        for (uint32_t i = 0; i < boneMapCount; ++i) {
            cBoneMapEntry& e = boneMaps[i];
            if (e.matrices[currentSlot] == nullptr) continue;
            for (uint32_t k = 0; k < e.count; ++k) {
                const uint32_t bone = e.bones ? e.bones[k] : 0;
                if (bone < boneCount) std::memcpy(e.matrices[currentSlot][k], boneMatrices[bone], sizeof(float) * 12);
                else std::memset(e.matrices[currentSlot][k], 0, sizeof(float) * 12);
            }
        }
    }
    if (textures)
        for (uint32_t i = 0; i < boneMapCount; ++i) writeTexture(boneMaps[i], currentSlot);

    const bool partMatrix = drawMatrixPart >= 0 && uint32_t(drawMatrixPart) < partCount;
    MatrixTranspose(&worldSlots[currentSlot], partMatrix ? records[drawMatrixPart].worldMatrix : model.worldMatrix);
}

void cModelPalette::refreshPreviousTextures()
{
    if (filledSlots < 2) return;
    for (uint32_t i = 0; i < boneMapCount; ++i) writeTexture(boneMaps[i], currentSlot ^ 1u);
}

bool cModelPalette::getBoneMapForDrawing(uint32_t index, DrawBoneMap* out) const
{
    if (boneMapCount == 0) {
        *out = DrawBoneMap{nullptr, nullptr, nullptr, 0, 0};
        return true;
    }
    if (index >= boneMapCount) return false;
    const cBoneMapEntry& e = boneMaps[index];
    const uint32_t previous = filledSlots >= 2 ? (currentSlot ^ 1u) : currentSlot;
    *out = DrawBoneMap{e.matrices[currentSlot], e.matrices[previous], e.bones, boneCount, e.count};
    return true;
}

Hw::cLockableTexture* cModelPalette::getBoneTexture(uint32_t index) const
{
    if (texturesCreated || index >= boneMapCount) return nullptr;
    return boneMaps[index].textures[currentSlot ^ 1u];
}

bool cModelBase::createPalette(const cModelData* data)
{
    if (data == nullptr) return palette.create(0, 0, -1);
    if (!palette.create(data->boneCount, data->boneMapCount, data->drawMatrixPart)) return false;
    for (uint32_t i = 0; i < data->boneMapCount; ++i) {
        if (!palette.setupBoneMap(i, data->boneMaps[i].bones, data->boneMaps[i].count)) {
            palette.clear();
            return false;
        }
    }
    return true;
}
