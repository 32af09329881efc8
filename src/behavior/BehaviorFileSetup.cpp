// The actor's set-up from the files of its object package: the per-life
// defaults and the cloth, the versus filter of "_param.bxm", the item drop
// rates, the battle parameters, the rigid bodies of "_col.hkx", the unique
// record and the readiness marks, and the hand-over from the actor a piece
// was cut from. A missing file is never an error: its feature is absent.
#include <cstring>

#include "battle/BattleServices.h"
#include "behavior/Behavior.h"
#include "behavior/BehaviorDatabase.h"
#include "behavior/BehaviorEmBody.h"
#include "behavior/BehaviorMemberHeap.h"
#include "behavior/Entity.h"
#include "enemy/BehaviorEmBase.h"
#include "havok/collision/RigidBodyCollision.h"
#include "lib/xml/XmlBinary.h"
#include "model/Cloth.h"
#include "object/ItemRateTable.h"
#include "phase/PhaseManager.h"
#include "stage/StageServices.h"
#include "system/file/FilePackage.h"
#include "system/save/SaveBlock.h"

const ObjClassInfo BehaviorEmBody::kClassInfo{&Behavior::kClassInfo};

namespace {
struct ClothFiles {
    const char* param;
    const char* wind;
    const char* hit;
};
constexpr ClothFiles kMainCloth{"_0_0_clp.bxm", "_0_0_clw.bxm", "_0_0_clh.bxm"};
constexpr ClothFiles kSecondCloth{"_0_1_clp.bxm", "_0_1_clw.bxm", "_0_1_clh.bxm"};

const void* findFile(const Hw::cFilePackage& package, const char* name, uint32_t* size)
{
    const void* data = package.findFileData(name, 0);
    *size = data != nullptr ? package.findFileSizeBySubstring(name, 0) : 0;
    return data;
}

enum class ClothResult { Absent, Made, SetupFailed, OutOfMemory };

// A cloth from the parameter file with the wind and hit files when
// present; a parameter file that does not set up leaves no cloth.
ClothResult makeCloth(Behavior& b, const Hw::cFilePackage& package, const ClothFiles& files, cCloth*& member)
{
    uint32_t size = 0;
    const void* param = findFile(package, files.param, &size);
    if (param == nullptr) return ClothResult::Absent;
    cCloth* cloth = newOnBehaviorHeap<cCloth>();
    if (cloth == nullptr) return ClothResult::OutOfMemory;
    if (!cloth->loadParam(param, size, &b, &b, 0.5f)) {
        deleteOnBehaviorHeap(cloth);
        return ClothResult::SetupFailed;
    }
    if (const void* wind = findFile(package, files.wind, &size)) cloth->loadWind(wind, size, &b);
    if (const void* hit = findFile(package, files.hit, &size)) cloth->loadHit(hit, size, &b);
    deleteOnBehaviorHeap(member);
    member = cloth;
    return ClothResult::Made;
}

uint32_t itemRateId(int32_t id, uint32_t objId)
{
    const uint32_t v = id == -1 ? objId : uint32_t(id);
    return v == 0x20071u || v == 0x20081u ? v - 1 : v;
}
}  // namespace

bool Behavior::setup()
{
    velocity = {};
    lockonPartIndex = targetPartIndex = aimPartIndex = -1;
    lockonScale = 1.0f;
    timeRateValue = timeRateValue2 = timeRateValue3 = 1.0f;
    timeRateDelay = timeRateDuration = timeRateDelay2 = timeRateDuration2 = timeRateDelay3 = timeRateDuration3 = 0;
    readyMarked = 0;
    clothUpdate = 0;
    groundSupportDistance = 0.1f;
    collisionGroup = 0;
    motionStarted = motionCollisionsWereActive = motionCollisionsActive = 0;
    groundAttribute = 0;
    setUserWordA(0);

    const uint32_t typeId = objectId;
    if (typeId == 0x60330u || typeId == 0x60332u) {
        const ClothResult r = makeCloth(*this, filePackage, kSecondCloth, cloth);
        if (r == ClothResult::OutOfMemory) return false;
        if (r == ClothResult::Made) clothUpdate = 1;
    } else {
        const ClothResult r = makeCloth(*this, filePackage, kMainCloth, cloth);
        if (r == ClothResult::OutOfMemory) return false;
        if (r != ClothResult::Absent) clothUpdate = 1;
        if (typeId == 0x20110u && makeCloth(*this, filePackage, kSecondCloth, cloth2) == ClothResult::OutOfMemory)
            return false;
    }

    setUserWordB(1);
    collisionScale = 1.0f;
    hookM();
    debrisListGroup = debrisGroupId;
    inheritWordA = inheritWordB = 1;
    return true;
}

bool Behavior::loadCloth(const Hw::cFilePackage& package)
{
    if (makeCloth(*this, package, kMainCloth, cloth) != ClothResult::Made) return false;
    clothUpdate = 1;
    return true;
}

uint32_t Behavior::loadVersusFilter() const
{
    uint32_t size = 0;
    const void* file = findFile(filePackage, "_param.bxm", &size);
    cXmlBinary xml;
    if (file == nullptr || xml.attach(file, size) == 0) return 0;
    static constexpr const char* kKeys[15] = {"Pl01", "Pl02", "Pl03", "Pl04", "Pl05", "Em01", "Em02", "Em03",
                                              "Em04", "Em05", "Em06", "Em07", "Em08", "Em09", "Em10"};
    uint32_t mask = 0;
    for (uint32_t i = 0; i < 15; ++i) {
        const uint32_t bit = i < 5 ? 1u << i : 1u << (16 + i - 5);
        const int32_t node = xml.findChild(xml.getRoot(), kKeys[i]);
        uint32_t value = 1;
        if (node >= 0) xml.getNodeValueU32(node, &value);
        if (node < 0 || value != 0) mask |= bit;
    }
    return mask == 0x03FF001Fu ? 0 : mask;
}

void Behavior::applyVersusFilter()
{
    versusFilter = loadVersusFilter();
    if (rigidBodies != nullptr && rigidBodies->isValid()) rigidBodies->setVersusFilter(versusFilter);
}

const void* Behavior::loadItemRate(int32_t id)
{
    const void* file = filePackage.findFileData("_ItemRate.bxm", 0);
    if (file == nullptr) return nullptr;
    itemRate = ItemRateTable::load(itemRateId(id, objectId), file);
    return itemRate;
}

void Behavior::releaseItemRate(int32_t id)
{
    if (itemRate == nullptr) return;
    ItemRateTable::release(itemRateId(id, objectId));
    itemRate = nullptr;
}

const void* Behavior::registerBattleParameter()
{
    BattleParameterManager* manager = BattleParameterManager::getInstance();
    battleParameter = manager != nullptr ? manager->acquire(objectId, filePackage) : nullptr;
    return battleParameter;
}

void Behavior::unregisterBattleParameter()
{
    if (battleParameter == nullptr) return;
    if (BattleParameterManager* manager = BattleParameterManager::getInstance()) manager->release(objectId);
    battleParameter = nullptr;
}

bool Behavior::loadCollisionFile()
{
    const uint32_t index = filePackage.findNthFileIndex(0, "_col.hkx", 0);
    const void* data = index != 0xFFFFFFFFu ? filePackage.getFileData(index) : nullptr;
    if (data != nullptr && rigidBodies == nullptr) {
        auto* collision = newOnBehaviorHeap<RigidBodyCollision>();
        if (collision != nullptr) {
            collision->setup(entity, data, filePackage.getFileSize(index));
            rigidBodies = collision;
            collisionFileLoaded = 1;
            if ((modelFlags & kModelInstallationFixed) != 0) {
                rigidBodies->setFlagValueBits(0x200000, 1);
                rigidBodies->setUserDataFloat(1.0f);
            } else {
                rigidBodies->setFixed();
            }
        }
    }
    if (rigidBodies != nullptr) rigidBodies->setKeyframedWithParams(1);
    return true;
}

bool Behavior::attachUniqueRecord(BehaviorUniqueRecord* record)
{
    BehaviorDatabase* database = getBehaviorDatabase();
    if (database == nullptr) return false;
    if (record == nullptr) {
        uniqueRecord = database->allocateUniqueRecord();
    } else {
        uniqueRecord = record;
        record->addReference();
    }
    behaviorData = uniqueRecord != nullptr ? database->getOrCreate(uniqueRecord) : nullptr;
    return behaviorData != nullptr;
}

void Behavior::markReady()
{
    readyMarked = 1;
    if (behaviorData == nullptr) return;
    behaviorData->lock.lock();
    if (behaviorData->words[0] == 0) behaviorData->words[1] = objectId;
    behaviorData->words[0] = 1;
    behaviorData->lock.unlock();
}

void Behavior::markEntityStarted()
{
    if (entity == nullptr) return;
    uint32_t expected = 0;
    entity->started.compare_exchange_strong(expected, 1u);
}

void Behavior::takeOverFrom(Behavior* source)
{
    if (source == nullptr) return;
    debrisListGroup = source->debrisGroupId;
    if (const BehaviorEmBody* body = behaviorCast<BehaviorEmBody>(source)) {
        Entity* ownerEntity = body->ownerHandle.getEntity();
        BehaviorEmBase* owner = ownerEntity != nullptr ? behaviorCast<BehaviorEmBase>(ownerEntity->getBehavior()) : nullptr;
        if (owner != nullptr) {
            if (owner->debrisListGroup != 0 && behaviorCast<BehaviorEmBody>(this) == nullptr)
                DebrisHandleList::add(entity, owner->debrisValue, owner->debrisWord);
        } else {
            const uint32_t phase = PhaseManager::currentPhase();
            const uint32_t id = source->objectId;
            if (SaveBlock::isPhaseGroupC(phase) && (id == 0x2c08eu || id == 0x2c08fu)) DebrisHandleList::add(entity, 0, 0);
            if (SaveBlock::isPhaseGroupD(phase) && (id == 0x2808eu || id == 0x2808fu || id == 0x20133u))
                DebrisHandleList::add(entity, 0, 0);
        }
    } else if (source->debrisListGroup != 0) {
        DebrisHandleList::add(entity, 0, 0);
    }
    inheritWordA = source->inheritWordA;
    inheritWordB = source->inheritWordB;
}

void Behavior::releaseMemberServices()
{
    delete getAnimationSlotList();
    animationSlots = nullptr;
    unregisterBattleParameter();
    releaseItemRate(-1);
    releaseEspControlers();
    if (ConstraintList* links = constraintList()) {
        for (const Constraints& c : *links)
            if (Entity* driven = c.driven.getEntity(); driven != nullptr && driven != entity) driven->requestRelease();
        deleteOnBehaviorHeap(links);
        constraints = nullptr;
    }
    releaseCollisionLists();
    deleteOnBehaviorHeap(cloth2);
    deleteOnBehaviorHeap(cloth);
    if (rigidBodies != nullptr && collisionFileLoaded != 0) {
        collisionFileLoaded = 0;
        rigidBodies->~RigidBodyCollection();
        Hw::deallocate(rigidBodies, 0);
        rigidBodies = nullptr;
    }
}
