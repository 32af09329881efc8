// Part records and their matrices: the block of a model's parts, part-number
// lookup, shared parts, the selected part and the update passes.
#include <cmath>
#include <cstring>
#include <new>

#include "model/ModelData.h"
#include "model/Obj.h"
#include "system/math/Matrix.h"
#include "system/math/Quaternion.h"
#include "model/ModelDraw.h"

namespace {

using Hw::cMatrix;
using Hw::cVec4;

// Rows of S x R(q) (the scaled rotation), translation P.
inline void localMatrix(cMatrix& out, const cVec4& s, const cVec4& q, const cVec4& p)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    out.m[0][0] = s.x * (1.0f - 2.0f * (yy + zz));
    out.m[0][1] = s.x * (2.0f * (xy + wz));
    out.m[0][2] = s.x * (2.0f * (xz - wy));
    out.m[0][3] = 0.0f;
    out.m[1][0] = s.y * (2.0f * (xy - wz));
    out.m[1][1] = s.y * (1.0f - 2.0f * (xx + zz));
    out.m[1][2] = s.y * (2.0f * (yz + wx));
    out.m[1][3] = 0.0f;
    out.m[2][0] = s.z * (2.0f * (xz + wy));
    out.m[2][1] = s.z * (2.0f * (yz - wx));
    out.m[2][2] = s.z * (1.0f - 2.0f * (xx + yy));
    out.m[2][3] = 0.0f;
    out.m[3][0] = p.x;
    out.m[3][1] = p.y;
    out.m[3][2] = p.z;
    out.m[3][3] = 1.0f;
}

// out = a x b in row-vector order, a affine (fourth column 0, 0, 0, 1);
// out may be a.
inline void mulAffine(cMatrix& out, const cMatrix& a, const cMatrix& b)
{
    float r[4][4];
    for (int i = 0; i < 4; ++i) {
        const float a0 = a.m[i][0], a1 = a.m[i][1], a2 = a.m[i][2];
        const float a3 = i == 3 ? 1.0f : 0.0f;
        for (int j = 0; j < 4; ++j) r[i][j] = a0 * b.m[0][j] + a1 * b.m[1][j] + a2 * b.m[2][j] + a3 * b.m[3][j];
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = r[i][j];
}

// Four floats in one register (the compiler's vector extension).
typedef float V4 __attribute__((vector_size(16)));
inline V4 load(const float* f)
{
    V4 v;
    std::memcpy(&v, f, sizeof v);
    return v;
}
inline void store(float* f, V4 v) { std::memcpy(f, &v, sizeof v); }

// out = (S x R(q) with translation P) x b, without building the local
// matrix; out must not be b.
inline void composeInto(cMatrix& out, const cVec4& s, const cVec4& q, const cVec4& p, const cMatrix& b)
{
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    const float l[3][3] = {
        {1.0f - (yy + zz), xy + wz, xz - wy},
        {xy - wz, 1.0f - (xx + zz), yz + wx},
        {xz + wy, yz - wx, 1.0f - (xx + yy)},
    };
    const float sc[3] = {s.x, s.y, s.z};
    const V4 b0 = load(b.m[0]), b1 = load(b.m[1]), b2 = load(b.m[2]), b3 = load(b.m[3]);
    for (int i = 0; i < 3; ++i) store(out.m[i], sc[i] * (l[i][0] * b0 + l[i][1] * b1 + l[i][2] * b2));
    store(out.m[3], p.x * b0 + p.y * b1 + p.z * b2 + b3);
}

// v (x, y, z) as a direction through m.
inline Hw::cVec3 direction(const cMatrix& m, float x, float y, float z)
{
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0], x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2]};
}

inline float rowLength(const cMatrix& m, int r)
{
    return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

inline void scaleRows(cMatrix& m, float x, float y, float z)
{
    for (int j = 0; j < 4; ++j) {
        m.m[0][j] *= x;
        m.m[1][j] *= y;
        m.m[2][j] *= z;
    }
}

inline void rotateBy(cMatrix& m, int axis, float angle)
{
    if (angle == 0.0f) return;
    cMatrix r;
    if (axis == 0) MatrixRotationX(&r, angle);
    else if (axis == 1) MatrixRotationY(&r, angle);
    else MatrixRotationZ(&r, angle);
    mulAffine(m, m, r);
}


constexpr uint16_t kNoRecompute = cParts::kFlagPhysicsDriven | cParts::kFlagExternal2;

}  // namespace

namespace {
// The default case inline for the passes: a parent, no Euler or unscaled
// position option, no attached matrix. False when the general update must
// run.
[[gnu::always_inline]] inline bool updateCommon(cParts& p)
{
    if (p.parent == nullptr || p.attachedMatrix != nullptr ||
        (p.partFlags & (cParts::kFlagUnscaledPosition | cParts::kFlagEuler)) != 0)
        return false;
    store(&p.accumulatedScale.x, load(&p.scale.x) * load(&p.parent->accumulatedScale.x));
    composeInto(p.worldMatrix, p.scale, p.rotation, p.position, p.parent->worldMatrix);
    return true;
}
}  // namespace

void cParts::updateMatrix()
{
    if (updateCommon(*this)) return;
    if (parent == nullptr) {
        localMatrix(worldMatrix, scale, rotation, position);
        accumulatedScale = scale;
        return;
    }
    const cMatrix& wp = parent->worldMatrix;
    const cVec4& ps = parent->accumulatedScale;
    store(&accumulatedScale.x, load(&scale.x) * load(&ps.x));
    cMatrix w;
    if (partFlags & kFlagUnscaledPosition) {
        composeInto(w, scale, rotation, position, wp);
        const float l0 = rowLength(wp, 0), l1 = rowLength(wp, 1), l2 = rowLength(wp, 2);
        const Hw::cVec3 d = direction(wp, l0 != 0.0f ? position.x / l0 : 0.0f, l1 != 0.0f ? position.y / l1 : 0.0f,
                                      l2 != 0.0f ? position.z / l2 : 0.0f);
        w.m[3][0] = wp.m[3][0] + d.x;
        w.m[3][1] = wp.m[3][1] + d.y;
        w.m[3][2] = wp.m[3][2] + d.z;
    } else if (partFlags & kFlagEuler) {
        MatrixScaling(&w, accumulatedScale.x, accumulatedScale.y, accumulatedScale.z);
        rotateBy(w, 0, angles.x);
        rotateBy(w, 1, angles.y);
        rotateBy(w, 2, angles.z);
        cMatrix inv;
        MatrixScaling(&inv, ps.x != 0.0f ? 1.0f / ps.x : 0.0f, ps.y != 0.0f ? 1.0f / ps.y : 0.0f,
                      ps.z != 0.0f ? 1.0f / ps.z : 0.0f);
        mulAffine(w, w, inv);
        cMatrix base = wp;
        const Hw::cVec3 d = direction(wp, position.x, position.y, position.z);
        base.m[3][0] += d.x;
        base.m[3][1] += d.y;
        base.m[3][2] += d.z;
        mulAffine(w, w, base);
    } else if (attachedMatrix == nullptr) {
        composeInto(worldMatrix, scale, rotation, position, wp);
        return;
    } else {
        composeInto(w, scale, rotation, position, wp);
    }
    if (attachedMatrix != nullptr) {
        const float t[3] = {w.m[3][0], w.m[3][1], w.m[3][2]};
        if (partFlags & kFlagExtraFirst) MatrixMultiply(&w, *attachedMatrix, w);
        else MatrixMultiply(&w, w, *attachedMatrix);
        w.m[3][0] = t[0];
        w.m[3][1] = t[1];
        w.m[3][2] = t[2];
    }
    worldMatrix = w;
}

void cParts::updateQuaternion()
{
    if (partFlags & (kFlagNoQuaternion | kFlagNoQuaternion2)) return;
    QuaternionFromEuler(&rotation, Hw::cVec3{angles.x, angles.y, angles.z});
}

void cParts::copyFrom(const cParts& source, bool keepFlag4)
{
    worldMatrix = source.worldMatrix;
    position = source.position;
    rotation = source.rotation;
    scale = source.scale;
    angles = source.angles;
    partNumber = source.partNumber;
    partFlags = keepFlag4 ? uint16_t(source.partFlags & kFlagPhysicsDriven) : uint16_t(0);
}

// ---------------------------------------------------------------------------

bool cPartsBlock::create(uint32_t n, uintptr_t word)
{
    release();
    if (n == 0) return true;
    if (word == 0 || n > 0xFFFF) return false;
    records = new (std::nothrow) cParts[n];
    slots = new (std::nothrow) cParts*[n]();
    if (records == nullptr || slots == nullptr) {
        release();
        return false;
    }
    count = uint16_t(n);
    modelDataWord = word;
    return true;
}

void cPartsBlock::release()
{
    delete[] records;
    delete[] slots;
    records = nullptr;
    slots = nullptr;
    count = 0;
    modelDataWord = 0;
}

// ---------------------------------------------------------------------------

cModelBase::cModelBase() { MatrixInverse(&inverseModelMatrix, modelMatrix); }

cModelBase::~cModelBase()
{
    releaseMeshesAndMaterials();
    releaseTextureSet();
    partsBlock.release();
    palette.clear();
}

bool cModelBase::createParts(const cModelData* data)
{
    partsBlock.release();
    if (data == nullptr || data->bones == nullptr || data->boneCount == 0) return true;
    const uint32_t n = data->boneCount;
    if (!partsBlock.create(n, reinterpret_cast<uintptr_t>(data))) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const int16_t parentIndex = data->getBoneParent(int32_t(i));
        const int16_t slot = data->getBoneSlot(int32_t(i));
        // A parent must be an earlier bone and the lookup slot must lie in
        // the table: anything else would point records at garbage.
        if (parentIndex >= 0 && uint32_t(parentIndex) >= i) {
            partsBlock.release();
            return false;
        }
        if (slot < 0 || uint32_t(slot) >= n) {
            partsBlock.release();
            return false;
        }
        cParts& r = partsBlock.records[i];
        r.parent = parentIndex < 0 ? static_cast<cParts*>(this) : &partsBlock.records[parentIndex];
        r.scale = {{1.0f, 1.0f, 1.0f}, r.scale.w};
        r.angles = {{0.0f, 0.0f, 0.0f}, r.angles.w};
        float p[4];
        data->getBoneLocalPosition(int32_t(i), p);
        r.position = {{p[0], p[1], p[2]}, 1.0f};
        r.partNumber = int16_t(data->getBonePartNumber(int32_t(i)));
        partsBlock.slots[slot] = &r;
    }
    return true;
}

Hw::cVec4 cModelBase::getPartsBasePosition(const cModelData* data, int32_t number)
{
    Hw::cVec4 p{{0.0f, 0.0f, 0.0f}, 1.0f};
    if (data != nullptr && number >= 0) data->getBoneLocalPosition(int32_t(data->getPartsIndex(uint32_t(number))), &p.x);
    p.w = 1.0f;
    return p;
}

Hw::cVec4 cModelBase::getPartsRestModelPosition(int32_t number) const
{
    Hw::cVec4 p{{0.0f, 0.0f, 0.0f}, 1.0f};
    if (modelData != nullptr && number >= 0)
        modelData->getBoneModelPosition(int32_t(modelData->getPartsIndex(uint32_t(number))), &p.x);
    p.w = 1.0f;
    return p;
}

cParts* cModelBase::getParts(int32_t number) const
{
    const cModelBase* owner = partsOwner();
    if (number < 0) return const_cast<cModelBase*>(owner);
    if (owner->partsBlock.count == 0 && number == 0) return const_cast<cModelBase*>(owner);
    const uint32_t index = modelData ? modelData->getPartsIndex(uint32_t(number)) : 4095u;
    if (index >= owner->partsBlock.count) return nullptr;
    return &owner->partsBlock.records[index];
}

bool cModelBase::selectParts(int32_t number)
{
    cModelBase* owner = partsOwner();
    const cModelData* data = owner->modelData;
    const uint32_t index = (data && number >= 0) ? data->getPartsIndex(uint32_t(number)) : 4095u;
    bool ok;
    if (index < owner->partsBlock.count) {
        selectedPart = &owner->partsBlock.records[index];
        ok = true;
    } else {
        selectedPart = owner;
        ok = number == -1;
    }
    float bone[4] = {0, 0, 0, 1};
    if (data == nullptr || !data->getBoneModelPosition(int32_t(index), bone)) {
        boundsCentre = {{0, 0, 0}, 1.0f};
        boundsOffset = {{0, 0, 0}, 1.0f};
    } else {
        boundsCentre = {{data->centre[0] - bone[0], data->centre[1] - bone[1], data->centre[2] - bone[2]}, 1.0f};
        boundsOffset = {{-bone[0], -bone[1], -bone[2]}, 1.0f};
    }
    selectedPartNumber = number;
    return ok;
}

bool cModelBase::sharePartsOf(cModelBase* other)
{
    if (other == nullptr) return false;
    cModelBase* target = other->partsOwner();
    if (partsOwner()->partsBlock.count != target->partsBlock.count) return false;
    // Sharing with oneself (directly or through the other model) would make
    // this model its own parts owner.
    sharedParent = target == this ? nullptr : target;
    selectParts(selectedPartNumber);
    return true;
}

void cModelBase::setPartsFlags(uint16_t bits)
{
    cPartsBlock& b = partsOwner()->partsBlock;
    for (uint32_t i = 0; i < b.count; ++i) b.records[i].partFlags |= bits;
}

void cModelBase::clearPartsFlags(uint16_t bits)
{
    cPartsBlock& b = partsOwner()->partsBlock;
    for (uint32_t i = 0; i < b.count; ++i) b.records[i].partFlags &= uint16_t(~bits);
}

void cModelBase::clearPartsFlags30()
{
    partFlags &= uint16_t(~0x30u);
    clearPartsFlags(0x30);
}

void cModelBase::translate(const Hw::cVec4& v)
{
    worldMatrix.m[3][0] += v.x;
    worldMatrix.m[3][1] += v.y;
    worldMatrix.m[3][2] += v.z;
    position.x += v.x;
    position.y += v.y;
    position.z += v.z;
    position.w += v.w;
    cPartsBlock& b = partsOwner()->partsBlock;
    for (uint32_t i = 0; i < b.count; ++i) {
        b.records[i].worldMatrix.m[3][0] += v.x;
        b.records[i].worldMatrix.m[3][1] += v.y;
        b.records[i].worldMatrix.m[3][2] += v.z;
    }
}

void cModelBase::updateChangedParts()
{
    auto visit = [](cParts& p) {
        if (p.partFlags & cParts::kFlagUpdated) return;
        const bool parentUpdated = p.parent != nullptr && (p.parent->partFlags & cParts::kFlagUpdated);
        if (!(p.partFlags & cParts::kFlagChanged) && !parentUpdated) return;
        if (!(p.partFlags & kNoRecompute)) p.updateMatrix();
        p.partFlags |= cParts::kFlagUpdated;
    };
    visit(*this);
    cPartsBlock& b = partsOwner()->partsBlock;
    for (uint32_t i = 0; i < b.count; ++i) visit(b.records[i]);
}

void cModelBase::updateAllParts(const Hw::cMatrix& base)
{
    updateQuaternion();
    if (parent != nullptr) {
        updateMatrix();
    } else if (!(partFlags & kFlagPhysicsDriven)) {
        localMatrix(worldMatrix, scale, rotation, position);
        mulAffine(worldMatrix, worldMatrix, base);
        worldMatrix.m[3][0] = position.x;
        worldMatrix.m[3][1] = position.y;
        worldMatrix.m[3][2] = position.z;
    }
    cPartsBlock& b = partsOwner()->partsBlock;
    for (uint32_t i = 0; i < b.count; ++i) {
        cParts& p = b.records[i];
        p.updateQuaternion();
        if (!(p.partFlags & kNoRecompute) && !updateCommon(p)) p.updateMatrix();
    }
}

void cModelBase::moveParts(int32_t number, const Hw::cVec4& offset)
{
    cParts* part = getParts(number);
    if (part == nullptr) return;
    part->position.x += offset.x;
    part->position.y += offset.y;
    part->position.z += offset.z;
    Hw::cVec3 d{offset.x, offset.y, offset.z};
    if (part->parent != nullptr) d = direction(part->parent->worldMatrix, offset.x, offset.y, offset.z);
    part->worldMatrix.m[3][0] += d.x;
    part->worldMatrix.m[3][1] += d.y;
    part->worldMatrix.m[3][2] += d.z;
    cPartsBlock& b = partsOwner()->partsBlock;
    // One bit per record (a count is at most 65535), without allocation.
    uint64_t marked[(0xFFFF + 63) / 64];
    std::memset(marked, 0, (size_t(b.count) + 63) / 64 * sizeof(uint64_t));
    auto isMarked = [&](const cParts* p) {
        if (p == nullptr) return false;
        if (p == part) return true;
        if (p < b.records || p >= b.records + b.count) return false;
        const size_t i = size_t(p - b.records);
        return (marked[i >> 6] >> (i & 63) & 1) != 0;
    };
    for (uint32_t i = 0; i < b.count; ++i) {
        cParts& p = b.records[i];
        if (&p == part) continue;
        if (!isMarked(p.parent)) continue;
        p.worldMatrix.m[3][0] += d.x;
        p.worldMatrix.m[3][1] += d.y;
        p.worldMatrix.m[3][2] += d.z;
        marked[i >> 6] |= uint64_t(1) << (i & 63);
    }
}

bool cModelBase::copyPartsMatricesFrom(const cModelBase& other)
{
    cPartsBlock& mine = partsOwner()->partsBlock;
    const cPartsBlock& theirs = other.partsOwner()->partsBlock;
    if (mine.count != theirs.count) return false;
    worldMatrix = other.worldMatrix;
    modelMatrix = other.modelMatrix;
    for (uint32_t i = 0; i < mine.count; ++i) {
        cParts& d = mine.records[i];
        const cParts& s = theirs.records[i];
        d.worldMatrix = s.worldMatrix;
        d.position = s.position;
        d.rotation = s.rotation;
        d.scale = s.scale;
        d.accumulatedScale = s.accumulatedScale;
        d.angles = s.angles;
    }
    modelFlags |= kModelMatricesChanged;
    return true;
}

// ---------------------------------------------------------------------------

void cModel::requestPartsUpdate()
{
    const cModelBase* owner = partsOwner();
    const uint16_t need = kFlagNoQuaternion | kFlagPhysicsDriven;
    if (owner->partsBlock.count == 0 && selectedPart != nullptr && (selectedPart->partFlags & need) == need) {
        modelFlags |= kModelMatricesChanged;
        return;
    }
    if (sharedParent == nullptr) updateAllParts(modelMatrix);
    modelFlags |= kModelMatricesChanged;
}

void cModel::setFadeValue(float value)
{
    modelFlags |= kModelFadeAllowed;
    fadeTargetRate = value;
}

cModel::~cModel()
{
    ModelDraw::releaseState(*this);
    delete[] animatedParameters;
    animatedParameters = nullptr;
    animatedParameterCount = 0;
    colour[0] = colour[1] = colour[2] = 0;
    colour[3] = 0xFF;
    modelOption = 1;
    drawRate = 1.0f;
    fadeTargetRate = 0.3f;
}
