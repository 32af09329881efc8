#pragma once
// The holder of the effects that a node's motion sequences start: six
// effect controllers in two groups of three (0-2, 3-5) and an optional
// extension that answers for control types 9 and above. Controllers belong
// to the effect system and are kept here as opaque handles made through
// the AnimationActor hook table. Motion nodes take one lazily from their
// unit's table of four and stop and delete it when they stop or are
// released.
#include <cstdint>

namespace Animation {

class SequenceEffectHolder {
public:
    static constexpr int kControllerCount = 6;
    static constexpr int32_t kFadeFrames = 15;

    // The controllers of control types 9 and above.
    class Extension {
    public:
        virtual ~Extension() = default;
        virtual void* getController(uint32_t controlType) = 0;
        // group 1 or 2; 0: all.
        virtual void stop(int32_t group) = 0;
        virtual bool isIdle() const = 0;
    };

    // Makes the six controllers (a slot stays null when none can be made).
    SequenceEffectHolder();
    // Stops everything and gives the controllers back.
    virtual ~SequenceEffectHolder();
    SequenceEffectHolder(const SequenceEffectHolder&) = delete;
    SequenceEffectHolder& operator=(const SequenceEffectHolder&) = delete;

    // Control type to controller: 0/1 -> 0, 2 -> 1, 3 -> 2, 4 none,
    // 5/6 -> 3, 7 -> 4, 8 -> 5, 9+ the extension's (none without one).
    void* getController(uint32_t controlType) const;
    // The controller index of a control type below 9; -1 for none.
    static int32_t controllerIndex(uint32_t controlType);

    // Group 1 = controllers 0-2, group 2 = 3-5: the first of the group
    // fades over 15 frames, the others stop; the extension is told.
    void stopGroup(int32_t group);
    // Both groups.
    virtual void stopAll();
    bool isIdle() const;

    // The holder owns the extension.
    void setExtension(Extension* extension);
    void* controller(int i) const { return controllers_[i]; }

private:
    void* controllers_[kControllerCount] = {};
    Extension* extension_ = nullptr;
};

// The unit's sequence table (24 sequence-data slots, the layer mask and
// the effect tag); play nodes keep its address.
struct SequenceTable;

}  // namespace Animation
