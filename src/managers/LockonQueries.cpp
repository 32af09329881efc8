// The searches over the lock-on target table.
#include "managers/LockonTarget.h"

#include "behavior/Entity.h"
#include "system/math/Angle.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

Hw::cVec4 v4(const Hw::cVec3& p) { return Hw::cVec4{{p.x, p.y, p.z}, 1.0f}; }
Hw::cVec3 v3(const Hw::cVec4& p) { return Hw::cVec3{p.x, p.y, p.z}; }

float distSq(const Hw::cVec3& a, const Hw::cVec4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool inUse(const LockonTarget& r) { return (r.flags & LockonTarget::kInUse) != 0; }

// The angle test: the wrapped yaw from the asker to the point, less the
// given yaw, at most maxAngle either way.
bool inAngle(Entity* asker, const Hw::cVec3& p, float yaw, float maxAngle, float* angle = nullptr)
{
    const float a = std::fabs(WrapAngle(lockonServices().yawTo(asker, v4(p)) - yaw));
    if (angle) *angle = a;
    return a <= maxAngle;
}

bool inRange(const Hw::cVec3& p, const Hw::cVec4& from, float range)
{
    return distSq(p, from) < range * range;
}

}  // namespace

// ---- the candidate list ------------------------------------------------------

namespace {

struct SortKey {
    float key;
    int32_t index;
};

// The quicksort on keys and places alone: it moves entries exactly as it
// would move the whole entries, so the final places are the same.
void quicksortKeys(SortKey* a, int32_t first, int32_t last)
{
    while (first < last) {
        const float pivot = a[(first + last) / 2].key;
        int32_t i = first, j = last;
        do {
            while (a[i].key < pivot) ++i;
            while (pivot < a[j].key) --j;
            if (i <= j) {
                if (i != j) std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (first < j) quicksortKeys(a, first, j);
        first = i;
    }
}

}  // namespace

void LockonTargetTable::sortCandidates(Candidate* a, int32_t first, int32_t last)
{
    if (first >= last) return;
    // Sorting small key records and then moving each entry once costs far
    // less than swapping whole entries.
    thread_local std::vector<SortKey> keys;
    thread_local std::vector<Candidate> moved;
    const int32_t n = last - first + 1;
    keys.resize(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) keys[static_cast<size_t>(k)] = SortKey{a[first + k].key, first + k};
    quicksortKeys(keys.data(), 0, n - 1);
    moved.resize(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) moved[static_cast<size_t>(k)] = a[keys[static_cast<size_t>(k)].index];
    std::copy(moved.begin(), moved.end(), a + first);
}

void LockonTargetTable::sortList()
{
    if (!candidates_.empty()) sortCandidates(candidates_.data(), 0, static_cast<int32_t>(candidates_.size()) - 1);
}

void LockonTargetTable::addCandidate(Entity* entity, float key, LockonTarget* record, bool merge)
{
    if (merge) {
        bool lowered = false;
        for (Candidate& c : candidates_) {
            if (c.entity == entity && c.key > key) {
                c.key = key;
                lowered = true;
            }
        }
        if (lowered) return;
    }
    Candidate c;
    c.entity = entity;
    c.key = key;
    c.copy = *record;
    c.record = record;
    candidates_.push_back(c);
}

// ---- cone searches -----------------------------------------------------------

bool LockonTargetTable::collectInCone(std::vector<LockonTarget*>& out, Entity* asker, float yaw, float maxAngle,
                                      float extra)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || asker == nullptr) return false;
    const Hw::cVec4 from = lockonServices().position(asker);
    bool any = false;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        if (!inUse(r) || !r.getWorldPosition(&p) || r.ready == 0 || !r.isLockable() || r.resolve() == asker) continue;
        if (r.priority < -1 || !inRange(p, from, r.range + extra) || !inAngle(asker, p, yaw, maxAngle)) continue;
        out.push_back(&r);
        any = true;
    }
    return any;
}

bool LockonTargetTable::collectInConeCopies(LockonTargetList& out, Entity* asker, float yaw, float maxAngle,
                                            float extra)
{
    Guard guard(*this);
    out.items.clear();
    std::vector<LockonTarget*> found;
    if (!collectInCone(found, asker, yaw, maxAngle, extra)) return false;
    for (LockonTarget* r : found)
        if (!out.pushBack(*r)) break;
    return true;
}

// kind 0: no-lock points; 1: marked points; 2: blade-mode points.
bool LockonTargetTable::collectFlagged(LockonTargetList& out, Entity* asker, float yaw, float maxAngle, float extra,
                                       int kind)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || asker == nullptr) return false;
    LockonServices& s = lockonServices();
    const Hw::cVec4 from = s.position(asker);
    candidates_.clear();
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        if (!inUse(r) || !r.getWorldPosition(&p)) continue;
        Entity* e = r.resolve();
        if (e == nullptr || e == asker) continue;
        if (kind == 0) {
            if (r.ready == 0 || !r.isValid() || (r.flags & LockonTarget::kNoLock) == 0) continue;
        } else {
            const uint32_t bit = kind == 1 ? LockonTarget::kMarked : LockonTarget::kBlade;
            if ((kind == 1 && r.ready == 0) || (r.flags & bit) == 0 || s.isFinished(e)) continue;
        }
        if (!inRange(p, from, r.range + extra)) continue;
        if (kind == 2) {
            Hw::cVec4 sp;
            if (!inAngle(asker, p, yaw, maxAngle) && !LockonTarget::projectsOnScreen(p, &sp)) continue;
        } else if (!inAngle(asker, p, yaw, maxAngle)) {
            continue;
        }
        addCandidate(e, distSq(p, from), &r, true);
    }
    sortList();
    out.items.clear();
    for (const Candidate& c : candidates_)
        if (!out.pushBack(c.copy)) break;
    return !candidates_.empty();
}

bool LockonTargetTable::collectNoLockInCone(LockonTargetList& out, Entity* asker, float yaw, float maxAngle,
                                            float extra)
{
    return collectFlagged(out, asker, yaw, maxAngle, extra, 0);
}

bool LockonTargetTable::collectMarkedInCone(LockonTargetList& out, Entity* asker, float yaw, float maxAngle,
                                            float extra)
{
    return collectFlagged(out, asker, yaw, maxAngle, extra, 1);
}

bool LockonTargetTable::collectBladeTargets(LockonTargetList& out, Entity* asker, float yaw, float maxAngle,
                                            float extra)
{
    return collectFlagged(out, asker, yaw, maxAngle, extra, 2);
}

// ---- visibility ----------------------------------------------------------------

uint32_t LockonTargetTable::countVisibleImpl(const Hw::cVec4& start, Entity* asker, float extra)
{
    LockonServices& s = lockonServices();
    const uint32_t group = s.collisionGroup(asker);
    const bool requestForm = s.phaseGroupCorD();
    uint32_t count = 0;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        if (!inUse(r) || !r.getWorldPosition(&p) || r.ready == 0 || !r.isLockable()) continue;
        Entity* e = r.resolve();
        if (e == asker || !inRange(p, start, r.range + extra)) continue;
        Entity* owners[2] = {nullptr, nullptr};
        if (!s.castRay(v3(start), p, kLockCheckLayer, group, "LockCheck", requestForm, owners)) {
            ++count;
            continue;
        }
        for (Entity* o : owners)
            if (o != nullptr && o == e) ++count;
    }
    return count;
}

uint32_t LockonTargetTable::countVisible(Entity* asker, float extra)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || asker == nullptr) return 0;
    return countVisibleImpl(lockonServices().targetPartsPosition(asker), asker, extra);
}

uint32_t LockonTargetTable::countVisibleFrom(const Hw::cVec4& point, Entity* asker, float extra)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || asker == nullptr) return 0;
    return countVisibleImpl(point, asker, extra);
}

// ---- single picks ----------------------------------------------------------------

LockonTarget* LockonTargetTable::findComboTarget(Entity* asker, float maxDistance)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || asker == nullptr) return nullptr;
    LockonServices& s = lockonServices();
    const Hw::cVec4 from = s.position(asker);
    const Hw::cVec3 start{from.x, from.y + 0.8f, from.z};
    const uint32_t group = s.collisionGroup(asker);
    const float limit = maxDistance * maxDistance;
    float bestA = limit, bestB = limit;
    LockonTarget *a = nullptr, *b = nullptr;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        if (!inUse(r) || !r.getWorldPosition(&p) || r.ready == 0 || !r.isLockable()) continue;
        Entity* t = r.resolve();
        if (t == asker) continue;
        Entity* owners[2] = {nullptr, nullptr};
        bool blocked = false;
        if (s.castRay(start, p, kComboLayer, group, "Xcombo", false, owners)) {
            // A hit on the target itself does not block.
            blocked = owners[0] != t || (owners[1] != nullptr && owners[1] != t);
        }
        if (blocked || s.isFinished(t)) continue;
        const float d = distSq(p, from);
        if (s.isComboTarget(t) && d < bestA) {
            bestA = d;
            a = &r;
        }
        if (d < bestB) {
            bestB = d;
            b = &r;
        }
    }
    return a ? a : b;
}

LockonTarget* LockonTargetTable::findDiveKillTarget(Entity* asker, float maxDistance)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || asker == nullptr) return nullptr;
    LockonServices& s = lockonServices();
    const Hw::cVec4 from = s.position(asker);
    const Hw::cVec4 eye = s.targetPartsPosition(asker);
    const Hw::cMatrix m = s.rotation(asker);
    const Hw::cVec3 high{eye.x + 1.0f * m.m[1][0] + 1.2f * m.m[2][0], eye.y + 1.0f * m.m[1][1] + 1.2f * m.m[2][1],
                         eye.z + 1.0f * m.m[1][2] + 1.2f * m.m[2][2]};
    float best = maxDistance * maxDistance;
    LockonTarget* found = nullptr;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        if (!inUse(r) || !r.getWorldPosition(&p) || r.ready == 0 || !r.isLockable()) continue;
        Entity* t = r.resolve();
        if (t == asker || s.isFinished(t) || !s.isDiveKillTarget(t)) continue;
        const float dx = p.x - from.x, dz = p.z - from.z;
        const float d = dx * dx + dz * dz;
        if (!(d < best)) continue;
        if (!(high.y - s.rangeOffset3(t) > s.position(t).y)) continue;
        const uint32_t group = s.collisionGroup(t);
        if (s.castSphere(v3(eye), high, 0.5f, kComboLayer, group, "isDiveKill AHEAD")) continue;
        if (s.castSphere(high, p, 0.5f, kComboLayer, group, "isDiveKill DOWN")) continue;
        if (s.castSphere(p, Hw::cVec3{p.x, p.y + 4.0f, p.z}, 0.5f, kComboLayer, group, "isDiveKill HEAD")) continue;
        best = d;
        found = &r;
    }
    return found;
}

LockonTarget* LockonTargetTable::findNearestPartOf(Entity* entity, const Hw::cVec4& point)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || entity == nullptr) return nullptr;
    float best = 250000.0f;
    LockonTarget* found = nullptr;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        if (!inUse(r) || !r.getWorldPosition(&p) || r.ready == 0 || !r.isLockable() || r.resolve() != entity)
            continue;
        const float d = distSq(p, point);
        if (d < best) {
            best = d;
            found = &r;
        }
    }
    return found;
}

LockonTarget* LockonTargetTable::findBestPartOnScreen(const Hw::cVec4& point, Entity* entity)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || entity == nullptr) return nullptr;
    return findBestPartOnScreenLocked(point, entity);
}

LockonTarget* LockonTargetTable::findBestPartOnScreenLocked(const Hw::cVec4& point, Entity* entity)
{
    bool anyOnScreen = false;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        if (!inUse(r) || r.enabled == 0 || r.resolve() != entity) continue;
        r.work &= ~LockonTarget::kOnScreen;
        Hw::cVec3 p;
        Hw::cVec4 sp;
        if (r.getWorldPosition(&p) && LockonTarget::projectsOnScreen(p, &sp)) {
            r.work |= LockonTarget::kOnScreen;
            anyOnScreen = true;
        }
    }
    if (!anyOnScreen) return nullptr;
    int32_t bestPriority = -1;
    float bestDistance = 1000000.0f;
    LockonTarget* found = nullptr;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        Hw::cVec4 sp;
        if (!inUse(r) || r.resolve() != entity || !r.isReadyLockable() || !r.getWorldPosition(&p) ||
            !LockonTarget::projectsOnScreen(p, &sp))
            continue;
        const float d = distSq(p, point);
        int32_t priority = r.priority;
        if (d < r.bonusRadius * r.bonusRadius) priority += r.bonusPriority;
        if (priority < bestPriority) continue;
        const bool nearer = d < bestDistance;
        const bool higher = priority > bestPriority && (r.work & LockonTarget::kOnScreen) != 0;
        if (nearer || higher) {
            bestPriority = priority;
            bestDistance = d;
            found = &r;
        }
    }
    return found;
}

// ---- lists -------------------------------------------------------------------------

void LockonTargetTable::collectEntitiesInRadius(Entity* asker, LockonHandleList& out, float radius)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || asker == nullptr) return;
    const Hw::cVec4 from = lockonServices().position(asker);
    candidates_.clear();
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        if (!inUse(r) || !r.getWorldPosition(&p) || r.ready == 0 || !r.isLockable() || r.resolve() == asker) continue;
        const float d = distSq(p, from);
        if (d <= radius * radius) addCandidate(r.resolve(), d, &r, true);
    }
    sortList();
    for (const Candidate& c : candidates_) {
        EntityHandle h;
        h.set(c.entity);
        out.pushBack(h);
    }
}

LockonTarget* LockonTargetTable::stepTarget(Entity* asker, float extra, const LockonTarget* current, bool forward)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || asker == nullptr) return nullptr;
    const Hw::cVec4 from = lockonServices().position(asker);
    candidates_.clear();
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        if (!inUse(r) || !r.isOnScreen() || !r.getWorldPosition(&p) || !r.isReadyLockable() || r.resolve() == asker)
            continue;
        const float reach = r.range2 + extra;
        if (distSq(p, from) > reach * reach) continue;
        Hw::cVec4 sp;
        lockonServices().project(&sp, v4(p));
        addCandidate(r.resolve(), sp.x, &r, false);
    }
    sortList();
    if (current == nullptr || current->enabled == 0) return nullptr;
    Entity* currentEntity = current->resolve();
    const int32_t n = static_cast<int32_t>(candidates_.size());
    for (int32_t k = 0; k < n; ++k) {
        const LockonTarget* r = candidates_[k].record;
        if (r->enabled == 0 || r->resolve() != currentEntity || r->parts != current->parts) continue;
        const int32_t next = forward ? k + 1 : k - 1;
        return next >= 0 && next < n ? candidates_[next].record : nullptr;
    }
    return nullptr;
}

void LockonTargetTable::collectOnScreen(Entity* asker, LockonTargetList& out, float halfWidth, float halfHeight)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || asker == nullptr) return;
    LockonServices& s = lockonServices();
    const float cx = s.screenWidth() * 0.5f, cy = s.screenHeight() * 0.5f;
    const float hx = std::min(halfWidth, cx), hy = std::min(halfHeight, cy);
    candidates_.clear();
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        if (!inUse(r) || !r.getWorldPosition(&p) || r.ready == 0 || !r.isLockable() || r.resolve() == asker) continue;
        Hw::cVec4 sp;
        s.project(&sp, v4(p));
        if (!(sp.w > 1.0f) || !(sp.x > cx - hx && sp.x < cx + hx && sp.y > cy - hy && sp.y < cy + hy)) continue;
        const float dx = sp.x - cx, dy = sp.y - cy;
        const float d = dx * dx + dy * dy;
        if (d <= 4000000.0f) addCandidate(r.resolve(), d, &r, false);
    }
    sortList();
    out.items.clear();
    for (const Candidate& c : candidates_)
        if (!out.pushBack(c.copy)) break;
}

LockonTarget* LockonTargetTable::selectTarget(Entity* asker, float yaw, float maxAngle, float extra)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || asker == nullptr) return nullptr;
    LockonServices& s = lockonServices();
    const Hw::cVec4 point = s.targetPoint(asker);
    LockonTarget* best = nullptr;
    for (int pass = 0; pass < 2 && best == nullptr; ++pass) {
        int32_t bestPriority = -1;
        float bestAngle = maxAngle;
        for (uint32_t i = 0; i < kRecords; ++i) {
            LockonTarget& r = records_[i];
            Hw::cVec3 p;
            if (!inUse(r) || !r.getWorldPosition(&p) || r.ready == 0 || !r.isLockable() || r.resolve() == asker)
                continue;
            if (r.priority < bestPriority) continue;
            const float reach = (pass == 0 ? r.range : r.range2) + extra;
            if (!inRange(p, point, reach)) continue;
            float a = 0.0f;
            inAngle(asker, p, yaw, maxAngle, &a);
            if (a > (r.priority == bestPriority ? bestAngle : maxAngle)) continue;
            if (s.isLockonBlocked(asker, point, v4(p), r)) continue;
            best = &r;
            bestPriority = r.priority;
            bestAngle = a;
        }
    }
    if (best == nullptr) return nullptr;
    LockonTarget* better = findBestPartOnScreenLocked(point, best->resolve());
    return better ? better : best;
}

// ---- nearby actors ---------------------------------------------------------------

uint32_t LockonTargetTable::countNear(Entity* entity, float radius)
{
    Guard guard(*this);
    if (!guard.held() || records_ == nullptr || entity == nullptr) return 0;
    const Hw::cVec4 from = lockonServices().position(entity);
    uint32_t count = 0;
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        if (!r.isValid() || r.resolve() == entity || !r.getWorldPosition(&p)) continue;
        if (inRange(p, from, radius + r.range)) ++count;
    }
    return count;
}

void LockonTargetTable::collectNear(const EntityHandle& handle, LockonHandleList& out, float radius)
{
    Guard guard(*this);
    out.items.clear();
    Entity* entity = handle.getEntity();
    if (!guard.held() || records_ == nullptr || entity == nullptr) return;
    const Hw::cVec4 from = lockonServices().position(entity);
    candidates_.clear();
    for (uint32_t i = 0; i < kRecords; ++i) {
        LockonTarget& r = records_[i];
        Hw::cVec3 p;
        if (!r.isValid() || r.resolve() == entity || !r.getWorldPosition(&p)) continue;
        const float d = distSq(p, from);
        if (d > radius * radius) continue;
        Candidate* listed = nullptr;
        for (Candidate& c : candidates_) listed = c.entity == r.resolve() ? &c : listed;
        if (listed == nullptr)
            addCandidate(r.resolve(), d, &r, false);
        else if (d < listed->key)
            listed->key = d;
    }
    sortList();
    for (const Candidate& c : candidates_) {
        EntityHandle h;
        h.set(c.entity);
        if (!out.pushBack(h)) break;
    }
}
