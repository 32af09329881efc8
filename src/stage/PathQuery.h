#pragma once
// A request to the stage's path service: from a position along a path (id
// and sub-id) toward an optional target point on a part, or toward a block
// of the caller. Thin until the path service exists: every query answers 0
// and leaves a result word of 0.
#include <cstdint>

#include "system/math/Types.h"

struct PathQuery {
    static constexpr uint32_t kNoPath = 0xFFFF;

    Hw::cVec4 position{};
    uint32_t pathId = kNoPath;
    uint32_t pathSubId = 0;
    bool hasTarget = false;
    Hw::cVec4 target{};
    int32_t targetPart = -1;
    const void* block = nullptr;
    uint32_t resultWord = 0;

    // Runs the request; the result word is left in the request.
    int32_t run()
    {
        resultWord = 0;
        return 0;
    }
    // What the service says of a single point.
    static int32_t queryPoint(const Hw::cVec4& point)
    {
        (void)point;
        return 0;
    }
};
