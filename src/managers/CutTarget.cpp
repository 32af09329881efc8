#include "managers/CutTarget.h"

#include "behavior/Entity.h"
#include "enemy/BehaviorEmBase.h"
#include "managers/GameFlagWords.h"
#include "managers/ZangekiWork.h"
#include "system/file/ErrorLog.h"
#include "system/math/Vector.h"

#include <algorithm>
#include <cmath>

BehaviorEmBase* castToBehaviorEmBase(Behavior* behavior) { return behaviorCast<BehaviorEmBase>(behavior); }

namespace {

// Game flag word 12, bit 31 refuses registrations.
bool registrationsBlocked() { return testGameFlagWordBit(12, 31); }

Hw::cVec3 normalised(const Hw::cVec3& v)
{
    const float l = std::sqrt(Vec3Dot(v, v));
    return l > 0.0f && std::isfinite(l) ? Hw::cVec3{v.x / l, v.y / l, v.z / l} : Hw::cVec3{0, 0, 0};
}
Hw::cVec3 row(const Hw::cMatrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
Hw::cVec3 xyz(const Hw::cVec4& v) { return {v.x, v.y, v.z}; }

// A record's position carried into the world by the part's matrix: turned
// by its rotation with each row's scale removed, then moved.
Hw::cVec3 targetPoint(const CutTarget& record, const Hw::cMatrix& part)
{
    const Hw::cVec3 r0 = normalised(row(part, 0)), r1 = normalised(row(part, 1)), r2 = normalised(row(part, 2));
    const Hw::cVec4& p = record.position;
    return {p.x * r0.x + p.y * r1.x + p.z * r2.x + part.m[3][0], p.x * r0.y + p.y * r1.y + p.z * r2.y + part.m[3][1],
            p.x * r0.z + p.y * r1.z + p.z * r2.z + part.m[3][2]};
}

template <class T>
void copyBounded(const std::vector<T>& from, std::vector<T>& out, uint32_t capacity)
{
    out.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(from.size(), capacity)));
}

// A marker of the record with the given scale and cut result.
CutMarker markerOf(const CutTarget& r, float scale, uint32_t result)
{
    CutMarker m;
    m.entity = r.entity.value();
    m.partNo = static_cast<int32_t>(r.partNo);
    m.id = r.id;
    m.scale = scale;
    m.cutState = r.cutState;
    m.result = result;
    m.markerFlags = r.markerFlags;
    return m;
}

bool isMarkedStageObject(uint32_t objId) { return objId == 0xf0086 || objId == 0xf0087 || objId == 0xf0089; }

}  // namespace

// ---- the record --------------------------------------------------------------

CutTarget::CutTarget(const Entity* owner, uint32_t k, uint32_t part, const Hw::cVec4& pos, const Hw::cVec4& rot,
                     float sz, float spr, float countdown)
    : kind(k), partNo(part), position(pos), rotation(rot), size(sz), spread(spr), removeCountdown(countdown)
{
    entity.set(owner);
}

bool CutTarget::sameTarget(const CutTarget& o) const
{
    auto eq4 = [](const Hw::cVec4& a, const Hw::cVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; };
    return entity == o.entity && kind == o.kind && (kind == kEnemy || kind == kMechanical || partNo == o.partNo) &&
           eq4(position, o.position) && eq4(rotation, o.rotation) && size == o.size && spread == o.spread;
}

// ---- the table -----------------------------------------------------------------

CutTargetTable& CutTargetTable::instance()
{
    static CutTargetTable table;
    return table;
}

CutTargetTable::Guard::Guard(CutTargetTable& table) : lock_(table.lock_)
{
    if (!lock_.isInitialized()) return;
    lock_.lock();
    held_ = true;
}

CutTargetTable::Guard::~Guard()
{
    if (held_) lock_.unlock();
}

void CutTargetTable::setup()
{
    lock_.initialize();
    Guard guard(*this);
    for (uint8_t& f : freeIds_) f = 1;
    records_.clear();
    records_.reserve(kIds);
    idList_.clear();
    idList_.reserve(kIds);
    heldEntities_.clear();
    heldEntities_.reserve(kIds);
    markers_.clear();
    markers_.reserve(kMarkers);
    screenMarks_.clear();
    screenMarks_.reserve(kMarkers);
    planeTolerance = 0.005f;
    markerScale = 3.0f;
    defaultCutDistance_ = 3.5f;
    playerHandle_.reset();
    lastId_ = 0;
}

void CutTargetTable::cleanup()
{
    {
        Guard guard(*this);
        if (!guard.held()) return;
        std::vector<CutTarget>().swap(records_);
        std::vector<int32_t>().swap(idList_);
        std::vector<EntityHandle>().swap(heldEntities_);
        std::vector<CutMarker>().swap(markers_);
        std::vector<CutScreenMark>().swap(screenMarks_);
        lastId_ = 0;
    }
    lock_.terminate();
}

CutTarget* CutTargetTable::find(int32_t id)
{
    for (CutTarget& r : records_)
        if (r.id == id) return &r;
    return nullptr;
}

void CutTargetTable::removeAt(size_t i)
{
    const int32_t id = records_[i].id;
    if (id >= 0 && id < static_cast<int32_t>(kIds)) freeIds_[id] = 1;
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
}

void CutTargetTable::removeId(int32_t id)
{
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].id == id) return removeAt(i);
}

int32_t CutTargetTable::registerEntity(const CutTarget& in)
{
    Guard guard(*this);
    if (!guard.held() || registrationsBlocked()) return -1;
    if (in.id >= 0 && find(in.id) != nullptr) return -1;
    for (const CutTarget& r : records_)
        if (r.sameTarget(in)) return -1;
    CutTargetServices& s = cutTargetServices();
    Entity* owner = in.entity.getEntity();
    if (owner != nullptr && s.debrisGroupFlagged(owner)) return -1;
    // The id is taken before any side effect: a full table changes nothing.
    int32_t id = -1;
    for (uint32_t i = 0; i < kIds; ++i)
        if (freeIds_[i] != 0) {
            id = static_cast<int32_t>(i);
            break;
        }
    if (id < 0 || records_.size() >= kIds) return -1;
    const bool enemyKind = in.kind == CutTarget::kEnemy || in.kind == CutTarget::kMechanical;
    if (enemyKind && owner != nullptr) {
        if (!s.claimOneTargetMark(owner)) return -1;
        if (s.isEnemy(owner)) s.flagDebrisGroup(owner);
    }
    freeIds_[id] = 0;
    CutTarget record = in;
    record.id = id;
    lastId_ = id;
    if (s.easyAssist() != 0) record.size *= 2.0f;
    records_.push_back(record);
    if (enemyKind && owner != nullptr && s.isEnemy(owner)) s.noteDebrisTarget(owner);
    return id;
}

void CutTargetTable::unregister(int32_t id)
{
    Guard guard(*this);
    removeId(id);
}

void CutTargetTable::unregisterByEntityKind(const Entity* entity, uint32_t kind)
{
    Guard guard(*this);
    EntityHandle h;
    h.set(entity);
    for (size_t i = 0; i < records_.size();) {
        if (records_[i].entity == h && records_[i].kind == kind)
            removeAt(i);
        else
            ++i;
    }
}

CutTarget& CutTargetTable::copyRecord(CutTarget& out, int32_t id)
{
    out = CutTarget{};
    tryCopyRecord(out, id);
    return out;
}

bool CutTargetTable::tryCopyRecord(CutTarget& out, int32_t id)
{
    Guard guard(*this);
    if (const CutTarget* r = find(id)) {
        out = *r;
        return true;
    }
    return false;
}

bool CutTargetTable::contains(int32_t id)
{
    Guard guard(*this);
    return find(id) != nullptr;
}

bool CutTargetTable::containsEqual(const CutTarget& record)
{
    Guard guard(*this);
    for (const CutTarget& r : records_)
        if (r.sameTarget(record)) return true;
    return false;
}

uint32_t CutTargetTable::count()
{
    Guard guard(*this);
    return static_cast<uint32_t>(records_.size());
}

void CutTargetTable::setCutLocked(CutTarget& r, uint32_t value)
{
    r.cutState = value;
    r.removeCountdown = kCutFrames;
}

void CutTargetTable::setCut(int32_t id, uint32_t value)
{
    Guard guard(*this);
    if (CutTarget* r = find(id)) setCutLocked(*r, value);
}

#define CUT_TARGET_SETTER(name, field, type)             \
    void CutTargetTable::name(int32_t id, type value)    \
    {                                                    \
        Guard guard(*this);                              \
        if (CutTarget* r = find(id)) r->field = value;   \
    }
CUT_TARGET_SETTER(setValue, enabled, uint32_t)
CUT_TARGET_SETTER(setFloat, cutDistance, float)
CUT_TARGET_SETTER(setCoolDown, coolDown, float)
CUT_TARGET_SETTER(setMarkerFlags, markerFlags, uint32_t)
CUT_TARGET_SETTER(setPlaneHit, planeHit, uint32_t)
CUT_TARGET_SETTER(setUserWord, userWord, uint32_t)
#undef CUT_TARGET_SETTER

bool CutTargetTable::isCoolingDown(int32_t id)
{
    Guard guard(*this);
    const CutTarget* r = find(id);
    return r != nullptr && r->coolDown > 0.0f;
}

uint32_t CutTargetTable::getPlaneHit(int32_t id)
{
    Guard guard(*this);
    const CutTarget* r = find(id);
    return r != nullptr ? r->planeHit : 0u;
}

uint32_t CutTargetTable::getUserWord(int32_t id)
{
    Guard guard(*this);
    const CutTarget* r = find(id);
    return r != nullptr ? r->userWord : 0u;
}

void CutTargetTable::collectLocked(uint32_t kind)
{
    idList_.clear();
    const bool all = kind == CutTarget::kSelectA || kind == CutTarget::kSelectB || kind == CutTarget::kSelectAll;
    for (const CutTarget& r : records_) {
        if (idList_.size() >= kIds) break;
        const uint32_t k =
            (r.kind == CutTarget::kMechanical || r.kind == CutTarget::kEnemyAlt) && kind == CutTarget::kEnemy
                ? CutTarget::kEnemy
                : r.kind;
        if (all || k == kind) idList_.push_back(r.id);
    }
}

std::vector<int32_t> CutTargetTable::collectByKind(uint32_t kind)
{
    Guard guard(*this);
    collectLocked(kind);
    return idList_;
}

std::vector<int32_t> CutTargetTable::collectByEntityKind(const Entity* entity, uint32_t kind)
{
    if (entity == nullptr) return collectByKind(kind);
    Guard guard(*this);
    EntityHandle h;
    h.set(entity);
    idList_.clear();
    for (const CutTarget& r : records_)
        if (r.entity == h && r.kind == kind) idList_.push_back(r.id);
    return idList_;
}

uint32_t CutTargetTable::holdEntity(const EntityHandle& handle)
{
    Guard guard(*this);
    for (const EntityHandle& h : heldEntities_)
        if (h == handle) return 0;
    if (heldEntities_.size() >= kIds) {
        Hw::cErrorLog::instance().warning("cut targets: held-entity list full, handle %08x dropped", handle.value());
        return 1;
    }
    heldEntities_.push_back(handle);
    return 1;
}

void CutTargetTable::releaseEntity(const EntityHandle& handle)
{
    Guard guard(*this);
    std::erase(heldEntities_, handle);
}

bool CutTargetTable::isHeld(const EntityHandle& handle)
{
    Guard guard(*this);
    for (const EntityHandle& h : heldEntities_)
        if (h == handle) return true;
    return false;
}

void CutTargetTable::setDefaultCutDistance(float distance)
{
    Guard guard(*this);
    defaultCutDistance_ = distance;
}

float CutTargetTable::defaultCutDistance()
{
    Guard guard(*this);
    return defaultCutDistance_;
}

void CutTargetTable::clearHeld()
{
    Guard guard(*this);
    heldEntities_.clear();
}

void CutTargetTable::resetPlayerHandle()
{
    Guard guard(*this);
    playerHandle_.reset();
}

bool CutTargetTable::pushMarker(const CutMarker& marker)
{
    if (markers_.size() >= kMarkers) {
        Hw::cErrorLog::instance().warning("cut targets: marker list full, marker of target %d dropped", marker.id);
        return false;
    }
    markers_.push_back(marker);
    return true;
}

uint32_t CutTargetTable::markerCount()
{
    Guard guard(*this);
    return static_cast<uint32_t>(markers_.size());
}

void CutTargetTable::cutTarget(int32_t id, bool force)
{
    Guard guard(*this);
    cutTargetLocked(id, force);
}

void CutTargetTable::cutTargetLocked(int32_t id, bool force)
{
    CutTarget* found = find(id);
    if (found == nullptr || found->enabled == 0) return;
    CutTarget record = *found;
    CutTargetServices& s = cutTargetServices();
    Entity* owner = record.entity.getEntity();
    Hw::cMatrix part;
    if (owner == nullptr || !s.partMatrix(owner, record.partNo, &part)) return;
    const Hw::cVec3 point = targetPoint(record, part);

    Entity* player = s.player();
    float horizontal = 0.0f, full = 0.0f;
    if (player != nullptr) {
        const Hw::cVec3 d = Vec3Sub(point, xyz(s.position(player)));
        horizontal = std::sqrt(d.x * d.x + d.z * d.z);
        full = std::sqrt(Vec3Dot(d, d));
    }
    const float limit = record.cutDistance > 0.0f ? record.cutDistance : defaultCutDistance_;
    if (!force && horizontal > limit) return;

    record.line = Hw::cVec4{point, 1.0f};
    const bool near = ZangekiWork::instance().isNearCutPlane(record);
    if (near && player != nullptr) s.setBladeTimer(player, 1.2f * full);
    found->planeHit = near ? 1u : 0u;
    found->coolDown = kCoolDownFrames;

    // The marker: a line through the anchor across the camera's view.
    const Hw::cVec3 anchor = anchorFor(record, point);
    const Hw::cVec3 eye = xyz(s.cameraEye());
    const Hw::cVec3 across = normalised(Vec3Cross(normalised(Vec3Sub(anchor, eye)), xyz(s.cameraUp())));
    const float half = record.size * 0.01f;
    Hw::cVec4 a, b;
    s.project(&a,
              Hw::cVec4{{anchor.x - across.x * half, anchor.y - across.y * half, anchor.z - across.z * half}, 1.0f});
    s.project(&b,
              Hw::cVec4{{anchor.x + across.x * half, anchor.y + across.y * half, anchor.z + across.z * half}, 1.0f});
    CutMarker marker = markerOf(record, 1.0f, near ? 1u : 0u);
    marker.line = Hw::cVec4{{a.x, a.y, b.x}, b.y};
    pushMarker(marker);
}

void CutTargetTable::cutKind(uint32_t kind)
{
    Guard guard(*this);
    collectLocked(kind);
    const std::vector<int32_t> ids = idList_;
    for (int32_t id : ids) cutTargetLocked(id, kind == CutTarget::kSelectAll);
}

void CutTargetTable::cutEntity(const Entity* entity, uint32_t selector)
{
    Guard guard(*this);
    std::vector<int32_t> ids;
    for (const CutTarget& r : records_) {
        Entity* owner = r.entity.getEntity();
        if (owner == nullptr || (entity != nullptr && owner != entity)) continue;
        if ((selector == CutTarget::kSelectA || selector == CutTarget::kSelectB) && r.kind != selector) continue;
        ids.push_back(r.id);
    }
    for (int32_t id : ids) cutTargetLocked(id, false);
}

void CutTargetTable::cutAndMark(int32_t id)
{
    Guard guard(*this);
    CutTarget* r = find(id);
    if (r == nullptr) return;
    setCutLocked(*r, 1);
    CutMarker marker = markerOf(*r, markerScale * r->size, 0);
    marker.line = r->line;
    pushMarker(marker);
    removeId(id);
}

void CutTargetTable::testPlane(const Hw::cMatrix& plane)
{
    Guard guard(*this);
    CutTargetServices& s = cutTargetServices();
    collectLocked(CutTarget::kBoard);
    const std::vector<int32_t> ids = idList_;
    const Hw::cVec3 normal = row(plane, 2), origin = row(plane, 3);
    for (int32_t id : ids) {
        CutTarget* r = find(id);
        if (r == nullptr) continue;
        Entity* owner = r->entity.getEntity();
        Hw::cMatrix part;
        if (owner == nullptr || !s.partMatrix(owner, r->partNo, &part) || s.cutInProgress(owner)) continue;
        const Hw::cVec3 toOwner = Vec3Sub(xyz(s.position(owner)), origin);
        if (Vec3Dot(toOwner, toOwner) > 2.6f * 2.6f) continue;
        const float distance = Vec3Dot(normal, Vec3Sub(row(part, 3), origin));
        if (std::fabs(distance) > planeTolerance * r->size) continue;
        setCutLocked(*r, 1);
        if (s.isEnemy(owner) || isMarkedStageObject(owner->getObjId())) pushMarker(markerOf(*r, markerScale, 0));
    }
}

bool CutTargetTable::testBlowLocked(const CutTarget& r, const Hw::cMatrix& blow, float width)
{
    CutTargetServices& s = cutTargetServices();
    Entity* owner = r.entity.getEntity();
    Hw::cMatrix part;
    if (owner == nullptr || !s.hasBehavior(owner) || !s.partMatrix(owner, r.partNo, &part)) return false;
    const Hw::cVec3 p = targetPoint(r, part);
    // The blow's plane: the up vector turned by its normalised rows.
    const Hw::cVec3 n = normalised(row(blow, 1));
    const float d = std::fabs(Vec3Dot(n, p) - Vec3Dot(n, row(blow, 3)));
    return d <= (r.size + width) * 0.01f;
}

bool CutTargetTable::testBlow(int32_t id, const Hw::cMatrix& blow, float width)
{
    Guard guard(*this);
    const CutTarget* r = find(id);
    return r != nullptr && testBlowLocked(*r, blow, width);
}

bool CutTargetTable::hitEntity(const Entity* entity, const Hw::cMatrix& blow, int32_t id, float width, bool testOnly)
{
    Guard guard(*this);
    collectLocked(CutTarget::kStageObject);
    const std::vector<int32_t> ids = idList_;
    EntityHandle h;
    h.set(entity);
    for (int32_t candidate : ids) {
        CutTarget* r = find(candidate);
        if (r == nullptr || r->entity != h || (id != -1 && r->id != id) || r->enabled == 0) continue;
        if (r->cutState != 0 || !testBlowLocked(*r, blow, width)) continue;
        if (testOnly) return true;
        setCutLocked(*r, 1);
        pushMarker(markerOf(*r, markerScale * r->size, 0));
        removeId(candidate);
        return true;
    }
    return false;
}

bool CutTargetTable::hitBoard(const Entity* entity, const Hw::cMatrix& blow, float width)
{
    Guard guard(*this);
    EntityHandle h;
    h.set(entity);
    for (CutTarget& r : records_) {
        if (r.kind != CutTarget::kBoard || r.entity != h || !testBlowLocked(r, blow, width)) continue;
        setCutLocked(r, 1);
        Entity* owner = r.entity.getEntity();
        if (cutTargetServices().isEnemy(owner) || isMarkedStageObject(owner->getObjId()))
            pushMarker(markerOf(r, r.size, 0));
        return true;
    }
    return false;
}

void CutTargetTable::copyMarkers(std::vector<CutMarker>& out, uint32_t capacity)
{
    Guard guard(*this);
    copyBounded(markers_, out, capacity);
}

void CutTargetTable::copyScreenMarks(std::vector<CutScreenMark>& out, uint32_t capacity)
{
    Guard guard(*this);
    copyBounded(screenMarks_, out, capacity);
}

void CutTargetTable::frameUpdate()
{
    Guard guard(*this);
    if (!guard.held()) return;
    for (size_t i = 0; i < records_.size();) {
        if (records_[i].entity.getEntity() == nullptr)
            removeAt(i);
        else
            ++i;
    }
    // Each record once: a removal leaves the index where it is.
    for (size_t i = 0; i < records_.size();) {
        CutTarget& r = records_[i];
        if (r.coolDown > 0.0f) r.coolDown = std::max(0.0f, r.coolDown - 1.0f);
        if (r.removeCountdown > 0.0f) {
            r.removeCountdown -= 1.0f;
            if (r.removeCountdown <= 0.0f) {
                removeAt(i);
                continue;
            }
        }
        ++i;
    }
    std::erase_if(heldEntities_, [](const EntityHandle& h) { return h.getEntity() == nullptr; });
    markers_.clear();
    screenMarks_.clear();
}
