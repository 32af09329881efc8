// The scene renderer's values as the device layer reads them through the
// scene hooks.
#include "hw/device/SceneHooks.h"
#include "render/SceneState.h"

#include <gtest/gtest.h>

TEST(SceneState, TheHooksAnswerTheRenderersValues)
{
    const Hw::SceneHooks saved = Hw::sceneHooks();
    SceneRenderer::SceneState& state = SceneRenderer::sceneState();
    const SceneRenderer::SceneState before = state;
    SceneRenderer::installSceneHooks();
    float scale[3];
    Hw::Scene::colourScale(scale);
    EXPECT_EQ(scale[0], 1.0f);
    EXPECT_EQ(scale[2], 1.0f);
    EXPECT_EQ(Hw::Scene::textureOverride(), nullptr);
    EXPECT_FALSE(Hw::Scene::eventCubeMode());
    EXPECT_FALSE(Hw::Scene::gbufferPassActive());
    EXPECT_EQ(Hw::Scene::renderFlags(), 0u);
    Hw::SceneMainLight light;
    EXPECT_FALSE(Hw::Scene::mainLight(&light));
    EXPECT_EQ(Hw::Scene::mirror().plane.y, 0.0f);
    EXPECT_EQ(Hw::Scene::mirror().bias, 0.0f);

    // The override needs both its switch and its loaded flag.
    static const Hw::cTexture* const kSet = reinterpret_cast<const Hw::cTexture*>(&state);
    state.overrideSet = kSet;
    state.textureOverride = true;
    EXPECT_EQ(Hw::Scene::textureOverride(), nullptr);
    state.textureOverrideLoaded = true;
    EXPECT_EQ(Hw::Scene::textureOverride(), kSet);
    state.colourScale[1] = 0.5f;
    Hw::Scene::colourScale(scale);
    EXPECT_EQ(scale[1], 0.5f);
    state.hasMainLight = true;
    state.mainLight.direction.y = -1.0f;
    ASSERT_TRUE(Hw::Scene::mainLight(&light));
    EXPECT_EQ(light.direction.y, -1.0f);

    state = before;
    Hw::installSceneHooks(saved);
}

TEST(SceneState, UnsetHooksGiveTheLeastAnswers)
{
    const Hw::SceneHooks saved = Hw::sceneHooks();
    Hw::installSceneHooks(Hw::SceneHooks{});
    float scale[3] = {9, 9, 9};
    Hw::Scene::colourScale(scale);
    EXPECT_EQ(scale[0], 1.0f);  // neutral scale
    EXPECT_EQ(Hw::Scene::cameraProj(0), nullptr);
    EXPECT_EQ(Hw::Scene::eventMode(), 0);
    EXPECT_EQ(Hw::Scene::anisotropyLevel(), 1);
    Hw::Scene::refreshCamera(0);
    Hw::installSceneHooks(saved);
}
