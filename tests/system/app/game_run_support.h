#pragma once
// The started program on the null device with the default data tree, stepped
// frame by frame by the tests of the game and scene tasks.
#include "lib/qtxtools/GameDataWriter.h"
#include "system/app/Application.h"
#include "system/app/SceneTask.h"
#include "system/flags/GameFlags.h"
#include "system/option/GraphicOption.h"
#include "platform/input.h"
#include "support/headless_program.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace gametest {

// Frames until the predicate holds (checked before each frame); -1 when it
// did not within `max` frames or the loop ended.
template <class Predicate>
int64_t runUntil(Predicate predicate, int64_t max)
{
    for (int64_t frames = 0; frames <= max; ++frames) {
        if (predicate()) return frames;
        if (Application::runFrames(1) != 1) return -1;
    }
    return -1;
}

// A started scene in its running state (the record outlives an earlier
// program run in the same process, so the started bit is asked too).
inline bool sceneRunning()
{
    return gSceneState.state == SceneState::kRunning && (gSceneState.flags & SceneState::kFlagStarted);
}

// An input backend with pad 0 attached whose A button is pressed every
// other frame: it cuts each logo's hold short.
class PressingInput : public platform::InputBackend {
public:
    bool start() override { return true; }
    void stop() override {}
    bool openKeyboard() override { return true; }
    bool openMouse() override { return true; }
    void closeKeyboard() override {}
    void closeMouse() override {}
    void update() override { ++frame_; }
    bool readPad(int index, platform::GamepadState& out) override
    {
        if (index != 0) return false;
        out = platform::GamepadState{};
        out.buttons = frame_ % 2 ? platform::padbutton::kA : 0;
        return true;
    }
    bool setPadRumble(int, uint16_t, uint16_t) override { return true; }
    bool readKeyboard(platform::KeyboardState& out) override
    {
        out = platform::KeyboardState{};
        return true;
    }
    bool readMouse(platform::MouseState& out) override
    {
        out = platform::MouseState{};
        return true;
    }

private:
    uint64_t frame_ = 0;
};

// The program environment with the default tree, before start-up.
struct Program {
    testsupport::HeadlessProgram program;
    testsupport::ScopedEnv limit{"QTX_FRAME_LIMIT", std::string("100000000")};

    Program()
    {
        std::string error;
        EXPECT_TRUE(qtxtools::writeDefaultGameData(program.dataRoot(), &error)) << error;
        // The smallest window: the null device clears every pixel each frame.
        GraphicOption::setDefaults();
        GraphicOption::values[GraphicOption::kResolution] = 0;
        EXPECT_TRUE(GraphicOption::save());
    }
    ~Program()
    {
        restartRequested = quitRequested = false;
        for (auto& word : g_GameFlagB) word.store(0);
    }
    std::string data(const char* name) const { return program.dataRoot() + "/" + name; }
};

}  // namespace gametest
