#pragma once
// The damage rigid list of a breakable stage object: the object's
// "_DRInfo.bxm" divides it into units (at most 32), each passing through up
// to five damage levels with their own rigid bodies, meshes, hit points,
// break effect, sound and commands. The owner turns the hits its bodies
// took into damage every frame (`applyHits`) and runs the timers
// (`update`); a unit whose hit points run out breaks into its next level.
//
// The file lives in the owner's package and must outlive the list: the
// reader stays attached to it. Every operation does nothing on a list
// without units or without a live owner.
//
// This file belongs to the game target (it calls actors, effects and
// sound), although it sits with the physics sources.
#include <cstdint>
#include <vector>

#include "behavior/EntityHandle.h"
#include "lib/xml/XmlBinary.h"
#include "system/math/Types.h"

class RigidBodyCollection;
class Behavior;
class cObj;
class cMesh;
class cEspControler;

namespace phys {
class RigidBody;
}

class DamageRigidList {
public:
    static constexpr uint32_t kMaxUnits = 32;
    static constexpr uint32_t kLevels = 5;
    static constexpr uint8_t kDestroyed = 0xFF;
    static constexpr uint8_t kNoFadeSet = 0xFF;
    static constexpr float kDefaultHp = 500.0f;
    static constexpr float kCoolDownFrames = 20.0f;
    static constexpr float kHugeDamage = 99999.0f;
    static constexpr uint32_t kTextSize = 256;

    // List flag bits.
    static constexpr uint32_t kFlagDelete = 0x80000000u;   // "DEL" pending
    static constexpr uint32_t kFlagFadeOut = 0x40000000u;  // "DELAL" running
    static constexpr uint32_t kFlagSpecialHit = 0x4000000u;

    // Unit flag bits.
    static constexpr uint32_t kUnitHidePending = 0x40000000u;  // "MDEL"
    static constexpr uint32_t kUnitCoolDown = 0x20000000u;
    static constexpr uint32_t kUnitTimedBreak = 0x10000000u;   // "TIME", "RTIME"
    // This unit ran "DELAL" and counts its fade-out down.
    static constexpr uint32_t kUnitFadingOut = 0x8000000u;
    static constexpr uint32_t kUnitBullet = 0x2000000u;

    // External flag bits (setExternalFlags).
    static constexpr uint32_t kExtOnlyKinds86And87 = 0x1;
    static constexpr uint32_t kExtHugeDamage = 0x2;
    static constexpr uint32_t kExtOnlyKind398 = 0x4;
    static constexpr uint32_t kExtSpecialHit = 0x8;

    // Hit kinds with rules of their own, and the hit bits read.
    static constexpr uint32_t kKindNeverDamages = 432;
    static constexpr uint32_t kKindBullet = 326;
    static constexpr uint32_t kKindA = 86;
    static constexpr uint32_t kKindB = 87;
    static constexpr uint32_t kKindOnly = 398;
    static constexpr uint32_t kHitFlagStopUnit = 0x40000000u;
    static constexpr uint32_t kMarkSpecialHit = 0x400000u;

    // Owner model flags the commands clear.
    static constexpr uint32_t kModelFlagFadeable = 0x100000u;
    static constexpr uint32_t kModelFlagCutForbidden = 0x400000u;
    static constexpr uint32_t kModelFlagKinematic = 0x2u;
    static constexpr uint32_t kLayerLoose = 4;
    static constexpr uint32_t kLayerDebris = 11;

    struct Record {
        float hp = 0.0f;
        uint16_t id = 0xFFFF;
        uint8_t level = 0;
        uint8_t fadeSet = kNoFadeSet;
        uint8_t fadeOutLevel = 0;
        uint32_t flags = 0;
        float hideTimer = 0.0f;
        float breakTimer = 0.0f;
        float fadeStep = 0.0f;
        int32_t node = -1;
        float coolDown = 0.0f;
        uint32_t externalFlags = 0;
        std::vector<phys::RigidBody*> bodies[kLevels];
        std::vector<cMesh*> meshes[kLevels];

        // Every level hidden and its bodies out of collision, then the given
        // level shown with its collision restored; nothing for 5 and above.
        void applyLevel(uint8_t level);
        void hideAll();
        // 500, or the "Hp" of the current level when the file has it.
        void readHp(const cXml& xml);
        // Whether the unit's level indexes the level arrays.
        bool hasValidLevel() const { return level < kLevels; }
    };

    // What a level break asks of the effect system: the number, whether it
    // goes to the list's own controller ("CORE<n>", part -1) or is a plain
    // request on part 0, and where and toward which direction.
    struct BreakEffect {
        Behavior* owner = nullptr;
        cEspControler* controller = nullptr;
        uint16_t number = 0;
        bool core = false;
        Hw::cVec4 position{};
        Hw::cVec4 direction{};
    };
    using EffectStarter = void (*)(const BreakEffect& effect);
    // The effect system's entry for break effects; null starts nothing.
    static void setEffectStarter(EffectStarter starter);

    DamageRigidList() = default;
    ~DamageRigidList() = default;
    DamageRigidList(const DamageRigidList&) = delete;
    DamageRigidList& operator=(const DamageRigidList&) = delete;

    // Reads the file (size bytes) for the owner; see the header comment.
    // A missing or malformed file, a missing root element or a dead owner
    // leave the list empty.
    void load(EntityHandle owner, const void* data, uint32_t size, RigidBodyCollection* collection);

    // The controller that "CORE" break effects are attached to.
    void setEffectControler(cEspControler* controller) { effectControler_ = controller; }

    void setExternalFlags(uint32_t bits);
    float getTotalHp() const;
    // The level of the first unit with the (8-bit) id, -1 when none or when
    // that unit is destroyed.
    int8_t findLevelById(uint8_t id) const;

    // The hits the current levels' bodies took turned into damage; 1 when a
    // unit took a hit that counted (damaging or turned into no damage).
    int32_t applyHits();
    // The per-frame timers: deletion, effect keep, hides, timed breaks,
    // fade-out and group fades.
    void update();
    // The unit's level set to level - 1 (8-bit) and broken; false for an
    // index outside the loaded units or without an owner.
    bool forceBreak(uint32_t index, uint8_t level);

    // The command interpreters (see the source for the names).
    void runLevelCommands(uint32_t unit, uint8_t level);
    void runCommandSet(uint32_t unit, uint8_t setId);

    uint32_t getFlags() const { return flags_; }
    void clearFlags(uint32_t bits) { flags_ &= ~bits; }
    float getDeletionTimer() const { return deletionTimer_; }
    float getEffectKeep() const { return effectKeep_; }
    uint32_t getLoadedCount() const { return loadedUnits_; }
    bool isLoaded() const { return loaded_ != 0; }
    Record& record(uint32_t i) { return records_[i]; }
    const Record& record(uint32_t i) const { return records_[i]; }
    RigidBodyCollection* getCollection() const { return collection_; }

private:
    struct Owner {
        Entity* entity = nullptr;
        cObj* obj = nullptr;
        Behavior* behavior = nullptr;
    };
    bool resolveOwner(Owner* out) const;
    void breakLevel(uint32_t unit, uint8_t level, bool notify, const Hw::cVec4& position,
                    const Hw::cVec4& direction);
    void takeOverBodies(Record& r, uint8_t level);
    void startEffect(const Owner& owner, int32_t levelNode, const Hw::cVec4& position,
                     const Hw::cVec4& direction);
    // The owner's position and its offset from the world matrix, normalised.
    void poseOfOwner(const Owner& owner, Hw::cVec4* position, Hw::cVec4* direction) const;
    int32_t levelNode(const Record& r, uint32_t level) const;
    cMesh* findMesh(const cObj* owner, const char* name) const;
    void readNames(int32_t listNode, const Owner& owner, std::vector<phys::RigidBody*>* bodies,
                   std::vector<cMesh*>* meshes) const;
    void fadeUnit(Record& r, float dt, const Owner& owner);
    void fadeGroup(Record& r);

    uint32_t flags_ = 0;
    float deletionTimer_ = 0.0f;
    float effectKeep_ = 0.0f;
    std::vector<Record> records_;
    uint8_t loadedUnits_ = 0;
    cXmlBinary reader_;
    EntityHandle owner_;
    RigidBodyCollection* collection_ = nullptr;
    cEspControler* effectControler_ = nullptr;
    uint32_t loaded_ = 0;
};

// Command token helpers: the number that follows the first occurrence of
// name in token, read in base 16 or 10 up to maxDigits digits (0: no
// limit), stopping at the first other character; 0 when none follows.
uint32_t DamageCommandNumber(const char* token, const char* name, uint32_t base, uint32_t maxDigits);
