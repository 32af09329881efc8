#pragma once
// The scene renderer's services to the model draw submission, reached
// through the model hooks: the ordering table, cascade sub-layers (none
// while there are no shadow passes), the translucent key, the renderer's
// modes (forward drawing only) and the player's spheres.
#include <cstdint>

class cModel;
struct MaterialTextureList;

namespace SceneModelServices {

// The first sub-layer model draws use; a work there selects view slot 0 and
// uploads it once per frame.
inline constexpr uint32_t kFirstModelSubLayer = 2;

// Installs the hooks (keeping the others of the table).
void install();
// The translucent priority: farther first, the offset breaking ties.
uint32_t makeTranslucentKey(float distance, int32_t offset);
// The cascade's sub-layer; false while there are no shadow passes.
bool getCascadeSubLayer(uint32_t cascade, uint32_t* subLayer);
// The area key of a position (the default key, -1, while the scene has no
// light areas) and the texture list of the light set of a key (none yet).
int32_t lookupAreaKey(const float position[4], uint32_t mode);
const MaterialTextureList* getLightSetOfKey(int32_t key);
// A model joins the scene's light lists; the lists stay empty until the
// scene's lights exist.
void registerModelLights(cModel* model, bool deferredList, bool forwardBit);

}  // namespace SceneModelServices
