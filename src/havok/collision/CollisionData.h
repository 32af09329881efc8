#pragma once
// Collision data files ("_col.hkx", magic "QCOL"): the reader that checks a
// whole file against its own sizes before anything is built, and the
// resource the physics data manager keeps for a loaded file: one physics
// system (shapes built once and shared by every clone), the bodies'
// exported attributes and the description the file held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "havok/collision/CollisionFormat.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HkDataManager.h"
#include "platform/physics/PhysicsKit.h"

namespace CollisionData {

// Parses and checks the bytes; false with a message on any fault (the
// output is then unspecified). Nothing is built.
bool parse(const void* data, std::size_t size, CollisionFormat::System* out, std::string* error);

// The kit material word of a "_NNN..." name: the number NNN (0xFFFFFFFF
// for a name without one, see RigidMaterialTable::parseMaterialNumber).
uint32_t materialWord(const std::string& name);

}  // namespace CollisionData

// The physics data of a packfile: its physics systems, never in a world.
class HkPhysicsData {
public:
    uint32_t getSystemCount() const { return static_cast<uint32_t>(systems_.size()); }
    phys::PhysicsSystem* getSystem(uint32_t i) const { return i < systems_.size() ? systems_[i] : nullptr; }

protected:
    std::vector<phys::PhysicsSystem*> systems_;  // one reference each
};

class CollisionResource : public HkResource, public HkPhysicsData {
public:
    // The loader the data manager calls for "QCOL" files: null, with the
    // reason on standard error, for a file that is refused.
    static HkResource* load(const void* data, uint32_t size);
    // The same with the reason returned.
    static CollisionResource* create(const void* data, std::size_t size, std::string* error);
    ~CollisionResource() override;

    // The root object is the physics data.
    void* getContents() override { return static_cast<HkPhysicsData*>(this); }
    const HkPhysicsData* getPhysicsData() const override { return this; }

    const CollisionFormat::System& getDescription() const { return description_; }
    // The "hkAttr" group of the body of that name (compared without regard
    // to case); null when no body has the name.
    const PhysicsAttributeGroup* findBodyAttributes(const char* bodyName) const;

    // Registers the loader with the data manager and makes the resources
    // answer the bodies' attribute queries (`RigidBodyUtil::readAttributes`).
    static void registerLoader();

private:
    class Attributes : public PhysicsAttributeGroup {
    public:
        explicit Attributes(const CollisionFormat::Body* body) : body_(body) {}
        bool getInt(const char* name, int32_t* value) const override;

    private:
        const CollisionFormat::Body* body_;
    };
    CollisionResource() = default;
    bool build(std::string* error);

    CollisionFormat::System description_;
    std::vector<Attributes> attributes_;
};
