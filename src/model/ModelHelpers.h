#pragma once
// Numeric services of the model code: the oriented box around a point set,
// half floats both ways and an integer attribute of a binary-XML node.
#include <cstdint>

class cXml;

struct OrientedBox {
    float centre[4];
    float axes[3][4];
    float extents[3];
};

namespace ModelHelpers {
// The box around `count` points of four floats each. No points: a zero box
// at the origin along the unit axes.
void fitOrientedBox(OrientedBox* out, const float (*points)[4], uint32_t count);

// Fills the 64 factors of the half decoding (done by the model data cache's
// set-up; the conversions fill it themselves when it is still empty).
void initializeHalfTable();
uint16_t floatToHalf(uint32_t bits);
uint16_t floatToHalf(float value);
float halfToFloat(uint16_t half);

// The attribute read as i32; false, and `out` untouched, when the node has
// no such attribute.
bool readIntAttribute(const cXml& xml, int32_t node, const char* name, int32_t* out);
}  // namespace ModelHelpers
