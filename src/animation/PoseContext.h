#pragma once
// The pose context of an animation unit: the model's part records in part
// order, the three lists of motion players whose samples make the pose
// (base, override, additive), the reference model and the mirror pairs.
//
// Once per frame evaluate samples every enrolled player at its clock time
// and writes position, Euler rotation and scale straight into the part
// records: the base players mixed by weight (cross-fading from the pose the
// records still hold while a player fades), the override layer over them,
// then the additive layer; last frame's additive contribution is taken out
// first whenever a cross-fade starts from the current pose. One base
// player, the usual case, runs one of 64 kernels specialised on what it
// needs (cross-fade, retargeting, part filter, present groups only, the
// two layers).
#include <cstdint>

#include "animation/AnimationUnitContext.h"
#include "system/math/Types.h"

class cModelBase;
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


    // The frame step; nothing without base players or parts.
    void evaluate();
    // The camera sample of the players with camera tracks (14 floats:
    // position, target and up vector of four floats each, the angle value
    // and the further value): the weighted mean of the base list (else
    // pair 0 of the first base player with camera tracks), moved toward
    // the override list's mean by its total clamped to 1, plus the
    // additive list. False when no base player yields a sample.
    bool sampleCamera(float out[14]) const;
    // The six kernel bits of a single base player (exposed for tests):
    // 1 cross-fade, 2 retarget, 4 part filter, 8 present groups only,
    // 16 override layer, 32 additive layer.
    uint32_t kernelIndex(const Motion::MotionPlayer& player) const;
    static constexpr uint32_t kKernelCrossFade = 0x1, kKernelRetarget = 0x2, kKernelFilter = 0x4,
                              kKernelPresent = 0x8, kKernelOverride = 0x10, kKernelAdditive = 0x20;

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
    // The base position of the order's part i in the model, and in the
    // reference model.
    const Hw::cVec4& getBasePosition(uint32_t i) const { return bases_[i].own; }
    const Hw::cVec4& getReferencePosition(uint32_t i) const { return bases_[i].reference; }
    bool hasPlayers() const { return lists_[0].count + lists_[1].count + lists_[2].count != 0; }

    struct PartBase {
        Hw::cVec4 own;
        Hw::cVec4 reference;
    };

private:
    void freePartOrder();
    void fillReferencePositions();
    // Frame step pieces (see evaluate).
    void removeAdditive();
    void prepareAdditive();
    void evaluateMix(bool crossFade);
    template <uint32_t Bits>
    void runKernel(Motion::MotionPlayer& player);
    // Layers over part i; written holds the groups the base wrote.
    void overrideLayer(cParts* part, const PartBase& base, uint32_t* written);
    void additiveLayer(cParts* part, const PartBase& base, uint32_t written);

    using Kernel = void (PoseContext::*)(Motion::MotionPlayer&);
    static Kernel kernel(uint32_t index);

    AnimationUnitContext* context_ = nullptr;
    cParts** partOrder_ = nullptr;
    PartBase* bases_ = nullptr;
    uint32_t partCount_ = 0;
    PlayerList lists_[kListCount];
    cModelData* referenceModel_ = nullptr;
    const int16_t* mirrorPairs_ = nullptr;
    uint32_t mirrorPairCount_ = 0;
};

}  // namespace Animation
