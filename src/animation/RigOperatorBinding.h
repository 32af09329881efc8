#pragma once
// The rig-operator binding of an animation unit: the model, the bound
// rig-operator file ("sop") and its offset table (12 bytes in). Every frame
// after the pose and the expressions, each operator in file order reads
// the rotation of its source part ("InSource") and overwrites the rotation
// (one kind also one position coordinate) of its driven part ("Outlocal");
// a driven part with flag 0x80 is left alone. Names are matched by their
// NameHash only.
//
// The file is checked against its size when it is bound: the count, every
// record offset and every record's port and parameter lists must lie inside
// it. A file that fails binds nothing and is logged. See
// docs/formats/rig-operator.md.
//
// Binding also reads each record once into a `RigOperatorStep` (its kind,
// part numbers, parameters and axes), so a frame looks nothing up by name;
// operators reading the same unchanged source angles convert them once.
#include <cstdint>
#include <vector>

#include "system/math/Types.h"

class cObj;
class cParts;

namespace Animation {

// One operator record with its three lists, valid while the file is bound.
struct RigOperatorView {
    static constexpr uint32_t kPortSize = 8;
    static constexpr uint32_t kParameterSize = 12;

    cObj* model = nullptr;
    const uint8_t* record = nullptr;
    const uint8_t* outputs = nullptr;
    const uint8_t* inputs = nullptr;
    const uint8_t* parameters = nullptr;
    uint8_t outputCount = 0, inputCount = 0, parameterCount = 0;

    uint32_t kind() const;
    // The part number of the first output (input) named `hash`; -1 when none.
    int32_t findOutputPartNo(uint32_t hash) const;
    int32_t findInputPartNo(uint32_t hash) const;
    // Its part record; null when none is named so, the number is negative
    // or the model has no such part.
    cParts* getOutputPart(uint32_t hash) const;
    cParts* getInputPart(uint32_t hash) const;
    // The first parameter named `hash`: its integer (types 0 and 2) or float
    // (type 1) value; 0 for another type or when none is named so.
    uint32_t getIntParam(uint32_t hash) const;
    float getFloatParam(uint32_t hash) const;
};

// The names the operators know, as {NameHash, name} pairs.
struct RigOperatorName {
    uint32_t hash;
    const char* name;
};
inline constexpr int kRigOperatorNameCount = 47;
const RigOperatorName* rigOperatorNames();

// One operator as read at bind: what a frame needs of its record. Limits
// of the yaw and pitch step are in radians.
struct RigOperatorStep {
    static constexpr uint8_t kSkip = 0xFF;  // a kind with no step, a missing port or a bad axis

    uint8_t kind = kSkip;  // index into the name table (the six evaluated kinds)
    uint32_t moveType = 0;
    int32_t output = -1, input = -1;  // part numbers of "Outlocal" and "InSource"
    float rate = 0.0f, etcRate = 0.0f;  // "Rate" or "RotateRate"; "EtcRate"
    float moveRate = 0.0f, moveMin = 0.0f, moveMax = 0.0f;
    float yawRate = 0.0f, yawMin = 0.0f, yawMax = 0.0f, pitchRate = 0.0f, pitchMin = 0.0f, pitchMax = 0.0f;
    Hw::cVec3 axis{}, moveDirection{};  // roll axis; move axis x roll axis
    Hw::cVec3 forward{}, up{}, left{};  // the yaw and pitch frame
    float forwardLength = 0.0f;
    int32_t sameSource = -1;  // the last earlier step reading the same source part number, or -1

    // The source angles this step last turned into a rotation, kept so that
    // a later step reading the same angles reuses it.
    bool hasSource = false;
    Hw::cVec3 sourceAngles{};
    Hw::cQuat sourceRotation{};
};

struct RigOperatorBinding {
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr uint32_t kRecordHeaderSize = 8;

    cObj* model = nullptr;
    const void* data = nullptr;
    const void* operators = nullptr;  // the offset table
    uint32_t count = 0;
    std::vector<RigOperatorStep> steps;  // one per record, read at bind

    void setModel(cObj* m) { model = m; }
    // Binds a file image: true when bound. An absent or empty image binds
    // nothing; one that fails the checks binds nothing and is logged.
    bool setData(const void* image, uint32_t size);
    void clear()
    {
        model = nullptr;
        data = operators = nullptr;
        count = 0;
        steps.clear();
    }
    bool getView(uint32_t index, RigOperatorView* view) const;
    // Runs every operator in file order; allocates nothing.
    void evaluate();

private:
    void run(RigOperatorStep& step);
};

}  // namespace Animation
