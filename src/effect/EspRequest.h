#pragma once
// The effect request block that callers fill before starting an effect, its
// setters and the start call, the effect-id arithmetic, and the front-end
// calls into the global effect manager.
#include "system/math/Types.h"

#include <cstdint>

class cEspControler;
class EspManager;

struct EspRequest {
    // The target list, its count and flags belong to the effect system and
    // are not touched by these helpers.
    uint32_t targetCount = 0;
    uint32_t targetFlags = 0;
    // Parameter words.
    uint32_t word32 = 0;
    uint32_t word33 = 0;
    uint32_t word34 = 0;
    uint32_t word35 = 0;
    uint32_t word36 = 0;
    cEspControler** controllerSlot = nullptr;
    uint32_t word38 = 0;
    uint32_t word39 = 0;
    uint32_t word40 = 0;
    uint32_t word41 = 0;
    float scale = 1.0f;
    float extra = 0.0f;
    Hw::cMatrix matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    uint16_t id16 = 0xFFFF;
    EspManager* manager = nullptr;  // null: the global effect manager

    // Where the effect system stores the new effect's controller; callers
    // pass the address of their own controller member.
    void setControllerSlot(cEspControler** slot) { controllerSlot = slot; }
    void setWord32(uint32_t v) { word32 = v; }
    void setWord33(uint32_t v) { word33 = v; }
    void setWord35(uint32_t v) { word35 = v; }
    void setScaleWord(float v) { scale = v; }
    void setWord41(uint32_t v) { word41 = v; }
    void setId16(uint16_t v) { id16 = v; }
    // The translation of the placement matrix.
    void setPosition(float x, float y, float z);
    void setMatrix(const Hw::cMatrix& m) { matrix = m; }
    // The rotation Rx * Ry * Rz of the placement matrix (a point turns about
    // X first, then Y, then Z; zero angles skipped); the translation stays.
    void setRotation(float x, float y, float z);

    // Starts an effect from a filled request. False at once when the second
    // word of targetPair is not 0xFFFFFFFF; otherwise creates the effect on
    // the request's manager (or the global one) and answers whether that
    // succeeded.
    static bool startEffect(uint32_t effectNumber, uint32_t dataIndex, const void* ownerList,
                            const EspRequest& request, cEspControler* controller, const uint32_t targetPair[2],
                            uint32_t mode);
};

// Starts the effect of an effect word's halves at a world point for the
// owner id (0: none); false when it does not start.
bool requestEffectAtPosition(uint32_t effectHigh, uint32_t effectLow, const Hw::cVec4& position, uint32_t ownerId,
                             const EspRequest& request);

namespace EspId {

// Room effect n.
inline constexpr uint32_t fromLocal(uint32_t n)
{
    return n + 0x1000u;
}
// Phase effect n.
inline constexpr uint32_t fromShared(uint32_t n)
{
    return n + 0x2000u;
}
// Effect n of an event group.
inline constexpr uint32_t make(uint32_t group, uint32_t n)
{
    return ((group + 0x2000u) << 16) + n;
}
// The object whose effect package an object id uses; 0x7C0000 becomes 0.
uint32_t effectOwnerOf(uint32_t objId);

}  // namespace EspId

namespace EspFront {

// Exchanges the effect manager's global control word; returns the old one.
uint32_t swapControlWord(uint32_t value);
// Rate change for every live effect of the group (0x80000000: all groups),
// any owner, on the global effect manager. retimeGroup passes time 0.
void retimeGroup(float rate, uint32_t group);
void retimeGroupWithTime(float time, float rate, uint32_t group);

}  // namespace EspFront

// Whether the effect data of an object id with a variant number can be had
// (id 0: the core effects). Thin until the effect packages exist: an id's
// effect data is its loaded object data.
bool prepareEffectData(uint32_t objectId, uint32_t variant);
