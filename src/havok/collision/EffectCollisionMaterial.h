#pragma once
// The impact-effect table ("effectCollision.bxm"): per collision material of
// the struck object, six effect words by the size class of the striking body
// and exceptions by the striking actor's object id. One program-wide
// instance on "SCENE", made at world set-up and read-only afterwards.
//
// File: root > effectCollision with the thresholds "mostsmall", "small",
// "middle", "large", "mostlarge", "zero" (floats), "countOf" and that many
// "unit" nodes: "material", the six effect words, "countOfOthers" and that
// many "others" nodes ("objid", "effect").
#include <cstdint>

#include "platform/physics/PhysicsKit.h"
#include "system/container/Array.h"

namespace Hw {
class cFilePackage;
}

class EffectCollisionMaterial {
public:
    static constexpr const char* kFileName = "effectCollision.bxm";

    // Makes the instance and loads the file from the package (null or no
    // file: an empty table). False when the instance cannot be allocated.
    static bool create(const Hw::cFilePackage* package);
    // The same from a ".bxm" image in memory (null: an empty table).
    static bool createFromImage(const void* image, uint32_t size);
    static EffectCollisionMaterial* getInstance();
    static void destroy();

    // The material of a mesh triangle: its material name's number ("_NNN"),
    // which the collision data gave the triangle's material word. -1 for
    // other shapes, keys outside the mesh and names without one.
    static int32_t materialOfShapeKey(uint32_t shapeKey, const phys::Shape* shape);
    // The key's mesh material on the object's shape; when that gives -1 and
    // the object is a body, its "MainAttrValue" (field 9, 0 without record).
    static int32_t materialOfContact(const phys::WorldObject* object, uint32_t shapeKey);

    virtual ~EffectCollisionMaterial() = default;
    // 1 with the effect word's halves (word & 0xffff0000, word & 0xffff)
    // when the material (or, with `fallBack`, material -1) has a unit.
    virtual uint32_t findEffect(uint32_t* high, uint32_t* low, int32_t material, float size, uint32_t objId,
                                bool fallBack) const = 0;
    virtual void reserved() {}
};

class EffectCollisionMaterialImplement : public EffectCollisionMaterial {
public:
    struct Materials {
        struct Unit {
            struct Other {
                uint32_t objid = 0;
                uint32_t effect = 0;
            };
            int32_t material = 0;
            uint32_t mostsmall = 0, small = 0, middle = 0, large = 0, mostlarge = 0, zero = 0;
            lib::AllocatedArray<Other>* others = nullptr;
        };
        int32_t countOf = 0;
        float mostsmall = 0, small = 0, middle = 0, large = 0, mostlarge = 0, zero = 0;
        lib::AllocatedArray<Unit*>* units = nullptr;
    };

    EffectCollisionMaterialImplement() = default;
    ~EffectCollisionMaterialImplement() override;
    // Reads the table from a ".bxm" image; false (table empty) when the
    // image is refused. Unit and exception counts are clamped to the nodes
    // present.
    bool load(const void* image, uint32_t size);
    uint32_t findEffect(uint32_t* high, uint32_t* low, int32_t material, float size, uint32_t objId,
                        bool fallBack) const override;
    const Materials& getMaterials() const { return materials_; }

private:
    void clear();
    Materials materials_;
};
