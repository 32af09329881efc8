#include "managers/LockonTarget.h"

#include "behavior/Entity.h"
#include "havok/PhysicsLock.h"
#include "havok/cast/RayCastManager.h"
#include "system/file/ErrorLog.h"

#include <cassert>

// ---- the record ------------------------------------------------------------

void LockonTarget::set(uint32_t en, const Entity* e, uint16_t partsNo, const float off[4], uint16_t sub, float r2,
                       float r, int32_t prio, uint32_t f)
{
    if (e == nullptr) return;
    entity.set(e);
    enabled = en;
    parts = partsNo;
    offset = Hw::cVec4{{off[0], off[1], off[2]}, off[3]};
    subNumber = sub;
    range2 = r2;
    range = r;
    priority = prio;
    flags = f;
    work = 0;
    spare = 0.0f;
    bonusPriority = 0;
    bonusRadius = 0.0f;
}

void LockonTarget::setBonus(uint16_t prio, float radius)
{
    flags |= kBonus;
    bonusPriority = prio;
    bonusRadius = radius;
}

void LockonTarget::reset()
{
    entity.reset();
    parts = kOwnMatrix;
    enabled = 0;
    subNumber = 0;
    flags = 0;
    work = 0;
}

void LockonTarget::release(RayCastHandle* castHandle)
{
    reset();
    if (slot != -1 && castHandle != nullptr) {
        RayCastManager& manager = RayCastManager::instance();
        if (manager.isRunning()) manager.releaseHandle(castHandle);
    }
    slot = -1;
}

bool LockonTarget::getWorldPosition(Hw::cVec3* out) const
{
    Entity* e = resolve();
    LockonServices& s = lockonServices();
    if (e == nullptr || !s.hasBehavior(e)) return false;
    Hw::cMatrix m;
    if (!s.partMatrix(e, parts, &m)) return false;
    const Hw::cVec4& o = offset;
    out->x = o.x * m.m[0][0] + o.y * m.m[1][0] + o.z * m.m[2][0] + m.m[3][0];
    out->y = o.x * m.m[0][1] + o.y * m.m[1][1] + o.z * m.m[2][1] + m.m[3][1];
    out->z = o.x * m.m[0][2] + o.y * m.m[1][2] + o.z * m.m[2][2] + m.m[3][2];
    return true;
}

bool LockonTarget::projectsOnScreen(const Hw::cVec3& p, Hw::cVec4* sp)
{
    LockonServices& s = lockonServices();
    s.project(sp, Hw::cVec4{{p.x, p.y, p.z}, 1.0f});
    return sp->w > 1.0f && sp->x > 0.0f && sp->x < s.screenWidth() && sp->y > 0.0f && sp->y < s.screenHeight();
}

bool LockonTarget::isOnScreen() const
{
    if (enabled == 0) return false;
    Hw::cVec3 p;
    Hw::cVec4 sp;
    return getWorldPosition(&p) && projectsOnScreen(p, &sp);
}

bool LockonTarget::isValid() const
{
    if ((flags & kInUse) == 0) return false;
    Entity* e = resolve();
    if (e == nullptr) return false;
    LockonServices& s = lockonServices();
    if (s.hasBehavior(e) && (!s.targetingEnabled(e) || s.isFinished(e))) return false;
    return enabled != 0;
}

// ---- the table's lock ------------------------------------------------------

namespace {
thread_local uint32_t tTableDepth = 0;
}

LockonTargetTable::Guard::Guard(LockonTargetTable& table) : lock_(table.lock_)
{
    if (!lock_.isInitialized()) return;
    // The physics world lock is always taken inside the table lock, never
    // around it.
    assert(tTableDepth != 0 || !PhysicsLock::isHeldByThisThread());
    lock_.lock();
    ++tTableDepth;
    held_ = true;
}

LockonTargetTable::Guard::~Guard()
{
    if (!held_) return;
    --tTableDepth;
    lock_.unlock();
}

// ---- lifetime --------------------------------------------------------------

LockonTargetTable& LockonTargetTable::instance()
{
    static LockonTargetTable table;
    return table;
}

LockonTargetTable::~LockonTargetTable()
{
    for (uint32_t i = kRecords; i-- > 0;) {
        RayCastManager& manager = RayCastManager::instance();
        if (castHandles_[i].work != nullptr && manager.isRunning()) manager.releaseHandle(&castHandles_[i]);
    }
    delete[] records_;
    records_ = nullptr;
    if (lock_.isInitialized()) lock_.terminate();
}

void LockonTargetTable::setup()
{
    if (!lock_.isInitialized()) lock_.initialize();
    Guard guard(*this);
    if (records_ == nullptr) records_ = new LockonTarget[kRecords];
    for (uint32_t i = 0; i < kRecords; ++i) records_[i].reset();
    entities_.reserve(kEntities);
    if (candidates_.capacity() < kCandidates) candidates_.reserve(kCandidates);
    candidates_.assign(kCandidates, Candidate{});
    for (Candidate& c : candidates_) c.copy.partsSpare = 0xffff;
    countWord_ = 0;
    handleWord_.reset();
}

void LockonTargetTable::releaseRecord(uint32_t i) { records_[i].release(&castHandles_[i]); }

void LockonTargetTable::reset()
{
    Guard guard(*this);
    RayCastManager& manager = RayCastManager::instance();
    for (uint32_t i = 0; i < kRecords; ++i)
        if (castHandles_[i].work != nullptr && manager.isRunning()) manager.releaseHandle(&castHandles_[i]);
    if (records_ == nullptr) return;
    for (uint32_t i = 0; i < kRecords; ++i)
        if (records_[i].slot != -1) releaseRecord(i);
}

void LockonTargetTable::cleanup()
{
    reset();
    {
        Guard guard(*this);
        delete[] records_;
        records_ = nullptr;
        entities_.clear();
        entities_.shrink_to_fit();
        candidates_.clear();
        candidates_.shrink_to_fit();
        handleWord_.reset();
    }
    if (lock_.isInitialized()) lock_.terminate();
}

void LockonTargetTable::update()
{
    {
        Guard guard(*this);
        if (!guard.held() || records_ == nullptr) return;
        for (uint32_t i = 0; i < kRecords; ++i)
            if ((records_[i].flags & LockonTarget::kInUse) != 0 && records_[i].resolve() == nullptr) releaseRecord(i);
        for (size_t i = 0; i < entities_.size();) {
            if (entities_[i].getEntity() == nullptr)
                entities_.erase(entities_.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }
    // The ready words belong to the records' owners; the pass only raises
    // them again (the owners read and write them without the lock).
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr) return;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        if ((r.flags & LockonTarget::kInUse) != 0 && r.enabled != 0 && r.slot != -1) r.ready = 1;
    }
}

// ---- records ---------------------------------------------------------------

uint32_t LockonTargetTable::add(const LockonTarget& record)
{
    Entity* entity = record.resolve();
    if (entity == nullptr) return kNoId;
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr) return kNoId;
    const uint32_t serial = counter_++;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        if ((r.flags & LockonTarget::kInUse) != 0) continue;
        r = record;
        r.flags |= LockonTarget::kInUse;
        r.serial = serial;
        r.slot = static_cast<int32_t>(i);
        bool listed = false;
        for (const EntityHandle& h : entities_) listed = listed || h.getEntity() == entity;
        if (!listed && entities_.size() < kEntities) entities_.push_back(record.entity);
        return serial;
    }
    // A full table keeps nothing; the caller must not take the consumed
    // serial for a registration.
    Hw::cErrorLog::instance().warning("lock-on table full: point of \"%s\" dropped", entity->getName());
    return kNoId;
}

LockonTarget* LockonTargetTable::findById(uint32_t serial)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr) return nullptr;
    for (uint32_t i = 0; i < kRecords; ++i)
        if ((records_[i].flags & LockonTarget::kInUse) != 0 && records_[i].serial == serial) return &records_[i];
    return nullptr;
}

void LockonTargetTable::removeById(uint32_t serial)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr) return;
    for (uint32_t i = 0; i < kRecords; ++i)
        if (records_[i].serial == serial && records_[i].slot != -1) releaseRecord(i);
}

void LockonTargetTable::removeByEntity(const Entity* entity)
{
    if (entity == nullptr) return;
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr) return;
    for (uint32_t i = 0; i < kRecords; ++i)
        if ((records_[i].flags & LockonTarget::kInUse) != 0 && records_[i].resolve() == entity) releaseRecord(i);
}

void LockonTargetTable::setEnabledByEntity(const Entity* entity, uint32_t value)
{
    if (entity == nullptr) return;
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr) return;
    for (uint32_t i = 0; i < kRecords; ++i)
        if ((records_[i].flags & LockonTarget::kInUse) != 0 && records_[i].resolve() == entity)
            records_[i].enabled = value;
}

void LockonTargetTable::setEnabledByEntityPart(const Entity* entity, uint16_t subNumber, uint32_t value)
{
    if (entity == nullptr) return;
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr) return;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        if ((r.flags & LockonTarget::kInUse) != 0 && r.subNumber == subNumber && r.resolve() == entity)
            r.enabled = value;
    }
}

void LockonTargetTable::clearMarks()
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr) return;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        if ((r.flags & LockonTarget::kInUse) == 0) continue;
        r.ownerByte = 0;
        r.currentMark = 0;
        r.preferredMark = 0;
        r.thirdMark = 0;
    }
}

LockonTarget* LockonTargetTable::getCurrentTarget()
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr) return nullptr;
    LockonTarget* current = nullptr;
    LockonTarget* preferred = nullptr;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        if ((r.flags & LockonTarget::kInUse) == 0) continue;
        if (r.currentMark != 0) current = &r;
        if (r.preferredMark != 0) preferred = &r;
    }
    return current ? current : preferred;
}

void LockonTargetTable::copyUsed(LockonTargetList& out)
{
    out.items.clear();
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr) return;
    for (uint32_t i = 0; i < kRecords; ++i)
        if ((records_[i].flags & LockonTarget::kInUse) != 0 && !out.pushBack(records_[i])) break;
}

void LockonTargetTable::copyByEntity(const Entity* entity, LockonTargetList& out)
{
    out.items.clear();
    if (entity == nullptr) return;
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr) return;
    for (uint32_t i = 0; i < kRecords; ++i) {
        const LockonTarget& r = records_[i];
        if ((r.flags & LockonTarget::kInUse) != 0 && r.resolve() == entity && !out.pushBack(r)) break;
    }
}

uint32_t LockonTargetTable::collectEntities(const LockonTargetList& records)
{
    constexpr uint32_t kMax = 16;
    Entity* seen[kMax];
    uint32_t count = 0;
    Guard guard(*this);
    for (const LockonTarget& r : records.items) {
        Entity* e = r.resolve();
        if (e == nullptr) continue;
        bool listed = false;
        for (uint32_t k = 0; k < count; ++k) listed = listed || seen[k] == e;
        if (!listed && count < kMax) seen[count++] = e;
    }
    return count;
}

uint32_t LockonTargetTable::registeredEntityCount()
{
    Guard guard(*this);
    return static_cast<uint32_t>(entities_.size());
}
