#pragma once
// Writer of the collision data format ("_col.hkx"; see
// docs/formats/collision-data.md) and helpers that build the physics
// systems of fixtures and of the default data: actor bodies per model part
// and stage meshes with per-triangle materials.
#include <cstdint>
#include <string>
#include <vector>

#include "havok/collision/CollisionFormat.h"

namespace qtxtools {

class CollisionWriter {
public:
    // The file image of one physics system. False, with a message, when the
    // description breaks a rule of the format (an index out of range, a
    // child shape that is not earlier, a bad stride, a material name that is
    // not "_" and digits...).
    static bool write(const CollisionFormat::System& system, std::vector<uint8_t>& out, std::string* error = nullptr);

    // ------------------------------------------------------ building help --
    // Each adds a shape and returns its index.
    static uint32_t addSphere(CollisionFormat::System& s, float radius);
    static uint32_t addCapsule(CollisionFormat::System& s, CollisionFormat::Vec3 a, CollisionFormat::Vec3 b, float radius);
    static uint32_t addCylinder(CollisionFormat::System& s, CollisionFormat::Vec3 a, CollisionFormat::Vec3 b, float radius);
    static uint32_t addBox(CollisionFormat::System& s, CollisionFormat::Vec3 halfExtents, float convexRadius = 0.05f);
    static uint32_t addConvex(CollisionFormat::System& s, std::vector<CollisionFormat::Vec3> vertices);
    static uint32_t addTransform(CollisionFormat::System& s, uint32_t child, CollisionFormat::Vec3 position,
                                 CollisionFormat::Quat rotation = {});
    static uint32_t addList(CollisionFormat::System& s, std::vector<CollisionFormat::ListChild> children);
    static uint32_t addMesh(CollisionFormat::System& s, std::vector<CollisionFormat::MeshPart> parts);

    // The name of an actor body of a model part: "<stem>._xxx" with the part
    // index in three lower-case hexadecimal digits (fff: no part).
    static std::string partBodyName(const std::string& stem, uint32_t partIndex);
    // A dynamic body of an actor on a shape; returns its index.
    static uint32_t addActorBody(CollisionFormat::System& s, const std::string& stem, uint32_t partIndex,
                                 uint32_t shape, float mass, CollisionFormat::Vec3 position = {});
    // A fixed stage body of one mesh part: a grid of `cellsX` x `cellsZ`
    // squares of `cell` metres at height 0, two triangles each; triangle t
    // takes material name t % materials.size(). The body lies on layer 26.
    static constexpr uint32_t kStageLayer = 26;
    static uint32_t addStageMesh(CollisionFormat::System& s, const std::string& name, uint32_t cellsX, uint32_t cellsZ,
                                 float cell, const std::vector<std::string>& materials, uint32_t vertexStride = 12);
};

}  // namespace qtxtools
