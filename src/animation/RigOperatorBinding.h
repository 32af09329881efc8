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
#include <cstdint>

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

struct RigOperatorBinding {
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr uint32_t kRecordHeaderSize = 8;

    cObj* model = nullptr;
    const void* data = nullptr;
    const void* operators = nullptr;  // the offset table
    uint32_t count = 0;

    void setModel(cObj* m) { model = m; }
    // Binds a file image: true when bound. An absent or empty image binds
    // nothing; one that fails the checks binds nothing and is logged.
    bool setData(const void* image, uint32_t size);
    void clear()
    {
        model = nullptr;
        data = operators = nullptr;
        count = 0;
    }
    bool getView(uint32_t index, RigOperatorView* view) const;
    // Runs every operator in file order; allocates nothing.
    void evaluate();
};

}  // namespace Animation
