#pragma once
// The body walk of the collection's operations, shared by its source files.
#include <type_traits>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/collision/RigidBodyCollision.h"

template <class Fn>
int32_t RigidBodyCollection::walk(const Selection& selection, Fn fn) const
{
    if (!isValid()) return 0;
    if (selection.kind == Selection::kName && !selection.text) return 0;
    GlobalLockScope lock;
    const std::vector<phys::RigidBody*>& bodies = container_.getSystem()->getRigidBodies();
    const std::size_t count = bodies.size();
    int32_t selected = 0;
    for (std::size_t i = 0; i < count && i < bodies.size(); ++i) {
        phys::RigidBody* body = bodies[i];
        if (!body || !selection.matches(body)) continue;
        ++selected;
        // A callback that returns false ends the walk.
        if constexpr (std::is_same_v<decltype(fn(body)), bool>) {
            if (!fn(body)) break;
        } else {
            fn(body);
        }
        if (selection.firstOnly) break;
    }
    return selected;
}
