#include "game_run_support.h"

#include "havok/PhysicsLock.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/shader/GBufferShader.h"
#include "hw/shader/LightVolumeShader.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/PassShader.h"
#include "hw/shader/FilterShader.h"
#include "hw/shader/PostPassShader.h"
#include "hw/shader/ShaderTestParam.h"
#include "ui/UISystem.h"
#include "hw/shader/ShaderLibrary.h"
#include "hw/shader/ScenerySetting.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "system/file/ErrorLog.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/world/HavokWorld.h"
#include "platform/paths.h"
#include "platform/physics/PhysicsKit.h"
#include "system/app/GameTask.h"
#include "system/app/LogoSequence.h"
#include "system/file/FileUtil.h"
#include "system/mem/ResourceHeaps.h"
#include "system/room/PlayerPlacement.h"
#include "support/temp_dir.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using gametest::Program;
using gametest::runUntil;

namespace {

class GameStart : public ::testing::Test {
protected:
    Program env;
    testsupport::TempDir logs;

    void SetUp() override { Hw::FileUtil::setLogFolder(logs.path().c_str()); }
    void TearDown() override { Hw::FileUtil::setLogFolder(""); }

    // Runs the program; its exit code, standard error in `err`.
    int run(std::string& err)
    {
        testing::internal::CaptureStderr();
        int code = Application::run();
        err = testing::internal::GetCapturedStderr();
        return code;
    }
};

}  // namespace

TEST_F(GameStart, AMissingCoreFileStopsTheProgramNamingIt)
{
    for (const char* name : {"core.dat", "core.dtt"}) {
        Program fresh;
        std::filesystem::remove(fresh.data(name));
        std::string err;
        testsupport::ScopedEnv limit("QTX_FRAME_LIMIT", std::string("600"));
        EXPECT_EQ(run(err), 1) << name;
        EXPECT_NE(err.find(name), std::string::npos) << err;
        EXPECT_LT(Application::framesRun(), 10u);  // it stops at once, it does not wait
        EXPECT_TRUE(Application::hasFatalError());
        std::string box = testsupport::readFile(logs.path() + "/message_box.txt").value_or("");
        EXPECT_NE(box.find(name), std::string::npos) << box;
        EXPECT_EQ(gApplicationState.gameStarted, 0u);
    }
}

TEST_F(GameStart, ACoreFileThatIsNoPackageIsFatalToo)
{
    testsupport::writeFile(env.data("core.dat"), std::string(64, 'x'));
    std::string err;
    EXPECT_EQ(run(err), 1);
    EXPECT_NE(err.find("\"core.dat\" is not a package"), std::string::npos) << err;
}

TEST_F(GameStart, BootReadsTheCorePackageAndStartsTheGameAfterTheShaders)
{
    ASSERT_TRUE(Application::initialize());
    EXPECT_FALSE(g_SceneWorkHeap.isCreated());
    // The core package is bound and the LOD table read before the logos end.
    ASSERT_GE(runUntil([] { return gApplicationState.gameStarted != 0; }, 600), 0);
    EXPECT_TRUE(gApplicationState.corePackage.findFileDataAny("lod.bxm"));
    EXPECT_EQ(gApplicationState.lod.BG_LOD1, 120.0f);
    EXPECT_EQ(gApplicationState.lod.LOSTRATE, 0.85f);
    EXPECT_EQ(gApplicationState.startupShaderState.load(), 2u);
    EXPECT_EQ(gApplicationState.firstPhaseId, 0xF01u);
    EXPECT_NE(gApplicationState.logoSequence, nullptr);
    EXPECT_EQ(gApplicationState.logoDone, 0u);
    EXPECT_TRUE(testGameFlagA(AppFlag::kStartupInProgress));
    // The player placement casts its ground ray through the physics world.
    const PlayerPlacement::Services& placement = PlayerPlacement::services();
    ASSERT_NE(placement.castRay, nullptr);
    // The scene starts while the logos show, but does not load to its end.
    ASSERT_GE(runUntil([] { return g_SceneWorkHeap.isCreated(); }, 5), 0);
    EXPECT_GE(runUntil([] { return loadingStage == 9; }, 60), 0);
    phys::World* world = HavokWorld::getWorld();
    ASSERT_NE(world, nullptr);
    {
        phys::Shape* box = phys::Shape::createBox({2, 0.5f, 2});
        phys::RigidBodyInfo info;
        info.shape = box;
        info.mass = 0.0f;
        info.position = {0, 1, 0};
        info.filterInfo = GroupFilterImplement::makeFilterInfo(11);
        phys::RigidBody* ground = phys::RigidBody::create(info);
        box->removeReference();
        {
            GlobalLockScope lock;
            ASSERT_TRUE(world->addEntity(ground));
        }
        Hw::cVec3 hit{};
        EXPECT_TRUE(placement.castRay(PlayerPlacement::kRayName, {0, 10, 0}, {0, -10, 0}, 0,
                                      PlayerPlacement::kGroundFilter, &hit));
        EXPECT_NEAR(hit.y, 1.5f + phys::Shape::kConvexRadius, 1e-3f);
        EXPECT_FALSE(placement.castRay(PlayerPlacement::kRayName, {9, 10, 0}, {9, -10, 0}, 0,
                                       PlayerPlacement::kGroundFilter, &hit));
        GlobalLockScope lock;
        world->removeEntity(ground);
        ground->removeReference();
    }
    EXPECT_EQ(runUntil([] { return gSceneState.state != SceneState::kLoading; }, 100), -1);
    Application::cleanup();
    EXPECT_FALSE(g_SceneWorkHeap.isCreated());
    EXPECT_EQ(gApplicationState.gameStarted, 0u);
}

TEST_F(GameStart, AFirstPhaseFromTheSaveDataIsKept)
{
    ASSERT_TRUE(Application::initialize());
    gApplicationState.firstPhaseId = 0x310;
    ASSERT_GE(runUntil([] { return gApplicationState.gameStarted != 0; }, 600), 0);
    EXPECT_EQ(gApplicationState.firstPhaseId, 0x310u);
    Application::cleanup();
}

TEST_F(GameStart, TheStartupShaderWorkMakesEveryModelShaderWithoutAFailure)
{
    Hw::cErrorLog::instance().clear();
    ASSERT_TRUE(Application::initialize());
    // The rendering set-up made the formats and the two basic shaders.
    EXPECT_TRUE(g_ModelShaderFixed.vertexShader().valid());
    EXPECT_TRUE(g_ModelShaderWeight.pixelShader().valid());
    for (int i = 0; i < cModelVertexFormatTable::kCount; ++i) EXPECT_NE(g_ModelVertexFormatTable.getFormat(i), nullptr);
    ASSERT_GE(runUntil([] { return gApplicationState.gameStarted != 0; }, 600), 0);
    EXPECT_EQ(gApplicationState.startupShaderState.load(), 2u);
    const Hw::cShader* shaders[] = {&g_ModelShaderFixed,        &g_ModelShaderEventFixed,   &g_ModelShaderVelocityFixed,
                                    &g_ModelShaderFixed_I,      &g_ModelShaderEventFixed_I, &g_ModelShaderFixedDepth,
                                    &g_ModelShaderWeight,       &g_ModelShaderWeight2,      &g_ModelShaderEventWeight,
                                    &g_ModelShaderVelocityWeight, &g_ModelShaderWeightDepth};
    for (const Hw::cShader* s : shaders) {
        EXPECT_TRUE(s->vertexShader().valid()) << s - shaders[0];
        EXPECT_TRUE(s->pixelShader().valid());
    }
    // The pass, material and light-volume shaders of the start-up.
    std::vector<const Hw::cShader*> made = {&g_ModelShaderGBufferBlend, &g_ModelShaderGBufferScreenNormal,
                                            &g_ModelShaderGBufferDv, &g_ModelShaderGBufferDv2,
                                            &g_ModelShaderGBufferSkin, &g_ModelShaderGBufferSkin2,
                                            &g_ModelShaderGBufferFa, &g_ModelShaderGBufferFai,
                                            &g_ModelShaderGBufferFaa, &g_ModelShaderGBufferEvCubeFa,
                                            &g_ModelShaderGBufferEvCubeFaa, &g_ModelShaderDirectionVelocityMap,
                                            &g_ModelShaderStencilMask, &g_ModelShaderStealth,
                                            &g_ModelShaderStealthWeight, &g_ModelShaderVelvet,
                                            &g_ModelShaderVelvetWeight};
    for (const auto& s : g_ModelShaderGBuffer) made.push_back(&s);
    for (const auto& s : g_ModelShaderGBufferEye) made.push_back(&s);
    for (const auto& s : g_ModelShaderGBufferCnsMask) made.push_back(&s);
    for (const auto& s : g_ModelShaderGBufferEvCube) made.push_back(&s);
    for (const auto& s : g_ModelShaderZMap) made.push_back(&s);
    for (const auto& s : g_ModelShaderZMapNki) made.push_back(&s);
    for (const auto& s : g_ModelShaderShadowCaster) made.push_back(&s);
    for (const auto& s : g_ModelShaderShadowCasterNki) made.push_back(&s);
    for (const auto& s : g_ModelShaderGBufferNormal2Cube) made.push_back(&s);
    made.push_back(&g_ModelShaderGBufferScr);
    made.push_back(&g_ModelShaderGBufferScr_I);
    for (const auto& s : g_ModelShaderVelocityMap) made.push_back(&s);
    for (const auto& s : g_ModelShaderVelocityMapNki) made.push_back(&s);
    for (const auto& s : g_ModelShaderShadowReceiver) made.push_back(&s);
    for (int i = 0; i < kLightVolumeInstances; ++i) made.push_back(lightVolumeInstance(i));
    // The screen passes and filters, every sampler and constant resolved.
    std::vector<cScreenShaderBase*> screen = {
        &g_FilterShaderHDAO,       &g_ModelShaderDownSampling, &g_ModelShaderBlurPass2,     &g_ModelShaderBlur,
        &g_FilterShaderEdgeDetection, &g_FilterShaderOilPaint, &g_FilterShaderWatercolor, &g_FilterShaderSpotShadow,
        &g_FilterScrShot,          &g_FilterScrShot2,          &g_FilterScrShot3,           &g_FilterScrShot4};
    for (auto& s : g_FilterShaderKuwahara) screen.push_back(&s);
    for (cScreenShaderBase* s : screen) {
        made.push_back(s);
        for (int k = 0; k < s->spec().lookedUpSamplers; ++k) EXPECT_NE(s->samplerHandle(k).stage, -1);
        for (int k = 0; k < s->spec().constantCount; ++k) EXPECT_NE(s->constantHandle(k).stage, -1);
    }
    // The message and UI systems started with their shaders.
    EXPECT_TRUE(g_MsgSystem.shadersReady());
    EXPECT_TRUE(g_UISystem.shadersReady());
    for (int i = 0; i < kFontShaderCount; ++i) made.push_back(g_MsgSystem.shader(i));
    for (int i = 0; i < kUIShaderCount; ++i) made.push_back(g_UISystem.shader(i));
    EXPECT_EQ(g_ShaderTestParam.m_opParam[0], 10.0f);
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_TRUE(made[i]->vertexShader().valid()) << i;
        EXPECT_TRUE(made[i]->pixelShader().valid()) << i;
    }
    EXPECT_EQ(g_ModelShaderGBufferScreenNormal.mask(), GBufferFeature::kScreenNormalMask);
    EXPECT_EQ(g_ModelShaderShadowReceiver[0].shadowSampler().sampler, cModelShaderShadowReceiver::kShadowStage);
    EXPECT_EQ(shaderListCount(), 8u);  // the built-ins and the generated entries
    // The scenery entries draw with their scenery settings, the generated
    // models' names with the built-in ones.
    for (uint32_t k = 3; k < 6; ++k) {
        auto* scenery = dynamic_cast<cShaderSettingScenery*>(shaderList()[k].setting);
        ASSERT_NE(scenery, nullptr) << k;
        EXPECT_TRUE(scenery->modelShader(0).pixelShader().valid()) << k;
    }
    EXPECT_EQ(static_cast<cShaderSettingScenery*>(shaderList()[4].setting)->variantCount(), 2u);
    for (uint32_t k = 6; k < 8; ++k) {
        EXPECT_EQ(dynamic_cast<cShaderSettingScenery*>(shaderList()[k].setting), nullptr) << k;
        EXPECT_EQ(shaderList()[k].setting, fallbackShaderSetting(shaderList()[k].shader_name)) << k;
    }
    for (int i = 0; i < GBufferVariants::kCount; ++i) {
        EXPECT_TRUE(GBufferVariants::shaders[i].pixelShader().valid()) << i;
        EXPECT_EQ(GBufferVariants::pass(i).shader(), &GBufferVariants::shaders[i]);
    }
    EXPECT_EQ(shaderAnisotropyLevel(), 4);
    EXPECT_NE(g_ShaderLibrary.findPixelShader("gbufferev_xxxxx"), nullptr);
    for (int i = 0; i < Hw::cErrorLog::kRecordCount; ++i)
        if (const auto* r = Hw::cErrorLog::instance().newestRecord(i))
            EXPECT_EQ(std::strstr(r->text, "shader"), nullptr) << r->text;
    // The logos are still on while the game starts.
    EXPECT_NE(gApplicationState.logoSequence, nullptr);
    Application::cleanup();
    EXPECT_FALSE(g_ModelShaderFixed.vertexShader().valid());
    for (const Hw::cShader* s : made) EXPECT_FALSE(s->pixelShader().valid());
    EXPECT_EQ(g_ModelVertexFormatTable.getFormat(0)->declaration(), 0u);
}

TEST_F(GameStart, AMissingOrDamagedSignatureFileIsAStartupErrorThatNamesIt)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        Program fresh;
        if (damaged) testsupport::writeFile(fresh.data("ShaderSign.dat"), std::string(41, '\x7f'));
        else std::filesystem::remove(fresh.data("ShaderSign.dat"));
        Hw::cErrorLog::instance().clear();
        ASSERT_TRUE(Application::initialize());
        ASSERT_GE(runUntil([] { return gApplicationState.startupShaderState.load() == 2; }, 600), 0);
        bool named = false;
        for (int i = 0; i < Hw::cErrorLog::kRecordCount; ++i)
            if (const auto* r = Hw::cErrorLog::instance().newestRecord(i))
                named = named || std::strstr(r->text, "ShaderSign.dat") != nullptr;
        EXPECT_TRUE(named);
        // The list entries keep their built-in settings; the game goes on.
        for (uint32_t k = kShaderListBuiltins; k < shaderListCount(); ++k)
            EXPECT_EQ(dynamic_cast<cShaderSettingScenery*>(shaderList()[k].setting), nullptr) << k;
        EXPECT_EQ(g_ShaderSettingManager.count(), 0u);
        Application::cleanup();
    }
}
