#include "animation/NodePool.h"
#include "hw/device/Device.h"
#include "platform/instance_lock.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/window.h"
#include "system/app/Application.h"
#include "system/flags/GameFlags.h"
#include "system/mem/ResourceHeaps.h"
#include "system/app/GameTask.h"
#include "system/task/TaskManager.h"
#include "system/thread/Thread.h"
#include "system/time/SlowRate.h"
#include "system/option/GraphicOption.h"
#include "system/window/OsWindow.h"
#include "system/window/StartupWindow.h"
#include "render/SceneFrame.h"
#include "render/SceneServices.h"
#include "system/movie/MovieLayer.h"
#include "support/headless_program.h"
#include "lib/qtxtools/GameDataWriter.h"
#include "lib/qtxtools/ShaderPackWriter.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

// A headless program environment: null device, dummy video, private folders.
class ApplicationTest : public ::testing::Test {
protected:
    testsupport::HeadlessProgram program;
    const testsupport::TempDir& root = program.root();
    ScopedEnv limit{"QTX_FRAME_LIMIT", std::string("120")};

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(qtxtools::writeDefaultGameData(program.dataRoot(), &error)) << error;
    }

    void TearDown() override
    {
        Application::clearFailingStep();
        platform::setProcessSpawner(nullptr);
        restartRequested = quitRequested = false;
    }

    static bool logged(const std::string& what)
    {
        const auto& log = Application::cleanupLog();
        return std::find(log.begin(), log.end(), what) != log.end();
    }
};

}  // namespace

TEST_F(ApplicationTest, HeadlessRunPresentsEveryFrameUntilTheLimit)
{
    EXPECT_EQ(Application::run(), 0);
    EXPECT_EQ(Application::framesRun(), 120u);
    EXPECT_STREQ(dataRoot, (root.path() + "/data/").c_str());
    // Clean-up ran to its end.
    EXPECT_TRUE(logged("window layer"));
    EXPECT_TRUE(logged("animation system"));
    EXPECT_EQ(Animation::Motion::NodePool::instance().heap(), nullptr);
    EXPECT_FALSE(HW::OsWindow::isCreated());
    EXPECT_FALSE(Hw::Device::isCreated());
}

TEST_F(ApplicationTest, StartupCreatesTheWindowAndDeviceFromTheOptions)
{
    ASSERT_TRUE(Application::initialize()) << Application::stepName(Application::failedStep());
    EXPECT_EQ(HW::OsWindow::title(), "VARNOCK ZELVANE: KYROSSET");
    EXPECT_EQ(HW::OsWindow::clientWidth(), 1280u);
    EXPECT_EQ(HW::OsWindow::clientHeight(), 720u);
    EXPECT_EQ(Hw::getAntiAliasSamples(), 2u);  // anti-aliasing option 1
    EXPECT_EQ(Hw::getRenderTargetWidth(), 1280);
    EXPECT_TRUE(testGameFlagA(AppFlag::kStartupInProgress));
    EXPECT_TRUE(std::filesystem::exists(root.path() + "/save/GraphicOption"));
    // The movie layer draws its frames through the scene renderer.
    EXPECT_EQ(MovieLayer::configuration().draw, &SceneRenderer::drawMovieFrame);
    Application::cleanup();
}

TEST_F(ApplicationTest, OptionsFileSizesTheWindow)
{
    GraphicOption::setDefaults();
    GraphicOption::values[GraphicOption::kResolution] = 4;
    GraphicOption::values[GraphicOption::kAntiAlias] = 3;
    ASSERT_TRUE(GraphicOption::save());
    ASSERT_TRUE(Application::initialize());
    EXPECT_EQ(HW::OsWindow::clientWidth(), 1680u);
    EXPECT_EQ(HW::OsWindow::clientHeight(), 1050u);
    EXPECT_EQ(Hw::getAntiAliasSamples(), 8u);
    Application::cleanup();
}

TEST_F(ApplicationTest, FailingStepEndsStartupAndCleanupSkipsWhatNeverStarted)
{
    Application::setFailingStep(Application::Step::Sound);
    EXPECT_FALSE(Application::initialize());
    EXPECT_EQ(Application::failedStep(), Application::Step::Sound);
    EXPECT_TRUE(Application::stepCompleted(Application::Step::Rendering));
    EXPECT_FALSE(Application::stepCompleted(Application::Step::Sound));
    EXPECT_FALSE(Application::stepCompleted(Application::Step::SaveData));
    Application::cleanup();
    EXPECT_TRUE(logged("main window"));
    EXPECT_TRUE(logged("render targets"));
    EXPECT_TRUE(logged("window layer"));
    EXPECT_FALSE(logged("sound"));
    EXPECT_FALSE(logged("stop sounds"));
    EXPECT_FALSE(logged("save data"));
    EXPECT_FALSE(logged("input"));
    EXPECT_FALSE(Hw::Device::isCreated());
}

TEST_F(ApplicationTest, FailureAtTheFirstWindowStepLeavesNothingToUndo)
{
    Application::setFailingStep(Application::Step::AppSetup);
    EXPECT_FALSE(Application::initialize());
    Application::cleanup();
    EXPECT_TRUE(Application::cleanupLog().empty());
}

TEST_F(ApplicationTest, RunReportsTheFailingStepWithANonZeroExit)
{
    ScopedEnv fail("QTX_FAIL_STARTUP_STEP", std::string("file system"));
    testing::internal::CaptureStderr();
    int code = Application::run();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(code, 0);
    EXPECT_NE(err.find("file system"), std::string::npos) << err;
}

TEST_F(ApplicationTest, SecondInstanceQuitsAndTouchesNoFile)
{
    ASSERT_TRUE(GraphicOption::save());
    auto before = std::filesystem::last_write_time(root.path() + "/save/GraphicOption");
    platform::InstanceLock first;
    ASSERT_TRUE(first.acquire(HW::OsWindow::kInstanceLockName));
    EXPECT_EQ(Application::run(), 0);
    EXPECT_EQ(Application::framesRun(), 0u);
    EXPECT_EQ(Application::cleanupLog(), std::vector<std::string>{"window"});
    EXPECT_EQ(std::filesystem::last_write_time(root.path() + "/save/GraphicOption"), before);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(root.path() + "/save")) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(ApplicationTest, RequestedRestartRelaunchesExactlyOnce)
{
    int spawns = 0;
    std::string path;
    platform::setProcessSpawner([&](const std::string& exe, const std::vector<std::string>& args) {
        ++spawns;
        path = exe;
        EXPECT_TRUE(args.empty());
        return true;
    });
    ASSERT_TRUE(Application::initialize());
    restartRequested = true;
    Application::runMainLoop();
    EXPECT_EQ(Application::framesRun(), 1u);
    Application::cleanup();
    Application::relaunchIfRequested();
    EXPECT_EQ(spawns, 1);
    EXPECT_FALSE(path.empty());
}

TEST_F(ApplicationTest, RestartWaitsForTheStartupShaderWork)
{
    ScopedEnv shortRun("QTX_FRAME_LIMIT", std::string("10"));
    ShaderSettings::holdForTest(true);  // the shader work does not finish
    ASSERT_TRUE(Application::initialize());
    gApplicationState.startupShaderState = 1;
    restartRequested = true;
    Application::runMainLoop();
    EXPECT_EQ(Application::framesRun(), 10u);  // only the frame limit ended it
    EXPECT_EQ(gApplicationState.startupShaderState.load(), 1u);
    ShaderSettings::holdForTest(false);
    Application::cleanup();
}

TEST_F(ApplicationTest, BlockingLoadEntersAndLeavesLoadingModeAtFrameBoundaries)
{
    ScopedEnv shortRun("QTX_FRAME_LIMIT", std::string("1"));
    ASSERT_TRUE(Application::initialize());
    Application::beginBlockingLoad();
    Application::runMainLoop();
    EXPECT_TRUE(testGameFlagA(AppFlag::kLoadingMode));
    Application::endBlockingLoad();
    Application::runMainLoop();
    EXPECT_FALSE(testGameFlagA(AppFlag::kLoadingMode));
    Application::cleanup();
}

TEST_F(ApplicationTest, ResetGameStateClearsFlagsAndState)
{
    setGameFlagA(5);
    setGameFlagA(383);
    gApplicationState.startupShaderState = 2;
    gApplicationState.firstPhaseId = 0x310;
    EXPECT_TRUE(Application::resetGameState());
    EXPECT_FALSE(testGameFlagA(5));
    EXPECT_FALSE(testGameFlagA(383));
    EXPECT_EQ(gApplicationState.firstPhaseId, 0xFFFFFFFFu);
    EXPECT_EQ(gApplicationState.startupShaderState, 0u);
    EXPECT_EQ(gApplicationState.fifth, 1u);
}

TEST_F(ApplicationTest, StartupCreatesTheNamedHeapsAndCleanupDestroysThem)
{
    ASSERT_TRUE(Application::initialize());
    for (const char* name : {"CORE_V", "GLOBAL", "SOUND", "THREADWORK", "CUT DATA", "SAVE DATA"}) {
        Hw::cHeap* heap = App::findHeap(name);
        ASSERT_NE(heap, nullptr) << name;
        EXPECT_TRUE(heap->isCreated()) << name;
    }
    Application::cleanup();
    for (const char* name : {"CORE_V", "GLOBAL", "SAVE DATA"}) EXPECT_FALSE(App::findHeap(name)->isCreated()) << name;
}

TEST_F(ApplicationTest, HeapFailureStopsStartupAtItsStep)
{
    Application::setFailingStep(Application::Step::ResourceHeaps);
    EXPECT_FALSE(Application::initialize());
    Application::cleanup();
    EXPECT_FALSE(logged("resource heaps"));
    EXPECT_TRUE(logged("window layer"));
}

TEST_F(ApplicationTest, GameTaskRunsOncePerFrameAndShutdownLeavesNoThreadTaskOrRate)
{
    ScopedEnv frames("QTX_FRAME_LIMIT", std::string("300"));
    ASSERT_TRUE(Application::initialize());
    Application::runMainLoop();
    EXPECT_EQ(Application::framesRun(), 300u);
    // Booted, started the game and stepped it once per frame since.
    EXPECT_EQ(gApplicationState.gameStarted, 1u);
    EXPECT_GT(gApplicationState.frameCount, 250u);
    EXPECT_LT(gApplicationState.frameCount, 300u);
    Application::cleanup();
    EXPECT_EQ(gApplicationState.gameStarted, 0u);
    EXPECT_TRUE(logged("thread environment"));
    EXPECT_FALSE(Application::taskManager().isInitialized());
    EXPECT_FALSE(Hw::ThreadEnvironment::isInitialized());
    EXPECT_FALSE(SlowRate::getPool()->isInitialized());
}

TEST_F(ApplicationTest, ClosingTheWindowEndsTheLoopAndCleansUpWithoutRelaunch)
{
    int spawns = 0;
    platform::setProcessSpawner([&](const std::string&, const std::vector<std::string>&) {
        ++spawns;
        return true;
    });
    ScopedEnv longRun("QTX_FRAME_LIMIT", std::nullopt);
    ASSERT_TRUE(Application::initialize());
    Application::runFrames(3);
    platform::pushSyntheticClose(HW::OsWindow::platformWindow());
    Application::runMainLoop();
    EXPECT_EQ(Application::framesRun(), 1u);  // ended at the first message pump
    int exitCode = HW::OsWindow::exitCode();
    Application::cleanup();
    Application::relaunchIfRequested();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(logged("window layer"));
    EXPECT_EQ(spawns, 0);
}

TEST_F(ApplicationTest, TheStartupPictureShowsOnlyWhileStartupRunsAndOnlyOnADisplay)
{
    // No display (the dummy driver): no window, start-up as ever.
    uint32_t opened = HW::StartupWindow::windowsOpened();
    ASSERT_TRUE(Application::initialize()) << Application::stepName(Application::failedStep());
    EXPECT_EQ(HW::StartupWindow::windowsOpened(), opened);
    EXPECT_FALSE(HW::StartupWindow::isShown());
    Application::cleanup();

    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs under Xvfb)";
    ScopedEnv video("SDL_VIDEODRIVER", std::string("x11"));
    // One connection to the display for the whole test: under a loaded X
    // server a fresh connection at each start-up can be refused.
    ASSERT_TRUE(platform::videoStart());
    struct VideoRef {
        ~VideoRef() { platform::videoStop(); }
    } videoRef;
    ASSERT_TRUE(Application::initialize()) << Application::stepName(Application::failedStep());
    EXPECT_EQ(HW::StartupWindow::windowsOpened(), opened + 1) << "the generated picture was shown";
    EXPECT_FALSE(HW::StartupWindow::isShown()) << "closed before the main loop shows the main window";
    Application::cleanup();

    // A start-up that fails closes it as well.
    Application::setFailingStep(Application::Step::Sound);
    EXPECT_FALSE(Application::initialize());
    EXPECT_EQ(HW::StartupWindow::windowsOpened(), opened + 2);
    EXPECT_FALSE(HW::StartupWindow::isShown());
    Application::cleanup();
}

// The real program on OpenGL through SDL's offscreen driver: the frame shown
// when the loop ends, in the first logo's hold, is written as a PPM picture
// with the logo's colours.
TEST_F(ApplicationTest, TheScreenshotShowsTheFirstLogoOnOpenGl)
{
    ScopedEnv video("SDL_VIDEODRIVER", std::string("offscreen"));
    ScopedEnv gl("QTX_GRAPHICS", std::nullopt);
    ScopedEnv frames("QTX_FRAME_LIMIT", std::string("150"));
    const std::string shot = root.path() + "/shot.ppm";
    ScopedEnv screenshot("QTX_SCREENSHOT", shot);
    ASSERT_EQ(Application::run(), 0);
    std::ifstream in(shot, std::ios::binary);
    ASSERT_TRUE(in) << "no screenshot";
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(maxValue, 255);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size())));
    auto pixel = [&](int x, int y) {
        const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
        return true;
    };
    // The placeholder's panel in the middle of the picture, its background
    // in the corner and the strip.
    EXPECT_PRED2(near, pixel(width * 2 / 5, height / 2), 0x5A6472u) << std::hex << pixel(width * 2 / 5, height / 2);
    EXPECT_PRED2(near, pixel(width / 50, height / 30), 0x1C2026u) << std::hex << pixel(width / 50, height / 30);
    EXPECT_PRED2(near, pixel(width * 9 / 10, height / 2), 0x1C2026u) << std::hex << pixel(width * 9 / 10, height / 2);
}

// A shader package without one of the presets' files stops the start-up at
// the rendering step, and says which file it missed.
TEST_F(ApplicationTest, AShaderPackageWithoutAPresetFileFailsStartupAtRendering)
{
    qtxtools::ShaderPackWriter pack;
    std::string error;
    for (const auto& entry : std::filesystem::directory_iterator(qtxtools::defaultShaderFolder())) {
        if (entry.path().extension() != ".glsl") continue;
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string line = "//! pixel hwshaderpftalp.pso TEXCOORD ALPHAMASK\n";
        if (auto at = text.find(line); at != std::string::npos) text.erase(at, line.size());
        ASSERT_TRUE(pack.addSource(entry.path().filename().string(), text, &error)) << error;
    }
    std::string package;
    ASSERT_TRUE(pack.buildPackage(package, &error)) << error;
    std::ofstream(program.dataRoot() + "/shader2.dat", std::ios::binary)
        .write(package.data(), std::streamsize(package.size()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Application::run(), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("hwshaderpftalp.pso"), std::string::npos) << said;
    EXPECT_NE(said.find("(rendering)"), std::string::npos) << said;
    EXPECT_EQ(Application::failedStep(), Application::Step::Rendering);
}
