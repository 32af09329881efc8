#pragma once
// The title scene placeholder: while the title phase runs (no stage is
// loaded in it) the generated title object is loaded by id, made on the
// scene work heap, bound, set up and registered with the scene model
// system, with its skinned strip (a second model of its package) beside
// it; the object turns and the strip's upper bone bends every frame, and
// camera projection 0 looks at them. The phase and stage code replace it.
#include <cstdint>

#include "system/math/Types.h"

class cObj;

namespace TitleScene {

inline constexpr uint32_t kObjectId = 0xF0001;
inline constexpr uint32_t kPhase = 0xF01;

enum class State { kIdle, kRequested, kLive, kFailed };

// Camera projection 0 (made current) at `eye` looking at `target`, y up.
void lookAt(const Hw::cVec3& eye, const Hw::cVec3& target);
// One step: `active` while the title phase runs. Inactive, whatever was
// made is released.
void frame(bool active, float timeStep);
// Gives the object and its data back (the scene's clean-up).
void release();
State state();
cObj* object();
cObj* strip();
// The turn angle (radians) and the strip's bend of the current frame.
float turnAngle();

}  // namespace TitleScene
