// Models drawn on OpenGL (SDL's offscreen driver) the way the game draws
// them: a generated object set up from its package, registered with the
// scene model system, submitted into the scene's ordering table through the
// scene renderer's services, sorted, drawn in the next frame through its
// materials' shading settings and read back at pixels found by projecting
// points of the model with the camera.
#include "battle/BattleGeometry.h"
#include "camera/CameraGame.h"
#include "camera/CameraProjArray.h"
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/OcclusionQuery.h"
#include "hw/device/ShaderSetting.h"
#include "hw/device/Texture.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/PassShader.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "lib/qtxtools/WmbWriter.h"
#include "model/ModelData.h"
#include "model/ModelDraw.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "model/SceneModelSystem.h"
#include "model/texture_registry_scope.h"
#include "render/OtManager.h"
#include "render/SceneModelServices.h"
#include "render/TitleScene.h"
#include "support/gl_device.h"
#include "support/package_fixture.h"
#include "support/scene_table.h"
#include "system/mem/HeapVariable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 128;
constexpr uint32_t kBackground = 0xFF800080u;  // magenta: no texel has it
// The four texels of the cube's 2x2 texture, top row first.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kYellow = 0xFFFFFF00u;
constexpr uint32_t kStripColour = 0xFF00FFFFu;  // cyan

std::string text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

Hw::cHeap* modelHeap()
{
    static Hw::cHeapVariable heap;
    if (!heap.isCreated()) {
        Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE");
        heap.create(std::size_t(64) << 20, &global, "MODEL GL TEST");
    }
    return &heap;
}

// A package holding one model and its texture package, the textures
// registering the ids the model's texture table names.
std::string objectPackage(const qtxtools::WmbModel& model, const std::vector<qtxtools::WtbTexture>& textures)
{
    return testsupport::packageString({{"model.wmb", text(qtxtools::writeWmb(model))},
                                       {"model.wtb", qtxtools::makeWtb(textures)}});
}

class ModelDrawGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.start(kSize)) << "no OpenGL 4.5 through SDL's offscreen driver";
        qtxtools::ShaderPackWriter pack;
        std::string error;
        ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error) && pack.buildPackage(shaders, &error))
            << error;
        ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, shaders.data(), shaders.size()));
        const Hw::ShaderCode fixedVs = findModelShaderCode("ModelShaderFixed.vso");
        const Hw::ShaderCode fixedPs = findModelShaderCode("ModelShaderFixed.pso");
        const Hw::ShaderCode weightVs = findModelShaderCode("ModelShaderWeight.vso");
        ASSERT_TRUE(g_ModelShaderFixed.create(&fixedVs, &fixedPs));
        ASSERT_TRUE(g_ModelShaderWeight.create(&weightVs, &fixedPs));
        ASSERT_TRUE(g_ModelVertexFormatTable.create());
        resetShaderList();
        attachShaderSettings();
        ASSERT_TRUE(cModelDataManager::initialize(64, modelHeap()));
        textures.start();
        ownTextures = Hw::TextureManager::initialize();
        ASSERT_TRUE(testsupport::openSceneTable());
        system.initialize();
        system.setWorkers(nullptr);
        CameraProjArray::installHooks();
        installCameraModelHooks();
        installBattleModelHooks();
        SceneModelServices::install();
        TitleScene::lookAt({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f});
    }

    void TearDown() override
    {
        for (auto& o : objects) release(*o);
        objects.clear();
        system.finalize();
        setModelHooks(ModelHooks{});
        Hw::installSceneHooks(Hw::SceneHooks{});
        Hw::resetViews();
        cOtManager::instance().shutdown();
        if (ownTextures) Hw::TextureManager::finalize();
        textures.stop();
        cModelDataManager::finalize();
        g_ModelVertexFormatTable.release();
        g_ModelShaderFixed.release();
        g_ModelShaderWeight.release();
        g_ModelShaderPackage.clear();
        gl.stop();
    }

    // An object made from `package` and registered with the system.
    cObj* add(const std::string& package, uint32_t id)
    {
        packages.push_back(std::make_unique<std::string>(package));
        auto obj = std::make_unique<cObj>();
        const Hw::cFilePackage files(packages.back()->data(), packages.back()->size());
        obj->bindObject(id, 0, id, 0, files);
        if (!obj->setupModel() || obj->meshCount == 0 || !system.registerModel(obj.get())) {
            ADD_FAILURE() << "the object could not be set up";
            release(*obj);
            return nullptr;
        }
        // Its matrices follow its place from the first frame on.
        obj->requestPartsUpdate();
        objects.push_back(std::move(obj));
        return objects.back().get();
    }

    void release(cObj& obj)
    {
        obj.unbindObject();
        obj.releaseMeshesAndMaterials();
        obj.releaseTextureSet();
        obj.setFilePackage(Hw::cFilePackage{});
    }

    // One frame as the main loop runs it: the table swaps, the frame is
    // cleared and last frame's sorted works drawn; then the views are
    // refreshed, the models update and submit, and the table is sorted for
    // the next frame.
    void frame()
    {
        cOtManager& table = cOtManager::instance();
        table.swapBuffer();
        ASSERT_TRUE(Hw::beginFrame());
        ASSERT_TRUE(Hw::clear(kBackground, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer | Hw::kClearStencil));
        table.draw();
        ASSERT_TRUE(Hw::endScene());
        Hw::updateViews();
        system.rebuildFrameFlags(false, false, false, false, 0);
        ASSERT_TRUE(system.rebuildViewContext());
        system.runFrame(1, true);
        table.sortWork(nullptr, 0);
    }

    // The pixel where the world point lands.
    uint32_t pixelAt(float x, float y, float z)
    {
        Hw::cVec4 screen;
        EXPECT_EQ(CameraProjArray::get(0)->projectToScreen(&screen, {{x, y, z}, 1.0f}, kSize, kSize), 1u)
            << "outside the camera's depth range";
        return pixel(int(screen.x), int(screen.y));
    }

    uint32_t pixel(int x, int y)
    {
        std::vector<uint32_t> p;
        EXPECT_TRUE(Hw::Device::backend()->readPixels(x, y, 1, 1, p)) << x << ", " << y;
        return p.empty() ? 0 : p[0] | 0xFF000000u;
    }

    testsupport::OffscreenGl gl;
    std::string shaders;
    modeltest::TextureRegistryScope textures;
    bool ownTextures = false;
    SceneModelSystem system{16, modelHeap()};
    std::vector<std::unique_ptr<std::string>> packages;
    std::vector<std::unique_ptr<cObj>> objects;
};

::testing::AssertionResult near(uint32_t actual, uint32_t expected)
{
    for (int shift : {16, 8, 0}) {
        const int a = int(actual >> shift & 0xFF), e = int(expected >> shift & 0xFF);
        if (std::abs(a - e) > 12)
        {
            char why[64];
            std::snprintf(why, sizeof why, "%06X is not near %06X", actual & 0xFFFFFFu, expected & 0xFFFFFFu);
            return ::testing::AssertionFailure() << why;
        }
    }
    return ::testing::AssertionSuccess();
}

// The generated cube with a 2x2 texture of four colours.
std::string texturedCube()
{
    qtxtools::WmbModel cube = qtxtools::makeCubeModel();
    return objectPackage(cube, {{qtxtools::makeDdsArgb(2, 2, {kRed, kGreen, kBlue, kYellow}), 0x20, 0x10000001u},
                                {qtxtools::makeDdsArgb(1, 1, {0xFFFFFFFFu}), 0x20, 0x10000002u}});
}

}  // namespace

TEST_F(ModelDrawGl, TheCubeShowsItsTextureWhereItsFacesProject)
{
    ASSERT_NE(add(texturedCube(), 0xF0001), nullptr);
    frame();  // submitted and sorted
    frame();  // drawn
    // The front face (z = 1) spans texture coordinates 0..1 with x and y;
    // the middle of each quarter samples one texel.
    EXPECT_TRUE(near(pixelAt(-0.5f, -0.5f, 1.0f), kRed));
    EXPECT_TRUE(near(pixelAt(0.5f, -0.5f, 1.0f), kGreen));
    EXPECT_TRUE(near(pixelAt(-0.5f, 0.5f, 1.0f), kBlue));
    EXPECT_TRUE(near(pixelAt(0.5f, 0.5f, 1.0f), kYellow));
    // Beside the cube, the background.
    EXPECT_EQ(pixelAt(-1.6f, 0.0f, 1.0f), kBackground);
    EXPECT_EQ(pixelAt(1.6f, 0.0f, 1.0f), kBackground);
    EXPECT_EQ(pixelAt(0.0f, 1.6f, 1.0f), kBackground);
    EXPECT_EQ(pixel(2, 2), kBackground);
}

TEST_F(ModelDrawGl, TheTurnedCubeShowsTheFaceNowInFront)
{
    cObj* cube = add(texturedCube(), 0xF0001);
    ASSERT_NE(cube, nullptr);
    // A quarter turn about y takes (x, y, z) to (z, y, -x): the face at
    // x = -1 comes to the front, its texture's u along y and v along the
    // screen's x.
    cube->angles.y = 1.5707964f;
    cube->requestPartsUpdate();
    frame();
    frame();
    EXPECT_TRUE(near(pixelAt(-0.5f, -0.5f, 1.0f), kRed));
    EXPECT_TRUE(near(pixelAt(0.5f, -0.5f, 1.0f), kBlue));
    EXPECT_TRUE(near(pixelAt(-0.5f, 0.5f, 1.0f), kGreen));
    EXPECT_TRUE(near(pixelAt(0.5f, 0.5f, 1.0f), kYellow));
}

TEST_F(ModelDrawGl, NothingIsDrawnWhileTheCameraLooksAway)
{
    ASSERT_NE(add(texturedCube(), 0xF0001), nullptr);
    TitleScene::lookAt({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 10.0f});
    frame();
    frame();
    for (int y = 4; y < kSize; y += 20)
        for (int x = 4; x < kSize; x += 20) ASSERT_EQ(pixel(x, y), kBackground) << x << ", " << y;
    // Turned back, it shows.
    TitleScene::lookAt({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f});
    frame();
    frame();
    EXPECT_TRUE(near(pixelAt(-0.5f, -0.5f, 1.0f), kRed));
}

// The generated two-bone strip (x -0.5..0.5, y 0..2, its upper half on bone
// 1 at y = 1) drawn through the skinned "Obj" setting. Its triangles turn
// counter-clockwise seen from +z, so the camera looks from behind.
TEST_F(ModelDrawGl, TheStripBendsWithItsPosedBone)
{
    qtxtools::WmbModel strip = qtxtools::makeSkinnedStripModel();
    strip.materials[0].shader = "Obj";
    strip.materials[0].textures = {{0, 0}};
    strip.textureIds = {0x10000001u};
    cObj* obj = add(objectPackage(strip, {{qtxtools::makeDdsArgb(1, 1, {kStripColour}), 0x20, 0x10000001u}}), 0xF0002);
    ASSERT_NE(obj, nullptr);
    ASSERT_GE(obj->partsCount(), 2u);
    TitleScene::lookAt({0.0f, 1.0f, -5.0f}, {0.0f, 1.0f, 0.0f});
    frame();
    frame();
    EXPECT_TRUE(near(pixelAt(0.0f, 1.8f, 0.0f), kStripColour));
    EXPECT_TRUE(near(pixelAt(0.0f, 0.3f, 0.0f), kStripColour));
    EXPECT_EQ(pixelAt(0.8f, 1.0f, 0.0f), kBackground);
    // A quarter turn of bone 1 about z points its half along +x: it lies at
    // x 0..1, y 0.5..1.5; the lower half stays.
    obj->parts()[1].angles.z = -1.5707964f;
    obj->requestPartsUpdate();
    frame();
    frame();
    EXPECT_TRUE(near(pixelAt(0.8f, 1.0f, 0.0f), kStripColour));
    EXPECT_EQ(pixelAt(0.0f, 1.8f, 0.0f), kBackground);
    EXPECT_TRUE(near(pixelAt(0.0f, 0.3f, 0.0f), kStripColour));
}

// With the depth pass on (option 10 of the material's setting) a model that
// asks for occlusion queries brackets its depth draw with one; the frame
// after, the sample counts are read: above zero for the cube in view, zero
// for one drawn outside the screen (the frustum test passes everything here).
TEST_F(ModelDrawGl, AnOffScreenModelsQueryReadsZeroTheNextFrame)
{
    const Hw::ShaderCode zmapVs = findModelShaderCode("ModelShaderZMapScr.vso");
    const Hw::ShaderCode zmapPs = findModelShaderCode("ModelShaderZMapScr.pso");
    Hw::cShader programs;  // the library's programs the pass shader shares
    ASSERT_TRUE(programs.create(zmapVs, zmapPs));
    ASSERT_TRUE(g_ModelShaderZMap[1].create(&programs, &programs));
    PassSettings::initializeAll();
    g_ShaderSettingScr.setOption(10, 1);
    ModelHooks hooks = modelHooks();
    hooks.testFrustumSphere = [](const void*, const float*, float) { return true; };
    hooks.testFrustumBox = [](const void*, const float*, const float*) { return true; };
    setModelHooks(hooks);
    const std::string package = texturedCube();
    cObj* seen = add(package, 0xF0001);
    cObj* away = add(package, 0xF0001);
    ASSERT_TRUE(seen && away);
    away->position.x = 40.0f;
    away->requestPartsUpdate();
    for (cObj* o : {seen, away}) o->drawFlags |= ModelDraw::kDrawQueries;
    frame();  // records with queries, submitted
    frame();  // the depth pass draws inside the queries
    EXPECT_TRUE(near(pixelAt(-0.5f, -0.5f, 1.0f), kRed));  // finishes the frame's GL work
    Hw::OcclusionQueryManager::poll();
    auto samples = [](cObj* o) {
        const ModelDrawState* state = o->drawState;
        EXPECT_TRUE(state && state->count > 0 && state->records[0].item.query >= 0);
        uint32_t n = 0;
        if (state && state->count > 0)
            EXPECT_TRUE(Hw::OcclusionQueryManager::getValidResult(&n, state->records[0].item.query));
        return n;
    };
    EXPECT_GT(samples(seen), 100u);
    EXPECT_EQ(samples(away), 0u);
    // The next records read them: the cube away shows no pixels.
    frame();
    EXPECT_TRUE(seen->drawState->anyPixels);
    EXPECT_FALSE(away->drawState->anyPixels);
    g_ShaderSettingScr.setOption(10, 0);
    g_ModelShaderZMap[1].release();
    programs.release();
}
