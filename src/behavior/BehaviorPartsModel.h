#pragma once
// A separate model that follows a part of its owner actor (armour pieces,
// hands, magazines): each frame its root takes the owner part's matrix (or
// the owner's model matrix), optionally each of its parts the owner's part
// of the same number, and its bodies follow the model.
#include <cstdint>

#include "behavior/BehaviorAppBase.h"
#include "behavior/EntityHandle.h"

class RigidBodyList;

class BehaviorPartsModel : public BehaviorAppBase {
public:
    static const ObjClassInfo kClassInfo;
    static constexpr uint32_t kListCount = 16;
    // Follow-mode bits.
    static constexpr uint32_t kFollowParts = 0x1;
    static constexpr uint32_t kFollowPartsSuppressed = 0x2;
    // Model flag of a model that cannot be cut.
    static constexpr uint32_t kModelNotCuttable = 0x400000;

    const ObjClassInfo* getClassInfo() const override;
    bool setup() override;
    void cleanup() override;
    void update() override;
    void postUpdate() override;
    void lateUpdate() override;
    void hookF(uint32_t a, uint32_t b) override;

    virtual void followOwner();
    void attachToOwner(Entity* owner, uint32_t cuttable);
    // The owner entity and actor from the handle (both null when stale).
    void resolveOwner();

    EntityHandle ownerHandle;
    Entity* ownerEntity = nullptr;
    Behavior* ownerBehavior = nullptr;
    RigidBodyList* lists[kListCount] = {};
    uint32_t followMode = 0;
    int32_t ownerPart = -1;
    uint32_t fullCopy = 0;

private:
    // The root on the owner's part (or model), and the parts on the owner's
    // parts when the follow mode asks for it.
    void placeOnOwner();
    // The collision bodies and the body lists take the model's transforms.
    void driveBodies();
};
