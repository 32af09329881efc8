#pragma once
// The cut-target table: the places on actors that blade mode can cut
// precisely. An actor registers a target (a model part of its own with a
// position and angles relative to it) and gets a small id (0-31); the
// blade-mode states test cutting planes and blows against the targets, cut
// them, and each cut queues a short-lived marker the HUD draws.
//
// Locking: every operation runs under the table's lock while the table is
// set up (the single-word getters and setters included, since removals
// move records). Outside a scene every operation is a no-op.
#include "behavior/EntityHandle.h"
#include "system/math/Types.h"
#include "system/thread/CriticalSection.h"

#include <cstdint>
#include <vector>

class Behavior;
class BehaviorEmBase;
class Entity;

// The run-time class test for enemies; null for anything else.
BehaviorEmBase* castToBehaviorEmBase(Behavior* behavior);

struct CutTarget {
    // kinds
    static constexpr uint32_t kBoard = 1;
    static constexpr uint32_t kEnemy = 2;
    static constexpr uint32_t kMechanical = 4;
    static constexpr uint32_t kEnemyAlt = 8;
    static constexpr uint32_t kStageObject = 16;
    static constexpr uint32_t kSelectA = 4096;
    static constexpr uint32_t kSelectB = 8192;
    static constexpr uint32_t kSelectAll = 16384;

    EntityHandle entity;
    uint32_t kind = 0xFFFFFFFFu;
    uint32_t partNo = 0xFFFFFFFFu;
    Hw::cVec4 position{{0, 0, 0}, 1};
    Hw::cVec4 rotation{{0, 0, 0}, 1};
    float size = 100.0f;
    float spread = 0.0f;
    uint32_t cutState = 0;
    float removeCountdown = -1.0f;
    uint32_t enabled = 1;
    float cutDistance = -1.0f;
    float coolDown = 0.0f;
    uint32_t markerFlags = 1;
    uint32_t planeHit = 0;
    uint32_t userWord = 0;
    Hw::cVec4 line{{0, 0, 0}, 1};
    Hw::cVec4 lineB{{0, 0, 0}, 1};
    uint32_t linkWord = 0xFFFFFFFFu;
    uint32_t linkValue = 0;
    uint32_t linkActive = 0;
    int32_t id = -1;

    CutTarget() = default;
    // A registrant's record; the other fields keep their defaults.
    CutTarget(const Entity* owner, uint32_t kind, uint32_t partNo, const Hw::cVec4& position,
              const Hw::cVec4& rotation, float size, float spread, float removeCountdown);
    // Same owner, kind, part (unless kind 2 or 4), position, angles, size
    // and spread.
    bool sameTarget(const CutTarget& other) const;
};

struct CutMarker {
    uint32_t entity = 0;
    int32_t partNo = -1;
    int32_t id = -1;
    Hw::cVec4 line{{0, 0, 0}, 1};
    float scale = 1.0f;
    uint32_t cutState = 0;
    uint32_t result = 0;
    uint32_t markerFlags = 0;
};

struct CutScreenMark {
    uint32_t entity = 0;
    uint32_t kind = 0;
    float values[8] = {};
    uint32_t word = 0;
};

// What the table asks of the actors, the player, the camera and the
// physics world: the game's answers by default, fakes in tests.
class CutTargetServices {
public:
    virtual ~CutTargetServices() = default;
    // The world matrix of a model part; false without model or part.
    virtual bool partMatrix(Entity* entity, uint32_t partNo, Hw::cMatrix* out) = 0;
    virtual bool hasBehavior(Entity* entity) = 0;
    virtual Hw::cVec4 position(Entity* entity) = 0;
    // The actor's world matrix (rows: axes, then position).
    virtual Hw::cMatrix matrix(Entity* entity) = 0;
    // The current player character (null: none).
    virtual Entity* player() = 0;
    // The model of the actor is being sliced right now.
    virtual bool cutInProgress(Entity* entity) = 0;
    // The enemy's one-target mark: false when the owner is an enemy whose
    // mark is set already, else the mark set (enemies only) and true.
    virtual bool claimOneTargetMark(Entity* entity) = 0;
    virtual bool isEnemy(Entity* entity) = 0;
    // The debris list: whether the actor's owner group is flagged; flag it;
    // note that it has a registered target.
    virtual bool debrisGroupFlagged(Entity* entity) = 0;
    virtual void flagDebrisGroup(Entity* entity) = 0;
    virtual void noteDebrisTarget(Entity* entity) = 0;
    virtual uint32_t easyAssist() = 0;
    virtual void setBladeTimer(Entity* player, float frames) = 0;
    // The single-hit line cast "weakPointViewCheck" (layer 3 in the group,
    // cast kind 72); true with the hit point on a hit.
    virtual bool castView(const Hw::cVec3& from, const Hw::cVec3& to, uint32_t group, Hw::cVec3* hit) = 0;
    virtual uint32_t collisionGroup(Entity* entity) = 0;
    // The game camera: screen point of a world point, eye and up vector.
    virtual void project(Hw::cVec4* out, const Hw::cVec4& point) = 0;
    virtual Hw::cVec4 cameraEye() = 0;
    virtual Hw::cVec4 cameraUp() = 0;
    // The stage's variant set is active.
    virtual bool stageVariantActive() = 0;
};

CutTargetServices& cutTargetServices();
CutTargetServices& gameCutTargetServices();
void setCutTargetServices(CutTargetServices* services);

class CutTargetTable {
public:
    static constexpr uint32_t kIds = 32;
    static constexpr uint32_t kMarkers = 10;
    static constexpr float kCutFrames = 20.0f;
    static constexpr float kCoolDownFrames = 5.0f;

    static CutTargetTable& instance();

    CutTargetTable() = default;
    CutTargetTable(const CutTargetTable&) = delete;
    CutTargetTable& operator=(const CutTargetTable&) = delete;

    // ---- lifetime ----
    void setup();
    void cleanup();
    bool isSetUp() const { return lock_.isInitialized(); }

    // ---- records ----
    int32_t registerEntity(const CutTarget& record);
    void unregister(int32_t id);
    void unregisterByEntityKind(const Entity* entity, uint32_t kind);
    CutTarget& copyRecord(CutTarget& out, int32_t id);
    bool tryCopyRecord(CutTarget& out, int32_t id);
    bool contains(int32_t id);
    bool containsEqual(const CutTarget& record);
    uint32_t count();
    void setCut(int32_t id, uint32_t value);
    void setValue(int32_t id, uint32_t word);
    void setFloat(int32_t id, float value);
    void setCoolDown(int32_t id, float value);
    void setMarkerFlags(int32_t id, uint32_t word);
    bool isCoolingDown(int32_t id);
    void setPlaneHit(int32_t id, uint32_t word);
    uint32_t getPlaneHit(int32_t id);
    void setUserWord(int32_t id, uint32_t word);
    uint32_t getUserWord(int32_t id);
    // The ids of the kind (see the source); valid until the next query.
    std::vector<int32_t> collectByKind(uint32_t kind);
    std::vector<int32_t> collectByEntityKind(const Entity* entity, uint32_t kind);
    uint32_t holdEntity(const EntityHandle& handle);
    void releaseEntity(const EntityHandle& handle);
    bool isHeld(const EntityHandle& handle);
    void setDefaultCutDistance(float distance);
    float defaultCutDistance();
    void clearHeld();
    void resetPlayerHandle();

    // ---- cutting ----
    void cutTarget(int32_t id, bool force);
    void cutKind(uint32_t kind);
    void cutEntity(const Entity* entity, uint32_t selector);
    void cutAndMark(int32_t id);
    // The cut state's plane (rows: right, up, normal, origin).
    void testPlane(const Hw::cMatrix& plane);
    bool testBlow(int32_t id, const Hw::cMatrix& blow, float width);
    bool hitEntity(const Entity* entity, const Hw::cMatrix& blow, int32_t id, float width, bool testOnly);
    // The first board target of the entity the blow hits is cut (a marker
    // of the record's size for enemies and the marked stage objects).
    bool hitBoard(const Entity* entity, const Hw::cMatrix& blow, float width);
    void copyMarkers(std::vector<CutMarker>& out, uint32_t capacity);
    void copyScreenMarks(std::vector<CutScreenMark>& out, uint32_t capacity);
    uint32_t markerCount();

    // Once per frame before the actors' passes.
    void frameUpdate();

    // ---- weak-point anchors ----
    // Where a cut marker of the record is drawn: the cut point, moved by
    // the owner class's probe for enemy kinds outside view mode.
    Hw::cVec3 anchorFor(const CutTarget& record, const Hw::cVec3& point);
    // The capsule probe from the eye toward the centre of a capsule fixed
    // to the part (length, factor = radius and end pull, local offset,
    // local angles); false when the eye's line enters nothing.
    static bool probeCapsule(const Hw::cVec3& eye, const Hw::cMatrix& part, float length, float factor,
                             const Hw::cVec3& offset, const Hw::cVec3& angles, Hw::cVec3* out);

    float planeTolerance = 0.005f;
    float markerScale = 3.0f;

private:
    class Guard {
    public:
        explicit Guard(CutTargetTable& table);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        bool held() const { return held_; }

    private:
        Hw::cCriticalSection& lock_;
        bool held_ = false;
    };
    CutTarget* find(int32_t id);
    void removeAt(size_t index);
    void removeId(int32_t id);
    void setCutLocked(CutTarget& record, uint32_t value);
    bool pushMarker(const CutMarker& marker);
    void collectLocked(uint32_t kind);
    bool testBlowLocked(const CutTarget& record, const Hw::cMatrix& blow, float width);
    void cutTargetLocked(int32_t id, bool force);

    Hw::cCriticalSection lock_;
    uint8_t freeIds_[kIds] = {};
    std::vector<CutTarget> records_;
    float defaultCutDistance_ = 3.5f;
    std::vector<int32_t> idList_;
    EntityHandle playerHandle_;
    int32_t lastId_ = 0;
    std::vector<EntityHandle> heldEntities_;
    std::vector<CutMarker> markers_;
    std::vector<CutScreenMark> screenMarks_;
};
