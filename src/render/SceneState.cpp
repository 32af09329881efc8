#include "render/SceneState.h"

namespace SceneRenderer {

SceneState& sceneState()
{
    static SceneState state;
    return state;
}

void installSceneHooks()
{
    Hw::SceneHooks hooks = Hw::sceneHooks();
    hooks.colourScale = [](float out[3]) {
        for (int i = 0; i < 3; ++i) out[i] = sceneState().colourScale[i];
    };
    hooks.textureOverride = []() -> const Hw::cTexture* {
        const SceneState& s = sceneState();
        return s.textureOverride && s.textureOverrideLoaded ? s.overrideSet : nullptr;
    };
    hooks.eventCubeMode = [] { return sceneState().eventCubeMode; };
    hooks.gbufferPassActive = [] { return sceneState().gbufferPassActive; };
    hooks.renderFlags = [] { return sceneState().renderFlags; };
    hooks.mirror = [](Hw::SceneMirror* out) { *out = sceneState().mirror; };
    hooks.mainLight = [](Hw::SceneMainLight* out) {
        if (!sceneState().hasMainLight) return false;
        *out = sceneState().mainLight;
        return true;
    };
    hooks.shadowScalars = [](float out[2]) {
        out[0] = sceneState().shadowScalars[0];
        out[1] = sceneState().shadowScalars[1];
    };
    hooks.anisotropyLevel = [] { return sceneState().anisotropyLevel; };
    hooks.sceneryValues = []() -> Hw::SceneryRendererValues* { return &sceneState().scenery; };
    Hw::installSceneHooks(hooks);
}

}  // namespace SceneRenderer
