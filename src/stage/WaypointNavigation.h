#pragma once
// The stage's waypoint graph as the actors walk it: its nodes, the nearest
// node to a point, a navigator that follows a route of nodes toward a goal,
// and the cursor on a path of the enemy-set table. Thin until the graph is
// read from the stage's waypoint files: the graph holds the nodes the stage
// gives it, a route is the direct step from one node to another, and a
// path is its list of points.
#include <cstdint>
#include <vector>

#include "havok/cast/RayCastWork.h"
#include "system/math/Types.h"

struct WaypointNode {
    Hw::cVec4 position{};
    float radius = 1.0f;
    int32_t subGraph = 0;
};

namespace WaypointGraph {
// Replaces the graph's nodes (a copy; count 0 empties it).
void setNodes(const WaypointNode* nodes, uint32_t count);
uint32_t nodeCount();
// The node nearest to the point; null when the graph is empty.
const WaypointNode* findNearestNode(const Hw::cVec4& point, uint32_t flags);
// Another node reachable from point when the nearest lies behind the hit:
// the nearest node closer to point than the hit, by at least offset; null
// when none.
const WaypointNode* findNodeAvoiding(const Hw::cVec4& point, const Hw::cVec4& hitPosition, float offset,
                                     uint32_t flags);
}  // namespace WaypointGraph

class WaypointNavigator {
public:
    static constexpr uint32_t kFlagGoalLocked = 0x20000000u;  // flag 29

    // On the whole graph (subGraph < 0) or on one sub-graph of it.
    explicit WaypointNavigator(int32_t subGraph);
    ~WaypointNavigator();
    WaypointNavigator(const WaypointNavigator&) = delete;
    WaypointNavigator& operator=(const WaypointNavigator&) = delete;

    bool isBusy() const { return busy != 0; }
    bool allowsReplan() const { return replanAllowed != 0; }
    // Whether a route may restart from the position: an active navigator
    // that is not busy.
    bool canRestartFrom(const Hw::cVec4& position) const;
    // Steps along the route: the target becomes the current node, the next
    // node the target.
    void advance();
    // A route from one node to another; false for a missing node.
    bool planRoute(const WaypointNode* from, const WaypointNode* to);
    // Squared distance from a point to the target node (x/z only when
    // flat); -1 without target.
    float distanceSqToTarget(const Hw::cVec4& point, bool flat) const;
    bool testFlag(uint32_t bits) const { return (flags & bits) != 0; }
    // The per-frame step: whether a move along the route is pending.
    bool update();

    int32_t subGraph = -1;
    uint32_t active = 1;
    uint32_t busy = 0;
    uint32_t replanAllowed = 1;
    uint32_t flags = 0;
    uint32_t pendingMove = 0;
    const WaypointNode* currentNode = nullptr;
    const WaypointNode* targetNode = nullptr;
    const WaypointNode* nextNode = nullptr;
    const WaypointNode* goalNode = nullptr;
    std::vector<const WaypointNode*> route;
    RayCastHandle castHandles[2];
};

// A cursor on a path: the current point, stepping forward with wrap-around
// (backward in reverse mode).
class PathPointCursor {
public:
    struct Path {
        std::vector<Hw::cVec4> points;
    };
    explicit PathPointCursor(const Path* path) : path_(path) {}

    bool hasPoint() const { return path_ != nullptr && !path_->points.empty(); }
    // The current point; zeros without points.
    Hw::cVec4 getCurrentPoint() const;
    uint32_t getIndex() const { return index_; }
    void step();
    void setReverse(bool on) { reverse_ = on; }

private:
    const Path* path_ = nullptr;
    uint32_t index_ = 0;
    bool reverse_ = false;
};
