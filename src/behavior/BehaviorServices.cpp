#include "cut/CutServices.h"
#include "behavior/BehaviorServices.h"

namespace {
bool gPlayerExists = false;
Hw::cVec3 gPlayerPosition{};
Hw::cVec3 gPlayerRotation{};
}  // namespace

namespace PlayerEntity {
bool exists() { return gPlayerExists; }
void setPosition(const Hw::cVec3& position) { gPlayerPosition = position; }
void setRotation(const Hw::cVec3& rotation) { gPlayerRotation = rotation; }
Hw::cVec3 position() { return gPlayerPosition; }
Hw::cVec3 rotation() { return gPlayerRotation; }
void setExists(bool exists) { gPlayerExists = exists; }
}  // namespace PlayerEntity
