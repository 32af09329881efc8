#include "game_run_support.h"

#include "animation/animation_test_support.h"
#include "system/file/ErrorLog.h"

#include "hw/device/Device.h"
#include "platform/gfx.h"

#include "managers/MoviePlayer.h"
#include "phase/PhaseManager.h"
#include "render/ScreenFade.h"
#include "system/app/LogoSequence.h"
#include "system/game/GameApp.h"
#include "system/save/SaveBlock.h"
#include "system/mem/HeapVariable.h"
#include "system/mem/ResourceHeaps.h"
#include "system/task/TaskManager.h"
#include "system/thread/Thread.h"
#include "system/input/InputDevice.h"
#include "havok/world/HavokWorld.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <malloc.h>
#include <map>
#include <string>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using gametest::runUntil;
using gametest::sceneRunning;

namespace {

// What the road from start-up to the first scene showed.
struct Road {
    bool started = false;
    bool workHeapsBeforeGame = true;
    int64_t framesToScene = -1;
    int64_t logoDoneFrame = -1;
    // Updates spent fading in, holding and fading out, per logo.
    int fadeIn[6] = {}, hold[6] = {}, fadeOut[6] = {};
};

// One program for the whole suite: the logo sequence runs once (with the
// holds cut short by a pad button, unless the suite watches the road with
// its real timings), and every test starts from, and returns to, a running
// scene.
template <bool kPressing>
class SceneRunBase : public ::testing::Test {
protected:
    static inline std::unique_ptr<gametest::Program> env;
    static inline std::unique_ptr<gametest::PressingInput> input;
    static inline Road road;

    static void SetUpTestSuite()
    {
        env = std::make_unique<gametest::Program>();
        if (kPressing) {
            input = std::make_unique<gametest::PressingInput>();
            Hw::Input::setBackend(input.get());
        }
        road = Road{};
        if (!Application::initialize()) return;
        road.workHeapsBeforeGame = g_SceneWorkHeap.isCreated();
        int64_t frame = 0;
        for (; frame < 4000 && !sceneRunning(); ++frame) {
            if (const LogoSequence* seq = gApplicationState.logoSequence) {
                int logo = seq->current;
                if (logo >= 0 && logo < 6) {
                    if (seq->state == LogoSequence::kFadeIn) ++road.fadeIn[logo];
                    if (seq->state == LogoSequence::kHold) ++road.hold[logo];
                    if (seq->state == LogoSequence::kFadeOut) ++road.fadeOut[logo];
                }
            }
            if (road.logoDoneFrame < 0 && gApplicationState.logoDone) road.logoDoneFrame = frame;
            if (Application::runFrames(1) != 1) break;
        }
        road.framesToScene = sceneRunning() ? frame : -1;
        road.started = true;
    }

    static void TearDownTestSuite()
    {
        Application::cleanup();
        Hw::Input::setBackend(nullptr);
        input.reset();
        env.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(road.started);
        ASSERT_GE(road.framesToScene, 0);
        ASSERT_TRUE(sceneRunning());
    }

    // Runs until the next scene has started; the frames that took.
    static int64_t runToNextScene(int64_t max = 200)
    {
        uint64_t scenes = SceneTask::scenesStarted();
        return runUntil([scenes] { return SceneTask::scenesStarted() > scenes; }, max);
    }
    static int64_t runToRunning(int64_t max = 400) { return runUntil([] { return sceneRunning(); }, max); }
};

using TheRoad = SceneRunBase<false>;
using SceneRun = SceneRunBase<true>;

}  // namespace

TEST_F(TheRoad, TheLogosLeadToTheTitleScene)
{
    EXPECT_FALSE(road.workHeapsBeforeGame);
    for (int logo = 0; logo < 6; ++logo) {
        EXPECT_NEAR(road.fadeIn[logo], 60, 1) << logo;
        EXPECT_NEAR(road.hold[logo], 120, 1) << logo;
        EXPECT_NEAR(road.fadeOut[logo], 60, 1) << logo;
    }
    EXPECT_GT(road.logoDoneFrame, 6 * 240);
    // (What the logos look like is checked on OpenGL by the program's
    // screenshot test.)
    EXPECT_LT(road.framesToScene - road.logoDoneFrame, 200);
    EXPECT_EQ(PhaseManager::currentPhase(), 0xF01u);
    EXPECT_STREQ(PhaseManager::currentSubPhase(), "PF01_START");
    EXPECT_EQ(PhaseManager::state(), PhaseManager::kStateRunning);
    EXPECT_EQ(gApplicationState.logoSequence, nullptr);
    EXPECT_FALSE(testGameFlagA(AppFlag::kStartupInProgress));
    EXPECT_TRUE(SceneTask::isSceneRunning());
    for (Hw::cHeap* heap : {static_cast<Hw::cHeap*>(&g_SceneWorkHeap), static_cast<Hw::cHeap*>(&g_BattleWorkHeap),
                            static_cast<Hw::cHeap*>(&g_EspWorkHeap), static_cast<Hw::cHeap*>(&g_CutWorkHeap),
                            static_cast<Hw::cHeap*>(&g_NinjaRunWorkHeap)})
        EXPECT_TRUE(heap->isCreated()) << heap->getName();
    // It idles there.
    ASSERT_EQ(Application::runFrames(120), 120u);
    EXPECT_TRUE(sceneRunning());
    EXPECT_EQ(PhaseManager::currentPhase(), 0xF01u);
}

TEST_F(SceneRun, PressingAButtonCutsEveryHold)
{
    for (int logo = 0; logo < 6; ++logo) {
        EXPECT_NEAR(road.fadeIn[logo], 60, 1) << logo;
        EXPECT_LE(road.hold[logo], 2) << logo;
        EXPECT_NEAR(road.fadeOut[logo], 60, 1) << logo;
    }
    EXPECT_EQ(PhaseManager::currentPhase(), 0xF01u);
}

TEST_F(SceneRun, RequestsAreRefusedUnderA2)
{
    setGameFlagA(2);
    EXPECT_FALSE(SceneState::requestPhaseChange(0xF02, nullptr, 0xFFFFFFFFu));
    ASSERT_EQ(Application::runFrames(40), 40u);
    EXPECT_TRUE(sceneRunning());
    EXPECT_EQ(PhaseManager::currentPhase(), 0xF01u);
    clearGameFlagA(2);
}

TEST_F(SceneRun, APhaseChangeFadesOutOver30FramesAndRestartsTheSceneOnAFreshThread)
{
    uint32_t thread = SceneTask::threadId();
    ASSERT_TRUE(SceneState::requestPhaseChange(0xF02, nullptr, 0xFFFFFFFFu));
    // 30 frames of fading, the end step, one frame for the phase manager to become idle.
    int64_t frames = runToNextScene();
    EXPECT_GE(frames, 31);
    EXPECT_LE(frames, 33);
    EXPECT_NE(SceneTask::threadId(), thread);
    EXPECT_EQ(gSceneState.state, SceneState::kLoading);
    EXPECT_TRUE(g_SceneWorkHeap.isCreated());
    EXPECT_EQ(SceneState::takeIds(0, 1), 16u);  // the counters start again
    ASSERT_GE(runToRunning(), 0);
    EXPECT_EQ(PhaseManager::currentPhase(), 0xF02u);
    EXPECT_EQ(gSceneState.sceneId, 0xFFFFFFFFu);
}

TEST_F(SceneRun, ACountdownLeavesAfterOneAndAHalfSeconds)
{
    SceneState::leaveAfterCountdown(0xF03, "PF03_B", 0xFFFFFFFFu, 0, 1);
    int64_t frames = runUntil([] { return gSceneState.state == SceneState::kFadingOut; }, 200);
    EXPECT_EQ(frames, 90);
    EXPECT_EQ(PhaseManager::requestedPhase(), 0xF03u);
    ASSERT_GE(runToNextScene(), 0);
    ASSERT_GE(runToRunning(), 0);
    EXPECT_EQ(PhaseManager::currentPhase(), 0xF03u);
    EXPECT_STREQ(PhaseManager::currentSubPhase(), "PF03_B");
}

TEST_F(SceneRun, AMovieRequestSkipsTheFade)
{
    ASSERT_TRUE(SceneState::requestPhaseChange(0xF04, nullptr, 0x1000));
    EXPECT_EQ(MoviePlayer::lastPlayed(), 0x1000u);
    EXPECT_LE(runToNextScene(), 3);
    EXPECT_FALSE(MoviePlayer::isPlaying());  // released by the end step
    ASSERT_GE(runToRunning(), 0);
    EXPECT_EQ(PhaseManager::currentPhase(), 0xF04u);
}

TEST_F(SceneRun, LowMemorySetsB11)
{
    ASSERT_EQ(Application::runFrames(1), 1u);
    EXPECT_FALSE(testGameFlagB(11));
    size_t free = g_CutWorkHeap.getFreeSize();
    ASSERT_GT(free, size_t(0x100000));
    void* block = g_CutWorkHeap.allocate(free - 0x80000, 32);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(Application::runFrames(1), 1u);
    EXPECT_TRUE(testGameFlagB(11));
    Hw::deallocate(block);
    ASSERT_EQ(Application::runFrames(1), 1u);
    EXPECT_FALSE(testGameFlagB(11));
}

TEST_F(SceneRun, AHundredSceneChangesLeaveThreadsTasksAndHeapsAsTheyWere)
{
    auto waitForThreads = [](uint32_t expected) {
        for (int i = 0; i < 2000 && Hw::ThreadEnvironment::countInUse() != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Hw::ThreadEnvironment::countInUse();
    };
    const uint32_t threads = Hw::ThreadEnvironment::countInUse();
    const uint32_t appTasks = Application::taskManager().activeCount();
    const uint32_t gameTasks = gApplicationState.gameTasks->activeCount();
    const size_t global = g_GlobalHeap.getFreeSize();
    const size_t all = Hw::cHeapGlobal::GetInstance().getFreeSize();
    const size_t scene = g_SceneWorkHeap.getFreeSize();
    const size_t battle = g_BattleWorkHeap.getFreeSize();
    const uint64_t scenes = SceneTask::scenesStarted();

    for (int i = 0; i < 100; ++i) {
        // An instant change, asked for as soon as the scene has started.
        ASSERT_TRUE(SceneState::requestPhase(i % 2 ? 0xF02 : 0xF03, nullptr, 0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0, 0));
        ASSERT_GE(runToNextScene(10), 0) << i;
    }
    EXPECT_EQ(SceneTask::scenesStarted(), scenes + 100);
    ASSERT_GE(runToRunning(), 0);
    EXPECT_EQ(PhaseManager::currentPhase(), 0xF02u);
    EXPECT_EQ(waitForThreads(threads), threads);
    EXPECT_EQ(Application::taskManager().activeCount(), appTasks);
    EXPECT_EQ(gApplicationState.gameTasks->activeCount(), gameTasks);
    EXPECT_EQ(g_GlobalHeap.getFreeSize(), global);
    EXPECT_EQ(Hw::cHeapGlobal::GetInstance().getFreeSize(), all);
    EXPECT_EQ(g_SceneWorkHeap.getFreeSize(), scene);
    EXPECT_EQ(g_BattleWorkHeap.getFreeSize(), battle);
}

TEST_F(SceneRun, TheGameLayersSeeTheSceneThroughTheirHooks)
{
    // The running scene as the game sees it.
    EXPECT_EQ(GameApp::applicationState(), GameApp::kStatePlaying);
    EXPECT_EQ(GameApp::sceneFrameStep(), 1.0f / 60.0f);
    EXPECT_FALSE(GameApp::holdProgress());
    EXPECT_EQ(SaveBlock::currentPhase(), PhaseManager::currentPhase());
    // A phase change asked for by the game layers.
    ASSERT_TRUE(SceneControl::requestPhaseChange(0xF02, nullptr, 0xFFFFFFFFu));
    ASSERT_EQ(Application::runFrames(1), 1u);
    EXPECT_EQ(GameApp::applicationState(), GameApp::kStateLeaving);
    ASSERT_GE(runToNextScene(), 0);
    EXPECT_NE(GameApp::applicationState(), GameApp::kStatePlaying);
    ASSERT_GE(runToRunning(), 0);
    EXPECT_EQ(SaveBlock::currentPhase(), 0xF02u);
    EXPECT_EQ(GameApp::applicationState(), GameApp::kStatePlaying);
    // The restart from the checkpoint holds the player's progress until the
    // restarted scene runs.
    SceneControl::retryPhase();
    EXPECT_EQ(gSceneState.retryFlag, 1u);
    ASSERT_EQ(Application::runFrames(1), 1u);
    EXPECT_TRUE(GameApp::holdProgress());
    ASSERT_GE(runToNextScene(), 0);
    EXPECT_TRUE(GameApp::holdProgress());
    ASSERT_GE(runToRunning(), 0);
    EXPECT_FALSE(GameApp::holdProgress());
    EXPECT_EQ(SaveBlock::currentPhase(), 0xF02u);
}

namespace {
// Whether the error log holds a line containing text.
bool logHolds(const char* text)
{
    for (int i = 0; i < Hw::cErrorLog::kRecordCount; ++i)
        if (const auto* r = Hw::cErrorLog::instance().newestRecord(i); r && std::strstr(r->text, text)) return true;
    return false;
}
}  // namespace

TEST_F(SceneRun, TheAnimationSystemLivesWithTheProgramAndSceneEndsReportLiveNodes)
{
    using Animation::Motion::NodePool;
    using Animation::Motion::Unit;
    EXPECT_EQ(NodePool::instance().heap(), &g_GlobalHeap);
    EXPECT_TRUE(Animation::sequenceDataHeap().isCreated());
    // Scenes end with no node live: nothing is reported.
    Hw::cErrorLog::instance().clear();
    ASSERT_TRUE(SceneState::requestPhase(0xF02, nullptr, 0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0, 0));
    ASSERT_GE(runToNextScene(10), 0);
    EXPECT_EQ(NodePool::instance().count(), 0u);
    EXPECT_FALSE(logHolds("still live"));
    // A node left over at a scene's end is named.
    Unit unit;
    Unit::Context context;
    ASSERT_TRUE(unit.createRoot(nullptr));
    ASSERT_EQ(unit.startPlay<animtest::TestLeaf>(context, 0, "m", "left over", 0.0f, 1.0f, 0, 0.0f, 1.0f), 0);
    ASSERT_TRUE(SceneState::requestPhase(0xF03, nullptr, 0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0, 0));
    ASSERT_GE(runToNextScene(10), 0);
    EXPECT_TRUE(logHolds("motion nodes still live at scene end"));
    EXPECT_TRUE(logHolds("\"left over\""));
    unit.release();
    EXPECT_EQ(NodePool::instance().count(), 0u);
    ASSERT_GE(runToRunning(), 0);
}

TEST_F(SceneRun, EverySceneStepsAPhysicsWorldAndItsMemoryStaysFlat)
{
    ASSERT_TRUE(sceneRunning());
    ASSERT_NE(HavokWorld::getWorld(), nullptr);
    // A keyframed body is driven with a step time: one frame scaled by the
    // measured frame scale (above one frame on a slow machine or a sanitizer
    // build).
    const float step = HavokWorld::getStepTime();
    EXPECT_GE(step, HavokWorld::kFrameTime * 0.999f);
    EXPECT_LE(step, 4.0f * HavokWorld::kFrameTime);
    ASSERT_EQ(Application::runFrames(10), 10u);
    const uint64_t steps = HavokWorld::getStepCount();
    const uint64_t kitBytes = HavokWorld::getAllocator().getBytesInUse();
    const size_t havok = g_HavokHeap.getFreeSize();
    const size_t small = g_HavokSmallHeap.getFreeSize();
    ASSERT_EQ(Application::runFrames(600), 600u);
    EXPECT_GE(HavokWorld::getStepCount(), steps + 600);
    EXPECT_EQ(HavokWorld::getAllocator().getBytesInUse(), kitBytes);
    EXPECT_EQ(g_HavokHeap.getFreeSize(), havok);
    EXPECT_EQ(g_HavokSmallHeap.getFreeSize(), small);

    // The next scene has a world of its own.
    ASSERT_TRUE(SceneState::requestPhaseChange(0xF02, nullptr, 0xFFFFFFFFu));
    ASSERT_GE(runToNextScene(), 0);
    ASSERT_GE(runToRunning(), 0);
    EXPECT_NE(HavokWorld::getWorld(), nullptr);
    const uint64_t later = HavokWorld::getStepCount();
    ASSERT_EQ(Application::runFrames(5), 5u);
    EXPECT_GE(HavokWorld::getStepCount(), later + 5);
}

namespace {

// The bytes in use of every heap under the global heap (the global heap
// included), by name, and of the process's malloc arena.
struct MemoryUse {
    std::map<std::string, size_t> heaps;
    size_t mallocBytes = 0;

    static MemoryUse now()
    {
        MemoryUse use;
        std::vector<const Hw::cHeap*> stack{&Hw::cHeapGlobal::GetInstance()};
        while (!stack.empty()) {
            const Hw::cHeap* heap = stack.back();
            stack.pop_back();
            if (heap->isCreated()) use.heaps[heap->getName()] += heap->getUsedSize();
            for (const Hw::cHeap* c = heap->getFirstChildHeap(); c; c = c->getNextSiblingHeap()) stack.push_back(c);
        }
        use.mallocBytes = mallinfo2().uordblks;
        return use;
    }
    // The larger figure of each.
    void keepPeaks(const MemoryUse& other)
    {
        for (const auto& [name, bytes] : other.heaps) heaps[name] = std::max(heaps[name], bytes);
        mallocBytes = std::max(mallocBytes, other.mallocBytes);
    }
};

// The peak use over a window of frames, one sample after each frame.
MemoryUse peakOver(int frames)
{
    MemoryUse peak = MemoryUse::now();
    for (int i = 0; i < frames; ++i) {
        EXPECT_EQ(Application::runFrames(1), 1u);
        peak.keepPeaks(MemoryUse::now());
    }
    return peak;
}

}  // namespace

// A long headless run in one scene (2,600 frames): no heap holds more at the end than it
// did early on, and the malloc arena has not grown beyond a little slack.
TEST_F(SceneRun, ALongRunKeepsEveryHeapAndTheMallocArenaBounded)
{
    constexpr int kWarmUp = 500, kWindow = 50, kLong = 2000;
    ASSERT_EQ(Application::runFrames(kWarmUp), static_cast<uint64_t>(kWarmUp));
    const MemoryUse early = peakOver(kWindow);
    ASSERT_EQ(Application::runFrames(kLong), static_cast<uint64_t>(kLong));
    const MemoryUse late = peakOver(kWindow);

    ASSERT_FALSE(early.heaps.empty());
    for (const auto& [name, bytes] : late.heaps) {
        auto it = early.heaps.find(name);
        ASSERT_NE(it, early.heaps.end()) << "heap \"" << name << "\" appeared";
        EXPECT_LE(bytes, it->second) << "heap \"" << name << "\"";
    }
    // 32 KiB of slack over 2,000 frames: a leak of 16 bytes a frame shows.
    EXPECT_LE(late.mallocBytes, early.mallocBytes + 32 * 1024)
        << "early " << early.mallocBytes << " late " << late.mallocBytes;
}

namespace {
std::mutex gFrameStepsLock;
std::vector<std::string> gFrameSteps;
void recordFrameStep(const char* step)
{
    std::lock_guard<std::mutex> guard(gFrameStepsLock);
    gFrameSteps.emplace_back(step);
}
}  // namespace

TEST_F(SceneRun, AGameFrameRunsThePassesSignalsPhysicsAndReleasesInOrder)
{
    const std::vector<std::string> order = {"pre",     "4",        "update", "5",    "post", "6",
                                            "physics", "releases", "step",   "late", "last", "8"};
    {
        std::lock_guard<std::mutex> guard(gFrameStepsLock);
        gFrameSteps.clear();
    }
    SceneTask::setFrameRecorder(&recordFrameStep);
    ASSERT_EQ(Application::runFrames(3), 3u);
    SceneTask::setFrameRecorder(nullptr);
    std::lock_guard<std::mutex> guard(gFrameStepsLock);
    ASSERT_GE(gFrameSteps.size(), order.size());
    ASSERT_EQ(gFrameSteps.size() % order.size(), 0u) << "whole frames only";
    for (size_t i = 0; i < gFrameSteps.size(); ++i) EXPECT_EQ(gFrameSteps[i], order[i % order.size()]) << i;
}
