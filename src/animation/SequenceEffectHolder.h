#pragma once
// The holder of the effects that a node's motion sequences start. Motion
// nodes keep one (taken lazily from their unit's table of four) and stop
// and delete it when they stop or are released; until sequence data are
// read nothing creates one, so nodes take none.
namespace Animation {

class SequenceEffectHolder {
public:
    virtual ~SequenceEffectHolder() = default;
    // Stops every effect the holder started.
    virtual void stopAll() {}
};

// The unit's sequence table (24 sequence-data slots, the layer mask and
// the effect tag); play nodes keep its address.
struct SequenceTable;

}  // namespace Animation
