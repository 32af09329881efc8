#pragma once
// The behaviour system: creates the actor of a class object id, keeps the
// scene's actors on its update list and destroys them. Actor classes are
// found in a small table of creation functions filled by the classes (and
// by tests); an id without a row makes a plain Behavior. The update list is
// a plain list of the scene's actors until the priority buckets exist.
#include <cstdint>

class Behavior;
class Entity;
struct BehaviorUniqueRecord;

class BehaviorSystem {
public:
    using CreateFunction = Behavior* (*)(uint32_t classObjId);
    static constexpr uint32_t kClassRows = 64;
    static constexpr uint32_t kCapacity = 2048;

    // Adds or replaces the row of a class object id; false when the table
    // is full or the function is null.
    static bool registerClass(uint32_t classObjId, CreateFunction create);
    static void unregisterClass(uint32_t classObjId);

    // The actor of the id's row, not bound to the entity and not set up;
    // null when its construction fails. The unique record (may be null) is
    // handed to the actor.
    Behavior* createBehavior(Entity* entity, uint32_t classObjId, BehaviorUniqueRecord* record);
    // Adds the actor to the update list; false when the list is full.
    bool addBehavior(Behavior* behavior);
    // Removes the actor from the update list, runs its cleanup and deletes it.
    void destroyBehavior(Behavior* behavior);

    uint32_t behaviorCount() const { return count_; }
    bool contains(const Behavior* behavior) const;

    bool initialize();
    void finalize();

private:
    Behavior** list_ = nullptr;
    uint32_t count_ = 0;
};

// The scene's behaviour system.
namespace SceneBehaviorSystem {
bool initialize();
void finalize();
BehaviorSystem* get();
}  // namespace SceneBehaviorSystem
