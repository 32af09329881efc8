#pragma once
// The stage services the boot, the game start and the scene task call: stage
// tables read from the core package, the stage manager, the endless scenery,
// the waypoint graph and the scene's small lists. Thin until they exist.
#include <cstdint>

namespace Hw {
class cHeap;
class cFilePackage;
}  // namespace Hw
class AnimationMap;

class AnimationMapManager {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static AnimationMapManager* getInstance();
    void frameEnd();
    // The map of a type object id (counted per id); null when the id has
    // none. Thin until the maps are read from the packages: a map is
    // provided for its id beforehand and the package is not read.
    const AnimationMap* acquire(uint32_t typeObjId, const Hw::cFilePackage& package);
    // Gives back an actor's record of an object id: one count of the id's
    // map, or of the map that is the record when the id holds another.
    void release(uint32_t objId, const void* record);
    // Makes map the id's map (null: none); false when the store is full.
    bool provide(uint32_t typeObjId, const AnimationMap* map);
    uint32_t useCount(uint32_t typeObjId) const;

private:
    struct Record {
        uint32_t typeObjId = 0;
        const AnimationMap* map = nullptr;
        uint32_t uses = 0;
    };
    static constexpr uint32_t kCapacity = 64;
    const Record* find(uint32_t typeObjId) const;
    Record records_[kCapacity] = {};
    uint32_t count_ = 0;
    uint8_t work_[48] = {};
};

namespace AntiqueScroll {
void create();
void destroy();
void update();
}  // namespace AntiqueScroll

// A package record of the bullet tables: the two archives of a package and
// the two table indexes (0 for the core package).
struct BulletTablePackage {
    const void* archives[2] = {};
    uint32_t sizes[2] = {};
    uint32_t indexes[2] = {};
    static BulletTablePackage& construct(BulletTablePackage& record);
};
namespace BulletTables {
void clear();
bool load(const BulletTablePackage& record);
void release();
}  // namespace BulletTables

namespace DatsuSet {
void resetScene();
void release();
}  // namespace DatsuSet

class DatsuSetTables {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static DatsuSetTables* getInstance();
    // Reads "datsuSetTable.bxm" of the package.
    void load(const Hw::cFilePackage& package);
};

class DebrisExplosionParams {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static DebrisExplosionParams* getInstance();
    // Reads "debrisExplodeParameter.bxm" of the package.
    void load(const Hw::cFilePackage& package);
};

class Entity;
namespace DebrisHandleList {
void initialize();
void release();
void frame();
// Files an entity (cut pieces and their like) under the group of its
// actor's debris list group, with a value and a word; false when the list
// is full or the entity has no actor.
bool add(Entity* entity, uint32_t value, uint32_t word);
struct Record {
    uint32_t handle = 0;
    uint32_t group = 0;
    uint32_t value = 0;
    uint32_t word = 0;
};
inline constexpr uint32_t kCapacity = 256;
uint32_t count();
Record recordAt(uint32_t n);
// The owner groups that hold a cut target: flagged by the cut-target
// table when an enemy registers one, cleared at initialize. A flagged
// group refuses further registrations of its actors.
bool isGroupFlagged(uint32_t group);
void flagGroup(uint32_t group);
// Told that the group's enemy holds a registered cut target.
void noteTarget(uint32_t group);
uint32_t targetNotices(uint32_t group);
}  // namespace DebrisHandleList

class GameStageManager {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static GameStageManager* getInstance();
    // The per-frame operation.
    void update();
    uint64_t updates = 0;
};

namespace GimmickTable {
uint32_t resetScene();
uint32_t release();
uint32_t update();
}  // namespace GimmickTable

namespace HostageList {
uint32_t initialize();
void release();
void update();
}  // namespace HostageList

namespace QtePositions {
void clear();
void release();
}  // namespace QtePositions

namespace VoiceSubtitleRequest {
uint32_t clear();
int32_t dispatch();
}  // namespace VoiceSubtitleRequest

namespace WaypointGraph {
// The node, link and path-search arrays on "SCENE".
bool initialize();
void release();
void update();
}  // namespace WaypointGraph
