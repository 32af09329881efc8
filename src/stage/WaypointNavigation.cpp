#include "stage/WaypointNavigation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "havok/cast/RayCastManager.h"

namespace {

std::vector<WaypointNode> gNodes;

float distanceSq(const Hw::cVec4& a, const Hw::cVec4& b, bool flat)
{
    const float dx = a.x - b.x, dy = flat ? 0.0f : a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

namespace WaypointGraph {

void setNodes(const WaypointNode* nodes, uint32_t count)
{
    gNodes.assign(nodes, nodes + count);
}

uint32_t nodeCount() { return uint32_t(gNodes.size()); }

const WaypointNode* findNearestNode(const Hw::cVec4& point, uint32_t)
{
    const WaypointNode* best = nullptr;
    float bestDistance = FLT_MAX;
    for (const WaypointNode& node : gNodes) {
        const float d = distanceSq(point, node.position, false);
        if (d < bestDistance) bestDistance = d, best = &node;
    }
    return best;
}

const WaypointNode* findNodeAvoiding(const Hw::cVec4& point, const Hw::cVec4& hitPosition, float offset, uint32_t)
{
    const float limit = std::max(0.0f, std::sqrt(distanceSq(point, hitPosition, false)) - offset);
    const WaypointNode* best = nullptr;
    float bestDistance = limit * limit;
    for (const WaypointNode& node : gNodes) {
        const float d = distanceSq(point, node.position, false);
        if (d < bestDistance) bestDistance = d, best = &node;
    }
    return best;
}

}  // namespace WaypointGraph

WaypointNavigator::WaypointNavigator(int32_t graph) : subGraph(graph) {}

WaypointNavigator::~WaypointNavigator()
{
    for (RayCastHandle& handle : castHandles) RayCastManager::instance().releaseHandle(&handle);
}

bool WaypointNavigator::canRestartFrom(const Hw::cVec4&) const { return active != 0 && busy == 0; }

void WaypointNavigator::advance()
{
    if (targetNode != nullptr) currentNode = targetNode;
    targetNode = nextNode;
    nextNode = nullptr;
    if (!route.empty()) {
        route.erase(route.begin());
        nextNode = route.size() > 1 ? route[1] : nullptr;
    }
    pendingMove = targetNode != nullptr ? 1 : 0;
}

bool WaypointNavigator::planRoute(const WaypointNode* from, const WaypointNode* to)
{
    if (from == nullptr || to == nullptr) return false;
    route.assign({from, to});
    currentNode = from;
    targetNode = to;
    nextNode = nullptr;
    goalNode = to;
    pendingMove = 1;
    return true;
}

float WaypointNavigator::distanceSqToTarget(const Hw::cVec4& point, bool flat) const
{
    return targetNode != nullptr ? distanceSq(point, targetNode->position, flat) : -1.0f;
}

bool WaypointNavigator::update() { return active != 0 && pendingMove != 0; }

Hw::cVec4 PathPointCursor::getCurrentPoint() const
{
    return hasPoint() ? path_->points[index_ % path_->points.size()] : Hw::cVec4{};
}

void PathPointCursor::step()
{
    if (!hasPoint()) return;
    const uint32_t n = uint32_t(path_->points.size());
    index_ = reverse_ ? (index_ + n - 1) % n : (index_ + 1) % n;
}
