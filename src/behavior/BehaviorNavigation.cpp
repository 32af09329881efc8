// The actor's walk over the waypoint graph and along enemy-set paths, the
// step-limited approach helpers, the instruction list access, the state
// machine release and the part-group masks.
#include <cmath>
#include <new>

#include "behavior/Behavior.h"
#include "behavior/BehaviorHeaps.h"
#include "behavior/Entity.h"
#include "behavior/StateMachine.h"
#include "havok/cast/RayCastWork.h"
#include "havok/character/CharacterControl.h"
#include "managers/triggermanager/EnemySetTable.h"
#include "model/ModelData.h"
#include "phase/PhaseManager.h"
#include "platform/physics/PhysicsKit.h"
#include "stage/WaypointNavigation.h"
#include "system/container/Array.h"
#include "system/mem/ResourceHeaps.h"

namespace {

// A ray that meets a surface less level than this (normal y below it) has
// met a wall.
constexpr float kFloorNormalY = 0.86f;
constexpr float kNodeRayLift = 0.1f;
constexpr uint32_t kDefaultNodeRayLayer = 7;
constexpr int32_t kReplanInterval = 10;

using InstructionArray = lib::AllocatedArray<Behavior::InstructionContainer>;

float distanceSq(const Hw::cVec4& a, const Hw::cVec4& b, bool flat)
{
    const float dx = a.x - b.x, dy = flat ? 0.0f : a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

template <class T>
void destroyOnHeap(T*& object)
{
    if (object == nullptr) return;
    object->~T();
    Hw::deallocate(object);
    object = nullptr;
}

}  // namespace

// ---- waypoint navigator ----

bool Behavior::createWaypointNavigator(int32_t subGraph)
{
    releaseWaypointNavigator();
    void* block = allocateFrom(g_SceneWorkHeap, sizeof(WaypointNavigator));
    if (block == nullptr) return false;
    waypointNavigator = new (block) WaypointNavigator(subGraph < 0 ? -1 : subGraph);
    navigatorWord = 0;
    replanCounter = 0;
    navigatorStepCountdown = kReplanInterval;
    return true;
}

void Behavior::releaseWaypointNavigator() { destroyOnHeap(waypointNavigator); }

bool Behavior::isWaypointNavigatorActive() const
{
    return waypointNavigator != nullptr && waypointNavigator->active != 0;
}

bool Behavior::getWaypointGoal(Hw::cVec4* out) const
{
    const WaypointNode* target = isWaypointNavigatorActive() ? waypointNavigator->targetNode : nullptr;
    const Hw::cVec4& from = target != nullptr ? target->position : waypointGoal;
    out->x = from.x, out->y = from.y, out->z = from.z;
    return true;
}

const WaypointNode* Behavior::findReachableWaypointNode(const Hw::cVec4& point)
{
    if (waypointNavigator == nullptr) return nullptr;
    const WaypointNode* nearest = WaypointGraph::findNearestNode(point, 0);
    if (nearest == nullptr) return nullptr;
    const Hw::cVec3 from{position.x, position.y + kNodeRayLift, position.z};
    const Hw::cVec3 to{nearest->position.x, nearest->position.y + kNodeRayLift, nearest->position.z};
    const uint32_t layer = characterControl != nullptr ? characterControl->layer : kDefaultNodeRayLayer;
    Hw::cVec3 hit{}, normal{};
    phys::RigidBody* body = nullptr;
    if (!RayCastSingleHitWork::castImmediateBodyOnly(&hit, &normal, &body, from, to, (objectId << 16) | layer,
                                                     "findnode"))
        return nearest;
    if (normal.y >= kFloorNormalY) return nearest;
    Hw::cVec4 hitPosition;
    hitPosition.x = hit.x, hitPosition.y = hit.y, hitPosition.z = hit.z, hitPosition.w = 1.0f;
    return WaypointGraph::findNodeAvoiding(point, hitPosition, 0.0f, 0);
}

bool Behavior::stepWaypointNavigator()
{
    if (waypointNavigator == nullptr || navigatorWord != 0) return false;
    if (--navigatorStepCountdown <= 0) {
        navigatorStepCountdown = kReplanInterval;
        WaypointNavigator& n = *waypointNavigator;
        if (n.active != 0 && n.targetNode != nullptr && n.goalNode != nullptr && !n.isBusy())
            n.planRoute(n.targetNode, n.goalNode);
    }
    return waypointNavigator->update();
}

bool Behavior::updateWaypointNavigator(const Hw::cVec4& goal, float radius, bool flat)
{
    waypointGoal = goal;
    if (!isWaypointNavigatorActive()) return false;
    WaypointNavigator& n = *waypointNavigator;
    const WaypointNode* restart = nullptr;
    if (n.allowsReplan() && ++replanCounter >= kReplanInterval) {
        replanCounter = 0;
        const WaypointNode* node = findReachableWaypointNode(position);
        if (node != nullptr && node == n.currentNode)
            n.advance();
        else if (node != n.targetNode && node != n.nextNode && n.canRestartFrom(position))
            restart = node;
    }
    if (n.isBusy()) return false;
    if (!stepWaypointNavigator() && restart == nullptr) {
        // Not there yet: the target must lie strictly within its radius.
        const float d = n.distanceSqToTarget(position, flat);
        const float r = radius >= 0.0f ? radius : (n.targetNode != nullptr ? n.targetNode->radius : 0.0f);
        if (!(d >= 0.0f && d < r * r)) return false;
    }
    const WaypointNode* nearest = WaypointGraph::findNearestNode(waypointGoal, 0);
    if (nearest == nullptr) {
        n.advance();
        return true;
    }
    if (nearest == n.goalNode && !n.testFlag(WaypointNavigator::kFlagGoalLocked)) {
        if (restart != nullptr) return n.planRoute(restart, nearest);
        n.advance();
        return true;
    }
    return n.planRoute(restart != nullptr ? restart : n.targetNode, nearest);
}

// ---- paths ----

bool Behavior::setPath(int32_t path, int32_t room)
{
    clearPath();
    if (path < 0) return false;
    if (room < 0) room = PhaseManager::currentRoomNo();
    const PathPointCursor::Path* points = EnemySetTable::findPath(room, path);
    if (points == nullptr) return false;
    void* block = allocateFrom(g_SceneWorkHeap, sizeof(PathPointCursor));
    if (block == nullptr) return false;
    pathCursor = new (block) PathPointCursor(points);
    return true;
}

void Behavior::clearPath()
{
    auto* cursor = static_cast<PathPointCursor*>(pathCursor);
    destroyOnHeap(cursor);
    pathCursor = nullptr;
}

bool Behavior::stepPathIfReached(float radius, bool flat)
{
    auto* cursor = static_cast<PathPointCursor*>(pathCursor);
    if (cursor == nullptr) return false;
    if (!(distanceSq(position, cursor->getCurrentPoint(), flat) < radius * radius)) return false;
    cursor->step();
    return true;
}

// ---- approach helpers ----

bool Behavior::approachPointXZ(Hw::cVec4* out, const Hw::cVec4& current, const Hw::cVec4& target, float rate,
                               float minStep, float maxStep)
{
    const float dx = target.x - current.x, dz = target.z - current.z;
    if (std::sqrt(dx * dx + dz * dz) < minStep) {
        out->x = target.x;
        out->z = target.z;
        return true;
    }
    float sx = dx * rate, sz = dz * rate;
    const float length = std::sqrt(sx * sx + sz * sz);
    float scale = 1.0f;
    if (length > maxStep)
        scale = maxStep / length;
    else if (length < minStep && length > 0.0f)
        scale = minStep / length;
    sx *= scale, sz *= scale;
    out->x = current.x + sx;
    out->z = current.z + sz;
    return false;
}

bool Behavior::approachValue(float* out, float current, float target, float rate, float minStep, float maxStep)
{
    float s = (target - current) * rate;
    if (s * s > maxStep * maxStep) {
        s = s >= 0.0f ? maxStep : -maxStep;
    } else if (s * s < minStep * minStep) {
        *out = target;
        return true;
    }
    *out = current + s;
    return false;
}

// ---- instruction list ----

bool Behavior::createInstructionList()
{
    releaseInstructionList();
    void* block = allocateFrom(g_SceneWorkHeap, sizeof(InstructionArray));
    if (block == nullptr) return false;
    auto* list = new (block) InstructionArray;
    if (!list->allocate(kInstructionCapacity, &g_SceneWorkHeap)) {
        destroyOnHeap(list);
        return false;
    }
    instructionList = list;
    instructionLock = new (std::nothrow) Hw::cCriticalSection;
    if (instructionLock != nullptr) instructionLock->initialize();
    return true;
}

bool Behavior::pushInstruction(const uint32_t words[7])
{
    auto* list = static_cast<InstructionArray*>(instructionList);
    if (list == nullptr || instructionLock == nullptr) return false;
    InstructionContainer entry;
    for (int i = 0; i < 7; ++i) entry.words[i] = words[i];
    instructionLock->lock();
    const bool pushed = list->pushBack(entry);
    instructionLock->unlock();
    return pushed;
}

Behavior::InstructionContainer* Behavior::getInstruction(uint32_t n)
{
    auto* list = static_cast<InstructionArray*>(instructionList);
    if (list == nullptr || instructionLock == nullptr || n >= list->getCapacity()) return nullptr;
    const bool locked = instructionLock->isInitialized();
    if (locked) instructionLock->lock();
    InstructionContainer* entry = list->begin() + n;
    if (locked) instructionLock->unlock();
    return entry;
}

void Behavior::releaseInstructionList()
{
    if (instructionLock != nullptr) {
        instructionLock->terminate();
        delete instructionLock;
        instructionLock = nullptr;
    }
    auto* list = static_cast<InstructionArray*>(instructionList);
    destroyOnHeap(list);
    instructionList = nullptr;
}

// ---- state machine ----

void Behavior::releaseStateMachine()
{
    // The third object of the set is its node factory.
    if (thirdStateObject != nullptr) {
        delete static_cast<StateMachineFactory*>(thirdStateObject);
        thirdStateObject = nullptr;
    }
    StateMachine::destroy(stateMachine);
    stateMachine = nullptr;
    if (stateContext != nullptr) {
        delete stateContext;
        stateContext = nullptr;
    }
}

// ---- part groups ----

void Behavior::buildPartGroupMasks(uint32_t out[6], const cModelData* modelData)
{
    uint32_t* a = out;
    uint32_t* b = out + 2;
    uint32_t* c = out + 4;
    for (int i = 0; i < 6; ++i) out[i] = 0;
    for (int32_t k = 0; k < 64; ++k) {
        const uint32_t word = uint32_t(k) / 32u;
        const uint32_t bit = 0x80000000u >> (uint32_t(k) % 32u);
        if (modelData != nullptr && modelData->hasGroup(k)) {
            c[word] |= bit;
            const int32_t value = modelData->findGroupValue(k);
            if (value != 1 && value != 2) a[word] |= bit;
            if (value == 2) b[word] |= bit;
        } else {
            a[word] |= bit;
            b[word] |= bit;
        }
    }
}
