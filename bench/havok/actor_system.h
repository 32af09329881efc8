#pragma once
// The 50-body actor of the collision benchmarks: capsules and boxes on
// model parts 0 to 49, attributes on each, a chain of ball-socket joints.
#include <cstdint>

#include "havok/collision/CollisionFormat.h"
#include "lib/qtxtools/CollisionWriter.h"

namespace benchworld {

inline CollisionFormat::System actorSystem()
{
    namespace cf = CollisionFormat;
    using qtxtools::CollisionWriter;
    cf::System s;
    const uint32_t capsule = CollisionWriter::addCapsule(s, {0, -0.2f, 0}, {0, 0.2f, 0}, 0.1f);
    const uint32_t box = CollisionWriter::addBox(s, {0.1f, 0.1f, 0.2f});
    for (uint32_t i = 0; i < 50; ++i) {
        CollisionWriter::addActorBody(s, "em0010_part", i, i % 2 ? box : capsule, 1.0f, {0, float(i) * 0.5f, 0});
        s.bodies.back().attributes = {{"MainAttrValue", int32_t(i)}, {"FlagValue", 0x200}};
        if (i) {
            cf::Constraint c;
            c.bodyA = i, c.bodyB = i - 1, c.kind = 1;
            c.pivotA = {0, -0.25f, 0}, c.pivotB = {0, 0.25f, 0};
            s.constraints.push_back(c);
        }
    }
    return s;
}

}  // namespace benchworld
