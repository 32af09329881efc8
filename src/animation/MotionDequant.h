#pragma once
// The decoding of the 16-bit packed floats of motion files.
//
// A PackedFloat16 holds a sign (bit 15), a 6-bit exponent e (bits 9-14) and
// a 9-bit mantissa m (bits 0-8): exponent 0 is 0.0, otherwise the value is
// (1 + m / 512) x 2^(e - 47), negated with the sign bit. The powers come
// from a table of 128 floats (2^(e - 47) for e = 0..63, then the same
// negated) that the start-up step builds.
#include <cstdint>

namespace MotionDequant {
// Builds the decode table (again: nothing changes).
void initialize();
void initializeForward();
// The table itself, filled while the program loads.
extern float gTable[128];
// Entry e | sign << 6 of the table.
inline const float* table() { return gTable; }
}  // namespace MotionDequant

namespace Animation {

struct PackedFloat16 {
    uint16_t bits = 0;

    static float decode(uint16_t bits)
    {
        const uint32_t e = (bits >> 9) & 0x3Fu;
        if (e == 0) return 0.0f;
        const float mantissa = 1.0f + static_cast<float>(bits & 0x1FFu) * (1.0f / 512.0f);
        return mantissa * MotionDequant::table()[e | ((bits >> 9) & 0x40u)];
    }
    float value() const { return decode(bits); }
};

}  // namespace Animation
