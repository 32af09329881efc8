#pragma once
// Spherical-harmonic light probes that objects bring in their "gil" files,
// kept in one table of 1024 slots with the id of the object they came from;
// the irradiance matrices a model's own coefficients give; and the
// truncating half-float conversion of the effect vertices.
#include <cstddef>
#include <cstdint>

namespace Hw {
class cFilePackage;

struct LightProbeRecord {
    uint32_t word = 0;           // the file record's first word
    float position[3] = {};
    float coefficients[27] = {};  // nine for each of red, green, blue
    float extra[2] = {};          // version 2 and above only
};

struct LightProbeStatus {
    static constexpr uint32_t kInUse = 0x80000000u;
    static constexpr uint32_t kHasExtra = 0x40000000u;
    uint32_t flags = 0;
    int32_t owner = -1;
};

class cLightProbeTable {
public:
    static constexpr uint32_t kSlots = 1024;
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kRecordWordsShort = 31;  // versions 0 and 1
    static constexpr uint32_t kRecordWordsLong = 33;   // version 2 and above

    // Stores the file's records in the free slots, in slot order, with the
    // owner id; `offset` (three floats, may be null) is added to each
    // position. A file shorter than its header is refused (false, nothing
    // changes); records past the file's size or past the free slots are
    // dropped with a log line. Counts one group when the file is taken.
    bool addProbes(int32_t owner, const void* image, size_t size, const float* offset = nullptr);
    // Frees every slot of the owner; one group less when any was freed.
    void removeProbes(int32_t owner);
    // Empties the table.
    void clear();

    uint32_t groupCount() const { return groups_; }
    const LightProbeRecord& record(uint32_t slot) const { return records_[slot]; }
    const LightProbeStatus& status(uint32_t slot) const { return status_[slot]; }
    uint32_t usedSlots() const;

private:
    LightProbeRecord records_[kSlots];
    LightProbeStatus status_[kSlots];
    uint32_t groups_ = 0;
};

extern cLightProbeTable g_LightProbeTable;

// Rooms' "gil" files reach the table through the room manager's light-grid
// hooks (owner: the room id), objects' through the object read system's
// delivery (owner: the object id); the device layer's start-up installs both.
void installLightGridHooks();
void removeLightGridHooks();

// The irradiance matrix (row-major 4x4) of one channel's nine coefficients
// L00, L1-1, L10, L11, L2-2, L2-1, L20, L21, L22.
void irradianceMatrix(const float coefficients[9], float out[16]);
// With coefficients (27 floats: red, green, blue) and probes in the table:
// the three matrices, transposed, at vertex registers 195, 199 and 203;
// otherwise zeros there. Shadow-compared writes.
inline constexpr uint32_t kIrradianceRegisters[3] = {195, 199, 203};
void setModelIrradiance(const float* coefficients);

// Half float from the bits of a float: truncated mantissa, denormals below
// the normal range, +0 below them (the sign is not kept), infinity for
// values too large, NaN kept as NaN.
uint16_t floatToHalf(uint32_t bits);
uint16_t floatToHalf(float value);

}  // namespace Hw

// The object-data set-up's share: an object package's "gil" file into the
// probe table under the object's id. False when the package has none or the
// file is refused.
namespace ObjectDataSetup {
bool takeLightProbes(uint32_t objectId, const Hw::cFilePackage& package);
}
