#pragma once
// The pose context of an animation unit: the model's part records in part
// order, the three lists of motion players whose samples make the pose
// (base, override, additive), the reference model and the mirror pairs.
// The evaluation itself is not built yet: evaluate does nothing.
#include <cstdint>

#include "animation/AnimationUnitContext.h"

class cModelData;
class cParts;

namespace Animation {
namespace Motion {
class MotionPlayer;
}

class PoseContext {
public:
    struct PlayerList {
        Motion::MotionPlayer* head = nullptr;
        Motion::MotionPlayer* tail = nullptr;
        uint32_t count = 0;
    };
    static constexpr int kListCount = 3;

    PoseContext() = default;
    ~PoseContext();
    PoseContext(const PoseContext&) = delete;
    PoseContext& operator=(const PoseContext&) = delete;

    // Over a unit's context: the part order of its model (empty without a
    // model or when no memory can be had), empty player lists.
    void build(AnimationUnitContext* context);
    // The model's part records, sorted by part number, in an array of the
    // game heap.
    void buildPartOrder(const cObj* model);
    // Frees the part order and gives up the reference model.
    void release();

    // Gives up the held model data reference; null keeps none (true);
    // otherwise true when a counted reference to data was taken.
    bool setReferenceModel(cModelData* data);
    cModelData* getReferenceModel() const { return referenceModel_; }

    void evaluate() {}

    // Appends a player to list 0, 1 or 2 (it must be in none) and marks it
    // enrolled; leave takes it out of its list.
    void enrol(Motion::MotionPlayer* player, int32_t list);
    void leave(Motion::MotionPlayer* player);
    // The mirror pairs (bone, bone) that mirrored players read through.
    void setMirrorPairs(const int16_t* pairs, uint32_t count)
    {
        mirrorPairs_ = pairs;
        mirrorPairCount_ = pairs ? count : 0;
    }
    const int16_t* getMirrorPairs() const { return mirrorPairs_; }
    uint32_t getMirrorPairCount() const { return mirrorPairCount_; }

    AnimationUnitContext* getContext() const { return context_; }
    cParts* const* getPartOrder() const { return partOrder_; }
    uint32_t getPartCount() const { return partCount_; }
    const PlayerList& getList(int index) const { return lists_[index]; }
    bool hasPlayers() const { return lists_[0].count + lists_[1].count + lists_[2].count != 0; }

private:
    void freePartOrder();

    AnimationUnitContext* context_ = nullptr;
    cParts** partOrder_ = nullptr;
    uint32_t partCount_ = 0;
    PlayerList lists_[kListCount];
    cModelData* referenceModel_ = nullptr;
    const int16_t* mirrorPairs_ = nullptr;
    uint32_t mirrorPairCount_ = 0;
};

}  // namespace Animation
