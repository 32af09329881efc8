#pragma once
// The playback leaf of the motion tree: plays one motion file. Motion files
// are not read yet, so this leaf only keeps the image it was started with,
// plays nothing (it is at its end at once) and is finished once stopped.
#include "animation/MotionNode.h"

namespace Animation {
namespace Motion {

class NodePlay : public Node {
public:
    static inline const TypeRecord kType{&Node::kType, "Animation::Motion::NodePlay"};

    const TypeRecord* getTypeInfo() const override { return &kType; }

    bool attachMotion(const AnimationUnitContext&, const void* motion, float, float, float speed)
    {
        if (!motion) return false;
        motion_ = motion;
        speed_ = speed;
        return true;
    }
    void setSequenceTable(SequenceTable* table) { sequenceTable_ = table; }

    bool isFinished() override { return isStopped(); }
    bool isEnd() override { return true; }
    bool setFrame(float, const Node* caller) override { return canChange(caller); }
    bool setFrameKeepPrevious(float, const Node* caller) override { return canChange(caller); }
    float getFrame() override { return 0.0f; }
    float getTotalFrame() override { return 0.0f; }
    float getFrameCount() override { return 0.0f; }
    void reset() override {}

    const void* getMotion() const { return motion_; }
    SequenceTable* getSequenceTable() const { return sequenceTable_; }

private:
    const void* motion_ = nullptr;
    SequenceTable* sequenceTable_ = nullptr;
};

}  // namespace Motion
}  // namespace Animation
