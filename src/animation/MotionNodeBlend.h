#pragma once
// The two node kinds that combine other nodes.
//
//  - NodeBlend mixes entries that play in step: each child is an entry at
//    integer coordinates of a parameter space, all entries share one cycle
//    length (the mean of their lengths weighted by their weights), and the
//    samples are the weighted mean of the entries' samples. The grid and
//    ring blends derive from it and turn the blend point into weights.
//  - NodeParallel lets its children run side by side at their own pace and
//    adds up their samples; a unit's root node is one.
#include "animation/MotionNode.h"

namespace Animation {
namespace Motion {

// One record of a blend's entry table; the coordinates are given as
// integers and kept as floats.
struct BlendEntry {
    float x, y, z;
    Node* child;
};

class NodeBlend : public Node {
public:
    static const TypeRecord kType;
    static constexpr int32_t kGrowable = -1;

    NodeBlend() = default;

    // Makes the entry table: a capacity above 0 allocates that many records
    // on the node pool's heap, -1 makes it grow by one record per entry.
    // Refused (false, nothing changed) when the table or a capacity exists
    // already, for 0 or a value below -1, and without memory.
    bool initialize(int32_t capacity);
    // Appends child as the last child and entry, and becomes its owner.
    // Refused when a fixed table is full, when a growable one cannot grow,
    // or when the child already has a parent.
    bool addEntry(Node* child, int32_t x, int32_t y, int32_t z);
    // Called by the node pool when an entry is freed on its own: its record
    // keeps no pointer to it.
    void forgetEntry(const Node* child);

    void setParameter(float x, float y, float z) { parameter_ = {x, y, z}; }
    const Hw::cVec3& getParameter() const { return parameter_; }
    int32_t getCapacity() const { return capacity_; }
    int32_t getCount() const { return count_; }
    const BlendEntry* getEntries() const { return entries_; }
    float getStoredSyncLength() const { return syncLength_; }
    float getStoredSyncWeight() const { return syncWeight_; }

    const TypeRecord* getTypeInfo() const override;
    ~NodeBlend() override;
    void update(float dt, float syncLength) override;
    void release() override;
    bool setFrame(float time, const Node* caller) override;
    bool setFrameKeepPrevious(float time, const Node* caller) override;
    float getFrame() override;
    float getTotalFrame() override;
    float getFrameCount() override;
    void getSyncLength(float* length, float* weight) override;
    bool getRootMotion(PartSample* current, PartSample* previous, const cObj* model) override;
    bool getPartTransform(PartSample* out, int32_t part) override;
    void reset() override;
    void propagateLevel(int32_t) override {}

protected:
    // Every entry at the same fraction of its own length.
    bool setFrameByRatio(float time, const Node* caller, bool keepPrevious);
    void freeTable();

    BlendEntry* entries_ = nullptr;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    Hw::cVec3 parameter_{0.0f, 0.0f, 0.0f};
    float syncLength_ = 0.0f;
    float syncWeight_ = 0.0f;
};

// Entries on integer points of a 3-D parameter space: every entry closer
// than 1 to the blend point on all three axes weighs the product of its
// tent weights, normalised by the sum of all entries' weights.
class NodeGridBlend : public NodeBlend {
public:
    static const TypeRecord kType;
    const TypeRecord* getTypeInfo() const override { return &kType; }
    // Sets the grid weights, then the NodeBlend computation.
    void getSyncLength(float* length, float* weight) override;
    // The tent weight of one entry at the current point (0 without child).
    float gridWeight(const BlendEntry& entry) const;
};

// Entries on the corners of a unit cell of the x-z plane, each with a
// direction angle in degrees in y: bilinear corner weights, shared at each
// corner between the two entries whose angles enclose the point's angle.
// Not normalised.
class NodeRingBlend : public NodeBlend {
public:
    static const TypeRecord kType;
    const TypeRecord* getTypeInfo() const override { return &kType; }
    void getSyncLength(float* length, float* weight) override;
};

class NodeParallel : public Node {
public:
    static const TypeRecord kType;

    NodeParallel() = default;

    // The unit's root starts from a length and weight of 0.
    void setSyncLength(float length, float weight)
    {
        syncLength_ = length;
        syncWeight_ = weight;
    }
    float getStoredSyncLength() const { return syncLength_; }
    float getStoredSyncWeight() const { return syncWeight_; }

    const TypeRecord* getTypeInfo() const override;
    void update(float dt, float syncLength) override;
    bool setFrame(float time, const Node* caller) override;
    bool setFrameKeepPrevious(float time, const Node* caller) override;
    float getFrame() override { return -1.0f; }
    float getTotalFrame() override { return -1.0f; }
    float getFrameCount() override { return -1.0f; }
    void getSyncLength(float* length, float* weight) override;
    bool getRootMotion(PartSample* current, PartSample* previous, const cObj* model) override;
    bool getPartTransform(PartSample* out, int32_t part) override;
    void reset() override;
    void propagateLevel(int32_t) override {}

private:
    float syncLength_ = 0.0f;
    float syncWeight_ = 0.0f;
};

}  // namespace Motion
}  // namespace Animation
