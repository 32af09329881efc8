#include "hw/device/SceneHooks.h"

#include "system/math/Matrix.h"

#include <initializer_list>

namespace Hw {

CameraProjFields::CameraProjFields()
    : eye{}, target{}, up{}, vector{}, clip{0.1f, 10000.0f}, scalars{}, word(0)
{
    for (cMatrix* m : {&projection, &view, &viewProjection, &projection2, &view2, &viewProjection2, &extra})
        MatrixIdentity(m);
    up.y = 1.0f;
    eye.w = target.w = 1.0f;
}

namespace {
SceneHooks gHooks;
}

void installSceneHooks(const SceneHooks& hooks) { gHooks = hooks; }
const SceneHooks& sceneHooks() { return gHooks; }

namespace Scene {

void colourScale(float out[3])
{
    out[0] = out[1] = out[2] = 1.0f;
    if (gHooks.colourScale) gHooks.colourScale(out);
}
const cTexture* textureOverride() { return gHooks.textureOverride ? gHooks.textureOverride() : nullptr; }
bool eventCubeMode() { return gHooks.eventCubeMode && gHooks.eventCubeMode(); }
bool gbufferPassActive() { return gHooks.gbufferPassActive && gHooks.gbufferPassActive(); }
uint32_t renderFlags() { return gHooks.renderFlags ? gHooks.renderFlags() : 0; }
SceneMirror mirror()
{
    SceneMirror m;
    if (gHooks.mirror) gHooks.mirror(&m);
    return m;
}
bool mainLight(SceneMainLight* out) { return gHooks.mainLight && gHooks.mainLight(out); }
void shadowScalars(float out[2])
{
    out[0] = out[1] = 0.0f;
    if (gHooks.shadowScalars) gHooks.shadowScalars(out);
}
int32_t eventMode() { return gHooks.eventMode ? gHooks.eventMode() : 0; }
int32_t anisotropyLevel() { return gHooks.anisotropyLevel ? gHooks.anisotropyLevel() : 1; }
float zmapEffOffset() { return gHooks.zmapEffOffset ? gHooks.zmapEffOffset() : 0.0f; }
float casterEventValue() { return gHooks.casterEventValue ? gHooks.casterEventValue() : 0.0f; }
void skyScattering(cVec4 out[8])
{
    for (int i = 0; i < 8; ++i) out[i] = cVec4{};
    if (gHooks.skyScattering) gHooks.skyScattering(out);
}
CameraProjFields* cameraProj(int index) { return gHooks.cameraProj ? gHooks.cameraProj(index) : nullptr; }
void refreshCamera(int index)
{
    if (gHooks.refreshCamera) gHooks.refreshCamera(index);
}
void refreshVelocityTexture()
{
    if (gHooks.refreshVelocityTexture) gHooks.refreshVelocityTexture();
}

SceneryRendererValues& sceneryValues()
{
    if (gHooks.sceneryValues)
        if (SceneryRendererValues* v = gHooks.sceneryValues()) return *v;
    // Unset: a neutral set; the water draws' wave phase lands here.
    thread_local SceneryRendererValues neutral;
    return neutral;
}

}  // namespace Scene
}  // namespace Hw
