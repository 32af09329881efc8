#pragma once
// Mesh patterns: named sets of show/hide choices for the meshes of an
// object's model, from the object's "meshPattern.bxm" (bound to the
// object's mesh-pattern reader). Pattern index -1 is the default pattern.
#include <cstdint>

class cObj;
class cXmlBinary;

namespace MeshPattern {

// The pattern node of an index in a bound reader, or -1.
int32_t findPatternNode(const cXmlBinary& reader, int32_t pattern);
// Each entry shows or hides its meshes as its "visible" says.
void apply(cObj* model, int32_t pattern);
// The same with shown and hidden swapped.
void applyInverted(cObj* model, int32_t pattern);
// Every mesh an entry names is shown / hidden ("visible" is not read).
void showNamed(cObj* model, int32_t pattern);
void hideNamed(cObj* model, int32_t pattern);

}  // namespace MeshPattern
