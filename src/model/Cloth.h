#pragma once
// Cloth: chained parts of a model (strips, tentacles) moved by a particle
// simulation instead of by animation. Each part of the chain is a node
// linked to a parent node, optionally to a side node and a polygon partner;
// the step moves the nodes, keeps the links, pushes the nodes out of the
// owner's hit spheres and above the ground, limits the bends, blows the
// winds on them and writes the result back as rotations of the cloth
// model's part matrices.
//
// Three binary-XML files describe a cloth: the parameter file
// ("_0_0_clp.bxm": header and node list), the wind file ("_0_0_clw.bxm")
// and the hit file ("_0_0_clh.bxm"). Every array lives on the scene work
// heap, allocated once at set-up; the step allocates nothing.
#include <cstdint>

#include "system/math/Types.h"

class cModelBase;
class cParts;

// The parameter file's header as read (defaults first, then the keys).
struct ClothHeader {
    uint32_t m_Num = 0;
    float m_LimitSpringRate = 0.7f;
    float m_SpdRate = 0.9f;
    float m_Stretchy = 0.1f;
    uint16_t m_BundleNum = 1;
    uint16_t m_BundleNum2 = 1;
    float m_Thick = 0.0f;
    Hw::cVec3 m_GravityVec{0.0f, -0.01f, 0.0f};
    int32_t m_GravityPartsNo = -2;
    float m_FirstBundleRate = 0.0f;
    Hw::cVec3 m_WindVec{0.0f, 0.0f, 0.0f};
    int32_t m_WindPartsNo = -1;
    Hw::cVec3 m_WindOffset{0.0f, 0.0f, 0.0f};
    float m_WindSin = 0.0f;
    float m_HitAdjustRate = 1.0f;
    float m_OriginalRate = 0.0f;
    uint32_t m_ParentGravity = 0;
    int32_t m_FixAxis = 0;
    uint32_t m_bNoStretchy = 0;
    int32_t m_bWorldWindEnable = 0;
    int32_t m_bAtCenter = 0;
    int32_t m_bLateAddMode = 0;
    float m_ExpandMax = 1.5f;
};

// One node entry of the parameter file.
struct ClothWkData {
    uint16_t no = 0xFFF, noUp = 0xFFF, noDown = 0xFFF, noSide = 0xFFF, noPoly = 0xFFF, noFix = 0xFFF;
    float rotLimit = 3.1415927f;
    Hw::cVec3 offset{0.0f, -0.1f, 0.0f};
    float m_OriginalRate = 0.0f;
};

// One entry of the hit file.
struct ClothHitData {
    uint16_t p1 = 0, p2 = 0;
    float weight = 0.0f, radius = 0.0f;
    Hw::cVec3 offset1{0.0f, 0.0f, 0.0f}, offset2{0.0f, 0.0f, 0.0f};
};

// One entry of the wind file.
struct ClothWindData {
    uint32_t WindType = 0;
    int32_t PartsNo = 0xFFF;
    Hw::cVec3 Offset{0.0f, 0.0f, 0.0f};
    Hw::cVec3 Offset2{0.0f, 0.0f, 0.0f};
    float Radius = 0.1f;
    float Power = 0.01f;
    float Timer = 60.0f;
    float SwingRate = 0.0f;
    float SwingSpd = 0.0f;
    float DelayMax = 0.0f;
    float RotMax = 0.0f;
    float RotSpd = 0.0f;
    int32_t RotType = 0;
};

struct alignas(16) ClothNode {
    uint16_t partNo, parentNo, childNo, sideNo, polyNo, pinNo;
    float restLength;
    float sideRestLength;
    float length;      // rest length times the cloth scale
    float sideLength;  // side rest length times the cloth scale
    Hw::cVec4 offset;  // rest offset, w = 1
    Hw::cVec4 dir;     // unit rest direction
    Hw::cVec4 vel;
    Hw::cVec4 pos;
    Hw::cVec4 prev;
    Hw::cVec4 anim;
    Hw::cVec4 pin;
    Hw::cVec4 anchor;  // the node part's own world position
    Hw::cVec4 acc;     // correction accumulator (late-add mode)
    Hw::cVec4* parent;  // the parent node's position, or this node's anchor
    Hw::cVec4* side;
    Hw::cVec4* parentAcc;
    Hw::cVec4* sideAcc;
    Hw::cVec4* polyA;  // the partner's parent position
    Hw::cVec4* polyB;  // the partner's position
    float share;
    float sideShare;
    float limit;
    cParts* part;
    cParts* pinPart;
    float speed;
    float origRate;
    float cosLimit;  // cosine of the angle limit (-2: no limit reachable, 2: always beyond)
};

struct ClothHitSphere {
    uint16_t p1, p2;
    float weight;
    float radius;
    float currentRadius;
    Hw::cVec4 offset1, offset2;
    Hw::cVec4 centre;
};

// One wind work: a source on a part of the wind model that swings in
// strength and turns about the part's Y axis; a directional wind (type 1)
// blows every node along a vector, any other type is a gust that pushes
// nearby nodes away from a source travelling along a path.
struct ClothWind {
    uint32_t type = 0;
    int32_t partNo = 0xFFF;
    Hw::cVec4 offset{};
    Hw::cVec4 offset2{};
    float radius = 0.0f;
    float power = 0.0f;
    float timer = 0.0f;
    float swingRate = 0.0f;
    float swingSpeed = 0.0f;
    float delay = 0.0f;
    float time = 0.0f;
    Hw::cVec4 position{};
    Hw::cVec4 direction{};
    float swingPhase = 0.0f;
    float currentPower = 0.0f;
    float delayLeft = 0.0f;
    float turnAmplitude = 0.0f;
    float turnSpeed = 0.0f;
    float turnPhase = 0.0f;
    int32_t turnType = 0;

    // Advances the wind by t frames on a base part (null: no base).
    void update(const cParts* base, float t);
};

class cCloth {
public:
    static constexpr uint32_t kMaxWinds = 16;
    static constexpr uint16_t kNoPart = 0xFFF;
    static constexpr uint32_t kPausedFlag = 0x80000000u;

    cCloth();
    ~cCloth() { release(); }
    cCloth(const cCloth&) = delete;
    cCloth& operator=(const cCloth&) = delete;

    void initSettings(int keepRates);

    // Reads the parameter file and builds the nodes. False only when the
    // file lacks "CLOTH_HEADER" (or is no binary XML); a cloth whose nodes
    // could not be built is kept and never steps.
    bool loadParam(const void* image, uint32_t size, cModelBase* clothModel, cModelBase* owner, float parentShare);
    void loadWind(const void* image, uint32_t size, cModelBase* owner);
    void loadHit(const void* image, uint32_t size, cModelBase* owner);
    void release();
    void releaseBuffers() { release(); }

    // Whether a motion (an image of `size` bytes) drives the cloth: false
    // without motion, true without nodes, else whether it has a track for
    // the first node's part.
    bool isDrivenByMotion(const void* motion, uint32_t size) const;
    void pause() { flags |= kPausedFlag; }
    void resume() { flags &= ~kPausedFlag; }
    bool isPaused() const { return (flags & kPausedFlag) != 0; }

    // One frame at time rate t (1.0 normal speed).
    void step(float t);
    void resetPose();
    void updateHitSpheres();
    void pushNodeOutOfSpheres(ClothNode& node, float thickness, float rate);
    Hw::cVec4 pushPointOutOfSpheres(const Hw::cVec4& point, float thickness, float rate) const;
    void pushTriangleOutOfSpheres(Hw::cVec4& a, Hw::cVec4& b, Hw::cVec4& c, float thickness, float rate) const;
    void updateWinds(float t);
    void applyWindsToNode(ClothNode& node, float t) const;
    void applyWindToNode(ClothNode& node, const ClothWind& wind, float t) const;

    uint32_t nodeCount() const { return nodeCount_; }
    ClothNode* nodes() const { return nodes_; }
    uint32_t hitCount() const { return hitCount_; }
    ClothHitSphere* hitSpheres() const { return hits_; }
    uint32_t windCount() const { return windCount_; }
    ClothWind* winds() { return winds_; }
    const ClothWind* winds() const { return winds_; }

    // State (settings owners write several of these directly).
    uint32_t ready = 0;
    uint32_t hitValid = 0;
    uint32_t windValid = 0;
    uint32_t flags = 0;
    cModelBase* clothModel = nullptr;
    cModelBase* gravityModel = nullptr;  // owner: gravity space
    cModelBase* pinModel = nullptr;      // owner: pin parts
    cModelBase* hitModel = nullptr;
    cModelBase* windModel = nullptr;

    float limitSpringRate = 0.0f;
    float speedRate = 0.0f;
    float stretchRate = 0.0f;
    uint16_t bundleNum = 0;
    uint16_t bundleNum2 = 0;
    float thickness = 0.0f;
    Hw::cVec4 gravity{};
    int32_t gravityPartNo = 0;
    float firstBundleRate = 0.0f;
    Hw::cVec4 windVec{};
    int32_t windPartNo = 0;
    Hw::cVec4 windOffset{};
    float windSin = 0.0f;
    int32_t worldWindEnable = 0;
    float hitAdjustRate = 0.0f;
    float originalRate = 0.0f;
    float expandMax = 1.5f;
    uint32_t noStretchy = 0;
    int32_t atCenter = 0;
    int32_t lateAddMode = 0;
    int32_t fixAxis = 0;
    uint32_t parentGravity = 0;

    float scale = 1.0f;
    int32_t scaleAxis = 2;  // Z
    int32_t scalePart = 0;
    int32_t hitScalePart = 0;
    uint32_t groundCheck = 0;
    float groundOffset = 0.1f;
    uint32_t grounded = 0;
    uint32_t resetRequest = 0;

private:
    bool buildNodes(cModelBase* clothModel, cModelBase* owner, const ClothWkData* records, uint32_t count,
                    float parentShare);
    bool buildHitSpheres(const ClothHitData* records, uint32_t count, cModelBase* owner);
    void buildWinds(const ClothWindData* records, uint32_t count, cModelBase* owner);
    void freeNodes();
    void freeHits();
    void applyHeader(const ClothHeader& h);
    void stepGround();
    void anglePass();
    void constraintIteration(float t);
    void writeBack(float t, bool didReset);

    uint32_t nodeCount_ = 0;
    ClothNode* nodes_ = nullptr;
    uint32_t hitCount_ = 0;
    ClothHitSphere* hits_ = nullptr;
    uint32_t windCount_ = 0;
    ClothWind winds_[kMaxWinds];
};

// Whether a part number (the low 12 bits) names a part.
inline bool clothPartSet(uint16_t number)
{
    return (number & 0xFFF) != 0xFFF;
}
