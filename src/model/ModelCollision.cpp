// The rigid bodies an object makes from its model data's collision entries:
// one convex body per shape of every enabled entry, on the part that
// carries the entry, added to the object's body list. The physics layer is
// reached through the model hook table.
#include <cstring>
#include <vector>

#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "platform/physics/PhysicsKit.h"

namespace {

// A collision entry (12 bytes): i16 part number (-1: the model itself), u16
// parent entry (0xFFFF: none), i16 first shape, i16 shape count, u8 enabled.
constexpr uint32_t kEntrySize = 12;
// The object whose entries all hang on part 0 with no ancestor.
constexpr uint32_t kRootPartDataId = 0x2020c;
// Layer of model-made bodies in the collision filter word.
constexpr uint32_t kModelBodyLayer = 11;
// Body kinds of a shape record.
enum : uint8_t { kMadeAlways = 0, kMadeNever = 1, kMadeAnimated = 2, kMadeStill = 3 };

int16_t i16At(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

bool kindAllows(uint8_t kind, bool animated)
{
    switch (kind) {
    case kMadeNever: return false;
    case kMadeAnimated: return animated;
    case kMadeStill: return !animated;
    default: return true;
    }
}

// The part carrying an entry: the object for -1, else its part record;
// null for a number outside the records.
cParts* carryingPart(cObj& obj, int32_t number)
{
    if (number == -1) return &obj;
    if (number < 0 || number >= int32_t(obj.partsCount()) || obj.parts() == nullptr) return nullptr;
    return &obj.parts()[number];
}

// The shape's vertices copied out as 16-byte points; empty when the count
// (a signed 16-bit number) is below 1 or, for vertices in the model file's
// image, when they do not lie wholly inside it. A cut piece's shapes are
// the slicer's own buffers.
std::vector<Hw::cVec4> shapeVertices(const cModelData& data, const ModelSlice6& geometry)
{
    const int32_t count = int16_t(geometry.word3 & 0xFFFFu);
    if (count < 1 || geometry.first == nullptr) return {};
    const size_t bytes = size_t(count) * sizeof(Hw::cVec4);
    const cModelDataBuilder* builder = data.builder;
    if (data.pieceOverride == nullptr && builder != nullptr && builder->image != nullptr) {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(builder->image);
        const uintptr_t at = reinterpret_cast<uintptr_t>(geometry.first);
        if (at < begin || at - begin > builder->imageSize || builder->imageSize - (at - begin) < bytes) return {};
    }
    std::vector<Hw::cVec4> points(static_cast<size_t>(count));
    std::memcpy(points.data(), geometry.first, bytes);
    return points;
}

}  // namespace

bool cObj::hasModelCollision() const
{
    if (modelData == nullptr) return false;
    const ModelAddressCount& list = modelData->slicing.raw;
    if (list.address == nullptr) return false;
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.address[size_t(i) * kEntrySize + 8] != 0) return true;
    return false;
}

bool cObj::buildModelCollision(RigidBodyList& list)
{
    const ModelHooks& hooks = modelHooks();
    if (hooks.clearBodyList) hooks.clearBodyList(&list);
    if (modelData == nullptr) return false;
    const cModelData& data = *modelData;
    const ModelAddressCount& entries = data.slicing.raw;
    if (entries.address == nullptr) return true;
    const bool animated = data.animatedParameterCount != 0;
    const ModelSlicingTables& s = data.slicing;
    for (uint32_t i = 0; i < entries.count; ++i) {
        const uint8_t* e = entries.address + size_t(i) * kEntrySize;
        if (e[8] == 0) continue;
        ModelBodyInfo body;
        body.dataId = dataId;
        if (dataId == kRootPartDataId) {
            body.partIndex = 0;
            body.ancestorPart = -1;
        } else {
            body.partIndex = i16At(e);
            body.ancestorPart = findCollisionAncestor(i);
        }
        const int32_t first = i16At(e + 4), count = i16At(e + 6);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t shape = first + k;
            if (shape < 0 || uint32_t(shape) >= s.count8 || uint32_t(shape) >= s.count6) continue;
            const ModelSlice8& record = s.pair8[shape];
            if (!kindAllows(record.byte, animated)) continue;
            cParts* part = carryingPart(*this, body.partIndex);
            if (part == nullptr) continue;
            const ModelSlice6& geometry = s.pair6[shape];
            const std::vector<Hw::cVec4> vertices = shapeVertices(data, geometry);
            if (vertices.empty()) continue;

            phys::RigidBodyInfo info;
            body.materialId = uint32_t(int32_t(int16_t(record.halves[0])));
            if (hooks.applyRigidMaterial) hooks.applyRigidMaterial(body.materialId, record.floats[0], info);
            body.presetValue = 0;
            if (hooks.getRigidPresetValue) hooks.getRigidPresetValue(record.halves[1], &body.presetValue);
            info.filterInfo = (getSystemGroup() << 16) | kModelBodyLayer;
            if (hooks.createHullFromVertices == nullptr) continue;
            // The geometry word: the vertex count in its low half, flags in
            // its high half (non-zero puts the body into the world).
            phys::RigidBody* made = hooks.createHullFromVertices(
                info, part->worldMatrix, vertices.data(), reinterpret_cast<const uint16_t*>(geometry.second),
                geometry.word4 / 3, geometry.word3, (geometry.word3 >> 16) != 0);
            if (made != nullptr && hooks.addBodyToList) hooks.addBodyToList(&list, made, body);
        }
    }
    return true;
}
