// What the character controls of the physics layer read and write of the
// actor that owns them: its foot point, rotation angles, world and base
// matrices, system group, entity and model.
#include <cstring>

#include "behavior/Behavior.h"
#include "havok/character/CharacterControl.h"

namespace {

void copyMatrix(float out[16], const Hw::cMatrix& m) { std::memcpy(out, m.m, sizeof(float) * 16); }

}  // namespace

void installBehaviorPhysicsHooks()
{
    CharacterOwner::Services s;
    s.position = [](Behavior* b, float out[4]) {
        out[0] = b->position.x, out[1] = b->position.y, out[2] = b->position.z, out[3] = b->position.w;
        return true;
    };
    s.angles = [](Behavior* b, float out[3]) {
        out[0] = b->angles.x, out[1] = b->angles.y, out[2] = b->angles.z;
        return true;
    };
    s.worldMatrix = [](Behavior* b, float out[16]) {
        copyMatrix(out, b->worldMatrix);
        return true;
    };
    s.baseMatrix = [](Behavior* b, float out[16]) {
        copyMatrix(out, b->modelMatrix);
        return true;
    };
    s.systemGroup = [](Behavior* b) { return b->getSystemGroup(); };
    s.entity = [](Behavior* b) { return b->entity; };
    s.model = [](Behavior* b) -> cModelBase* { return b; };
    s.setPosition = [](Behavior* b, const float p[4]) { b->position = Hw::cVec4{{p[0], p[1], p[2]}, p[3]}; };
    s.setAngles = [](Behavior* b, const float a[3]) {
        b->angles.x = a[0], b->angles.y = a[1], b->angles.z = a[2];
    };
    CharacterOwner::setServices(s);
}
