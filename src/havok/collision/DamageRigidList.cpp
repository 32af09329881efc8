#include "havok/collision/DamageRigidList.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "havok/PhysicsLock.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyCollision.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"
#include "sound/SoundEvents.h"
#include "system/math/Random.h"
#include "system/time/SlowRate.h"

namespace {

DamageRigidList::EffectStarter g_effectStarter = nullptr;

// The element names of the five levels.
constexpr const char* kLevelNames[DamageRigidList::kLevels] = {"Lv0", "Lv1", "Lv2", "Lv3", "Lv4"};

// A mesh of the owner's model is shown or hidden through the draw rate of
// its materials; its own draw rate is that of its first material.
void setMeshVisible(cMesh* mesh, bool visible)
{
    for (uint32_t i = 0; i < mesh->materialCount; ++i)
        if (mesh->materials[i] != nullptr) mesh->materials[i]->drawRate = visible ? 1.0f : 0.0f;
}

// Lowers the mesh's draw rate by step, clamped at 0.0; true when it fell
// below 0 before the clamp.
bool fadeMesh(cMesh* mesh, float step)
{
    bool under = false;
    for (uint32_t i = 0; i < mesh->materialCount; ++i) {
        cModelMaterial* m = mesh->materials[i];
        if (m == nullptr) continue;
        m->drawRate -= step;
        if (m->drawRate < 0.0f) {
            m->drawRate = 0.0f;
            under = true;
        }
    }
    return under;
}

// The first occurrence of name in token; the tokens and names are a few
// characters long, where a plain scan beats the library's search.
const char* findName(const char* token, const char* name)
{
    for (const char* p = token; *p != '\0'; ++p) {
        const char* a = p;
        const char* b = name;
        while (*b != '\0' && *a == *b) ++a, ++b;
        if (*b == '\0') return p;
    }
    return *name == '\0' ? token : nullptr;
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Splits text at spaces into upper-cased tokens (each at most 255
// characters) and hands each to fn.
template <class Fn>
void forEachToken(const char* text, Fn fn)
{
    char token[DamageRigidList::kTextSize];
    const char* p = text;
    while (*p != '\0') {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        size_t n = 0;
        while (p[n] != '\0' && p[n] != ' ') ++n;
        const size_t kept = n < sizeof(token) - 1 ? n : sizeof(token) - 1;
        for (size_t i = 0; i < kept; ++i) token[i] = upperAscii(p[i]);
        token[kept] = '\0';
        fn(token, kept);
        p += n;
    }
}

void bodiesToLayer(DamageRigidList::Record& r, uint32_t layer)
{
    for (auto& level : r.bodies)
        for (phys::RigidBody* b : level) RigidBodyUtil::setCollisionLayer(b, layer);
}

}  // namespace

uint32_t DamageCommandNumber(const char* token, const char* name, uint32_t base, uint32_t maxDigits)
{
    const char* at = findName(token, name);
    if (at == nullptr) return 0;
    const char* p = at + std::strlen(name);
    uint32_t value = 0;
    for (uint32_t n = 0; p[n] != '\0' && (maxDigits == 0 || n < maxDigits); ++n) {
        const int d = base == 16 ? hexValue(p[n]) : (p[n] >= '0' && p[n] <= '9' ? p[n] - '0' : -1);
        if (d < 0) break;
        value = value * base + uint32_t(d);
    }
    return value;
}

void DamageRigidList::setEffectStarter(EffectStarter starter) { g_effectStarter = starter; }

// ---- records -----------------------------------------------------------------

void DamageRigidList::Record::applyLevel(uint8_t shown)
{
    if (shown >= kLevels) return;
    for (uint32_t l = 0; l < kLevels; ++l) {
        for (phys::RigidBody* b : bodies[l]) RigidBodyUtil::disableCollision(b);
        for (cMesh* m : meshes[l]) setMeshVisible(m, false);
    }
    for (phys::RigidBody* b : bodies[shown]) RigidBodyUtil::restoreCollision(b);
    for (cMesh* m : meshes[shown]) setMeshVisible(m, true);
}

void DamageRigidList::Record::hideAll()
{
    for (uint32_t l = 0; l < kLevels; ++l) {
        for (phys::RigidBody* b : bodies[l]) RigidBodyUtil::disableCollision(b);
        for (cMesh* m : meshes[l]) setMeshVisible(m, false);
    }
}

void DamageRigidList::Record::readHp(const cXml& xml)
{
    hp = kDefaultHp;
    if (level >= kLevels) return;
    const int32_t hpNode = xml.findChild(xml.findChild(node, kLevelNames[level]), "Hp");
    if (hpNode >= 0) xml.getNodeValueF32(hpNode, &hp);
}

// ---- loading -----------------------------------------------------------------

bool DamageRigidList::resolveOwner(Owner* out) const
{
    Entity* e = owner_.getEntity();
    if (e == nullptr || e->getObj() == nullptr) return false;
    out->entity = e;
    out->obj = e->getObj();
    out->behavior = e->getBehavior();
    return true;
}

int32_t DamageRigidList::levelNode(const Record& r, uint32_t level) const
{
    if (level >= kLevels) return -1;
    return reader_.findChild(r.node, kLevelNames[level]);
}

cMesh* DamageRigidList::findMesh(const cObj* owner, const char* name) const
{
    if (owner->meshes == nullptr) return nullptr;
    for (uint32_t i = 0; i < owner->meshCount; ++i) {
        const char* n = owner->meshes[i].name();
        if (n != nullptr && std::strcmp(n, name) == 0) return &owner->meshes[i];
    }
    return nullptr;
}

// The "name" attribute of each child of listNode; an entry without one is
// skipped.
void DamageRigidList::readNames(int32_t listNode, const Owner& owner, std::vector<phys::RigidBody*>* bodies,
                                std::vector<cMesh*>* meshes) const
{
    const int32_t count = reader_.getChildCount(listNode);
    char name[kTextSize];
    for (int32_t i = 0; i < count; ++i) {
        const int32_t attr = reader_.findAttribute(reader_.getChild(listNode, i), "name");
        if (attr < 0) continue;
        reader_.getValueString(attr, name, sizeof(name));
        if (bodies != nullptr) {
            const RigidBody b = collection_->findBodyByName(name);
            if (!b.isNull()) bodies->push_back(b.get());
        }
        if (meshes != nullptr) {
            if (cMesh* m = findMesh(owner.obj, name)) meshes->push_back(m);
        }
    }
}

void DamageRigidList::load(EntityHandle owner, const void* data, uint32_t size, RigidBodyCollection* collection)
{
    if (data == nullptr) return;
    owner_ = owner;
    Owner o;
    if (!resolveOwner(&o)) {
        owner_ = EntityHandle();
        return;
    }
    collection_ = collection;
    const uint8_t initialLevel = uint8_t(o.obj->creationWords[0] & 7);
    if (!reader_.attach(data, size)) return;
    const int32_t root = reader_.findChild(reader_.getRoot(), "DamageRigidList");
    if (root < 0) return;
    const int32_t n = reader_.getChildCount(root);
    if (n <= 0) return;
    records_.clear();
    records_.resize(n < int32_t(kMaxUnits) ? size_t(n) : kMaxUnits);
    for (int32_t i = 0; i < n && i < int32_t(kMaxUnits); ++i) {
        Record& r = records_[i];
        r.level = initialLevel;
        r.node = reader_.getChild(root, i);
        const int32_t idAttr = reader_.findAttribute(r.node, "id");
        if (idAttr >= 0) reader_.getValueU16(idAttr, &r.id);
        ++loadedUnits_;
        r.readHp(reader_);
        for (uint32_t l = 0; l < kLevels; ++l) {
            const int32_t lv = levelNode(r, l);
            if (collection_ != nullptr) readNames(reader_.findChild(lv, "ColList"), o, &r.bodies[l], nullptr);
            readNames(reader_.findChild(lv, "MeshList"), o, nullptr, &r.meshes[l]);
        }
        runLevelCommands(uint32_t(i), 0);
    }
    for (uint32_t i = 0; i < loadedUnits_; ++i) records_[i].applyLevel(initialLevel);
    if (loadedUnits_ > 0) loaded_ = 1;
}

// ---- small accessors ---------------------------------------------------------

void DamageRigidList::setExternalFlags(uint32_t bits)
{
    for (uint32_t i = 0; i < loadedUnits_; ++i) records_[i].externalFlags |= bits;
}

float DamageRigidList::getTotalHp() const
{
    float total = 0.0f;
    for (uint32_t i = 0; i < loadedUnits_; ++i) total += records_[i].hp;
    return total;
}

int8_t DamageRigidList::findLevelById(uint8_t id) const
{
    for (uint32_t i = 0; i < loadedUnits_; ++i)
        if (records_[i].id == id) return records_[i].level == kDestroyed ? int8_t(-1) : int8_t(records_[i].level);
    return -1;
}

// ---- hits --------------------------------------------------------------------

int32_t DamageRigidList::applyHits()
{
    Owner o;
    if (!resolveOwner(&o)) return 0;
    int32_t result = 0;
    for (uint32_t u = 0; u < loadedUnits_; ++u) {
        Record& r = records_[u];
        // A unit whose initial level lies past the five levels has no members.
        if (!r.hasValidLevel() || (r.flags & kUnitTimedBreak) || (flags_ & kFlagFadeOut)) continue;
        if (r.flags & kUnitCoolDown) {
            r.coolDown -= SlowRateGetRate(o.entity->getTimeRateRef());
            if (r.coolDown < 0.0f) r.flags &= ~kUnitCoolDown;
            continue;
        }
        // The lists are fixed after loading: a break changes which list is
        // current, not this one.
        const std::vector<phys::RigidBody*>& bodies = r.bodies[r.level];
        for (phys::RigidBody* body : bodies) {
            RigidBody holder(body);
            RigidBodyHitRecord hit;
            holder.getHitRecord(&hit);
            if (hit.damage != 0.0f) holder.clearHitRecord();
            if (hit.hitFlags & kHitFlagStopUnit) break;
            if (hit.kind == kKindNeverDamages || hit.damage == 0.0f || !std::isfinite(hit.damage)) continue;
            r.flags |= kUnitCoolDown;
            r.coolDown = kCoolDownFrames;
            float damage = hit.damage;
            const bool special = (r.externalFlags & kExtSpecialHit) && (hit.mark & kMarkSpecialHit);
            if (special) {
                flags_ |= kFlagSpecialHit;
                damage = kHugeDamage;
            }
            if (hit.kind == kKindBullet && !(r.flags & kUnitBullet) && !(r.externalFlags & kExtSpecialHit) &&
                !(hit.mark & kMarkSpecialHit))
                damage = 0.0f;
            if (r.externalFlags & kExtHugeDamage) damage = kHugeDamage;
            if ((r.externalFlags & kExtOnlyKinds86And87) && hit.kind != kKindA && hit.kind != kKindB) damage = 0.0f;
            if (((r.externalFlags & kExtOnlyKind398) && hit.kind != kKindOnly) || damage <= 0.0f) {
                result = 1;
                continue;
            }
            while (r.level != kDestroyed && !(r.flags & kUnitTimedBreak)) {
                const float old = r.hp;
                r.hp = old - damage;
                damage -= old;
                if (r.hp <= 0.0f) {
                    breakLevel(u, r.level, true, hit.point, hit.impulse);
                    if (r.level == kDestroyed) r.hp = 0.0f;
                }
                if (!(damage > 0.0f)) break;
            }
            result = 1;
            // The unit's level moved on: its old bodies no longer count.
            if (!r.hasValidLevel()) break;
        }
    }
    return result;
}

// ---- level breaks ------------------------------------------------------------

void DamageRigidList::breakLevel(uint32_t unit, uint8_t level, bool notify, const Hw::cVec4& position,
                                 const Hw::cVec4& direction)
{
    Owner o;
    if (!resolveOwner(&o)) return;
    Record& r = records_[unit];
    if (notify && o.behavior != nullptr) o.behavior->hookP(level);
    if (level < kLevels) {
        const int32_t lv = levelNode(r, level);
        startEffect(o, lv, position, direction);
        char text[kTextSize];
        reader_.getNodeValueString(reader_.findChild(lv, "SeId"), text, sizeof(text));
        if (reader_.findChild(lv, "SeId") >= 0 && text[0] != '\0') Sound::postEventAt(text, o.obj, -1, 0);
        const int32_t keep = reader_.findChild(lv, "EffKt");
        if (keep >= 0) {
            float value = 0.0f;
            reader_.getNodeValueF32(keep, &value);
            if (value > effectKeep_) effectKeep_ = value;
        }
    }
    const uint8_t next = uint8_t(level + 1);
    runLevelCommands(unit, next);
    if (next < kLevels && !r.bodies[next].empty()) takeOverBodies(r, next);
    if (next < kLevels && (!r.bodies[next].empty() || !r.meshes[next].empty())) {
        r.level = next;
        r.applyLevel(next);
        r.readHp(reader_);
    } else {
        r.level = kDestroyed;
    }
}

void DamageRigidList::takeOverBodies(Record& r, uint8_t level)
{
    if (level == 0 || level >= kLevels || collection_ == nullptr) return;
    WorldLockGuard lock;
    for (phys::RigidBody* x : r.bodies[level - 1]) {
        const uint16_t part = uint16_t(collection_->getPartsIndexOf(x));
        RigidBody from(x);
        Hw::cMatrix pose;
        from.getTransform(&pose);
        Hw::cVec4 linear{}, angular{};
        from.getLinearVelocity(&linear);
        from.getAngularVelocity(&angular);
        for (phys::RigidBody* y : r.bodies[level]) {
            if (uint16_t(collection_->getPartsIndexOf(y)) != part) continue;
            RigidBody to(y);
            to.setTransform(pose);
            if (to.isFixed()) continue;
            to.setActiveUnlocked(true);
            to.setVelocities(linear, angular);
        }
    }
}

void DamageRigidList::startEffect(const Owner& owner, int32_t levelNode, const Hw::cVec4& position,
                                  const Hw::cVec4& direction)
{
    char text[kTextSize];
    if (reader_.findChild(levelNode, "EffId") < 0) return;
    reader_.getNodeValueString(reader_.findChild(levelNode, "EffId"), text, sizeof(text));
    if (text[0] == '\0') return;
    for (char* p = text; *p; ++p) *p = upperAscii(*p);
    BreakEffect e;
    e.owner = owner.behavior;
    e.position = position;
    e.direction = direction;
    if (findName(text, "CORE") != nullptr) {
        e.core = true;
        e.controller = effectControler_;
        e.number = uint16_t(DamageCommandNumber(text, "CORE", 10, 0));
    } else {
        e.number = uint16_t(DamageCommandNumber(text, "", 10, 3));
    }
    if (g_effectStarter != nullptr) g_effectStarter(e);
}

void DamageRigidList::poseOfOwner(const Owner& owner, Hw::cVec4* position, Hw::cVec4* direction) const
{
    *position = owner.obj->position;
    const float* t = owner.obj->worldMatrix.m[3];
    const float dx = position->x - t[0], dy = position->y - t[1], dz = position->z - t[2];
    *direction = Hw::cVec4{{0.0f, 0.0f, 0.0f}, 0.0f};
    if (dx == 0.0f && dy == 0.0f && dz == 0.0f) return;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(len > 0.0f) || !std::isfinite(len)) {
        direction->y = 1.0f;
        return;
    }
    *direction = Hw::cVec4{{dx / len, dy / len, dz / len}, 0.0f};
}

// ---- timers ------------------------------------------------------------------

void DamageRigidList::update()
{
    Owner o;
    if (!resolveOwner(&o)) return;
    const float dt = SlowRateGetRate(SlowRateReference());
    if (effectKeep_ > 0.0f) effectKeep_ -= dt;
    if (flags_ & kFlagDelete) {
        deletionTimer_ -= dt;
        if (deletionTimer_ < 0.0f) o.obj->disable();
        if (deletionTimer_ < 0.0f && effectKeep_ <= 0.0f) {
            o.obj->requestRelease();
            flags_ &= ~kFlagDelete;
            return;
        }
    }
    for (uint32_t u = 0; u < loadedUnits_; ++u) {
        Record& r = records_[u];
        if (!r.hasValidLevel() && r.level != kDestroyed) continue;
        if (r.flags & kUnitHidePending) {
            r.hideTimer -= dt;
            if (r.hideTimer < 0.0f) {
                r.hideAll();
                r.flags &= ~kUnitHidePending;
            }
        }
        if (r.flags & kUnitTimedBreak) {
            r.breakTimer -= dt;
            if (r.breakTimer < 0.0f) {
                r.flags &= ~kUnitTimedBreak;
                Hw::cVec4 position, direction;
                poseOfOwner(o, &position, &direction);
                if (r.level != kDestroyed) breakLevel(u, r.level, false, position, direction);
            }
        }
        if (flags_ & kFlagFadeOut) fadeUnit(r, dt, o);
        if (r.fadeSet != kNoFadeSet) fadeGroup(r);
    }
}

// The fade-out of a unit that ran "DELAL"; the owner goes when the last of
// those units has faded.
void DamageRigidList::fadeUnit(Record& r, float dt, const Owner& owner)
{
    if (!(r.flags & kUnitFadingOut)) return;
    r.hideTimer -= dt;
    if (r.hideTimer < 0.0f) {
        r.flags &= ~kUnitFadingOut;
        for (uint32_t i = 0; i < loadedUnits_; ++i)
            if (records_[i].flags & kUnitFadingOut) return;
        owner.obj->requestRelease();
        flags_ &= ~kFlagFadeOut;
        return;
    }
    if (r.fadeOutLevel < kLevels)
        for (cMesh* m : r.meshes[r.fadeOutLevel]) fadeMesh(m, r.fadeStep);
}

void DamageRigidList::fadeGroup(Record& r)
{
    Owner o;
    if (!resolveOwner(&o)) return;
    const int32_t list = reader_.findChild(reader_.getRoot(), "CommandList");
    bool under = false;
    for (int32_t i = 0; i < reader_.getChildCount(list); ++i) {
        const int32_t set = reader_.getChild(list, i);
        uint8_t id = 0;
        const int32_t idAttr = reader_.findAttribute(set, "id");
        if (idAttr < 0) continue;
        reader_.getValueU8(idAttr, &id);
        if (id != r.fadeSet) continue;
        std::vector<cMesh*> meshes;
        readNames(reader_.findChild(set, "MeshList"), o, nullptr, &meshes);
        for (cMesh* m : meshes) under |= fadeMesh(m, r.fadeStep);
    }
    if (under) r.fadeSet = kNoFadeSet;
}

bool DamageRigidList::forceBreak(uint32_t index, uint8_t level)
{
    if (index >= loadedUnits_) return false;
    Owner o;
    if (!resolveOwner(&o)) return false;
    Record& r = records_[index];
    r.level = uint8_t(level - 1);
    Hw::cVec4 position, direction;
    poseOfOwner(o, &position, &direction);
    breakLevel(index, r.level, false, position, direction);
    return true;
}

// ---- commands ----------------------------------------------------------------

void DamageRigidList::runLevelCommands(uint32_t unit, uint8_t level)
{
    if (collection_ == nullptr || level >= kLevels || unit >= loadedUnits_) return;
    Owner o;
    if (!resolveOwner(&o)) return;
    Record& r = records_[unit];
    char text[kTextSize];
    const int32_t node = reader_.findChild(levelNode(r, level), "Command");
    if (node < 0) return;
    reader_.getNodeValueString(node, text, sizeof(text));
    forEachToken(text, [&](const char* token, size_t length) {
        if (findName(token, "RECONST")) {
            if (level > 0)
                for (phys::RigidBody* b : r.bodies[level - 1]) collection_->removeConstraintsOf(b);
        } else if (findName(token, "MDEL")) {
            if (length == 4) {
                r.hideAll();
            } else if (length == 6) {
                r.hideTimer = float(DamageCommandNumber(token, "MDEL", 16, 2)) * 60.0f;
                r.flags |= kUnitHidePending;
            }
        } else if (findName(token, "DELAL")) {
            const float v = float(DamageCommandNumber(token, "DELAL", 16, 0)) * 60.0f;
            if (v == 0.0f) return;
            r.hideTimer = v;
            r.flags |= kUnitFadingOut;
            flags_ |= kFlagFadeOut;
            r.fadeOutLevel = r.level;
            r.fadeStep = 1.0f / v;
            bodiesToLayer(r, kLayerLoose);
            if (o.behavior != nullptr) o.behavior->modelFlags &= ~kModelFlagFadeable;
        } else if (findName(token, "DEL")) {
            deletionTimer_ = length == 5 ? float(DamageCommandNumber(token, "DEL", 16, 2)) * 60.0f : 0.0f;
            bodiesToLayer(r, kLayerLoose);
            flags_ |= kFlagDelete;
        } else if (findName(token, "COM")) {
            runCommandSet(unit, uint8_t(DamageCommandNumber(token, "COM", 10, 0)));
        } else if (findName(token, "RTIME")) {
            const float n = float(DamageCommandNumber(token, "RTIME", 16, 0));
            r.breakTimer = gRandom.RandomRangeFloat(0.0f, n);
            r.flags |= kUnitTimedBreak;
        } else if (findName(token, "TIME")) {
            r.breakTimer = float(DamageCommandNumber(token, "TIME", 16, 0)) * 60.0f;
            r.flags |= kUnitTimedBreak;
        } else if (findName(token, "CUTOFF")) {
            if (o.behavior != nullptr && o.behavior->cutWork != nullptr)
                o.behavior->modelFlags &= ~kModelFlagCutForbidden;
        } else if (findName(token, "BULLET")) {
            r.flags |= kUnitBullet;
        }
    });
}

void DamageRigidList::runCommandSet(uint32_t unit, uint8_t setId)
{
    if (unit >= records_.size()) return;
    Owner o;
    if (!resolveOwner(&o)) return;
    Record& r = records_[unit];
    const int32_t list = reader_.findChild(reader_.getRoot(), "CommandList");
    const int32_t count = reader_.getChildCount(list);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t set = reader_.getChild(list, i);
        const int32_t idAttr = reader_.findAttribute(set, "id");
        if (idAttr < 0) continue;
        uint8_t id = 0;
        reader_.getValueU8(idAttr, &id);
        if (id != setId) continue;
        std::vector<phys::RigidBody*> bodies;
        std::vector<cMesh*> meshes;
        if (collection_ != nullptr) readNames(reader_.findChild(set, "ColList"), o, &bodies, nullptr);
        readNames(reader_.findChild(set, "MeshList"), o, nullptr, &meshes);
        char text[kTextSize];
        const int32_t node = reader_.findChild(set, "Command");
        if (node < 0) continue;
        reader_.getNodeValueString(node, text, sizeof(text));
        forEachToken(text, [&](const char* token, size_t) {
            if (findName(token, "ALF")) {
                const uint32_t n = DamageCommandNumber(token, "ALF", 16, 2);
                r.fadeSet = setId;
                r.fadeStep = n == 0 ? 1.0f : 1.0f / float(n);
            } else if (findName(token, "RECONST")) {
                if (collection_ != nullptr)
                    for (phys::RigidBody* b : bodies) collection_->removeConstraintsOf(b);
            } else if (findName(token, "HITDYNA") || findName(token, "DYNA")) {
                const uint32_t filter = findName(token, "HITDYNA") ? kLayerDebris
                                                                       : ((o.obj->objectId << 16) | kLayerDebris);
                WorldLockGuard lock;
                for (phys::RigidBody* b : bodies) {
                    RigidBody body(b);
                    const bool wasHeld = body.isFixedOrKeyframed();
                    body.setMotionTypeUnlessFixed(phys::MotionType::kDynamic);
                    body.setCollisionFilterInfo(filter);
                    body.updateFilter();
                    if (wasHeld) {
                        RigidBodyHitRecord hit;
                        body.getHitRecord(&hit);
                        body.applyPointImpulse(hit.impulse, hit.point);
                    }
                }
                o.obj->modelFlags &= ~kModelFlagKinematic;
            } else if (findName(token, "GR")) {
                const float factor = float(DamageCommandNumber(token, "GR", 16, 2)) * 0.5f;
                for (phys::RigidBody* b : bodies) RigidBodyUtil::setGravityFactor(b, factor);
            }
        });
    }
}
