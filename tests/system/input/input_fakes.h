#pragma once
// Fakes of the platform input backend and of the main window, and a fixture
// that puts them under the input layer.
#include "platform/input.h"
#include "system/flags/GameFlags.h"
#include "system/input/Input.h"
#include "system/service/PlatformService.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace inputtest {

// HID usages used by the tests.
inline constexpr int kUsageA = 4;
inline constexpr int kUsageD = 7;
inline constexpr int kUsageS = 22;
inline constexpr int kUsageW = 26;
inline constexpr int kUsageTab = 43;
inline constexpr int kUsageSpace = 44;
inline constexpr int kUsageLeftControl = 224;
inline constexpr int kUsageLeftShift = 225;

class FakeInput final : public platform::InputBackend {
public:
    bool startOk = true, keyboardOk = true, mouseOk = true;
    bool keyboardReadable = true, mouseReadable = true;
    bool rumbleOk = true;
    int starts = 0, stops = 0;
    std::array<std::optional<platform::GamepadState>, platform::kPadCount> pads;
    std::vector<std::pair<uint16_t, uint16_t>> rumbles[platform::kPadCount];
    platform::KeyboardState keys;
    uint32_t buttons = 0;
    int32_t wheel = 0;  // gathered until the next read

    bool start() override
    {
        ++starts;
        return startOk;
    }
    void stop() override { ++stops; }
    bool openKeyboard() override { return keyboardOk; }
    bool openMouse() override { return mouseOk; }
    void closeKeyboard() override {}
    void closeMouse() override {}
    bool readPad(int index, platform::GamepadState& out) override
    {
        if (!pads[index]) return false;
        out = *pads[index];
        return true;
    }
    bool setPadRumble(int index, uint16_t left, uint16_t right) override
    {
        if (!rumbleOk || !pads[index]) return false;
        rumbles[index].emplace_back(left, right);
        return true;
    }
    bool readKeyboard(platform::KeyboardState& out) override
    {
        if (!keyboardReadable) return false;
        out = keys;
        return true;
    }
    bool readMouse(platform::MouseState& out) override
    {
        int32_t w = wheel;
        wheel = 0;
        if (!mouseReadable) return false;
        out.buttons = buttons;
        out.wheel = w;
        return true;
    }
    void key(int usage, bool down) { keys.down[usage] = down ? 1 : 0; }
};

class FakeWindow final : public Hw::Input::WindowPort {
public:
    bool active = true, minimized = false;
    uint32_t width = 1280, height = 720;
    int32_t cursorX = 0, cursorY = 0;
    std::vector<std::pair<int32_t, int32_t>> moves;
    std::optional<bool> cursorShown;
    bool clipped = false;

    bool isActive() override { return active; }
    bool isMinimized() override { return minimized; }
    void clientSize(uint32_t& w, uint32_t& h) override
    {
        w = width;
        h = height;
    }
    void cursorPosition(int32_t& x, int32_t& y) override
    {
        x = cursorX;
        y = cursorY;
    }
    // The window puts the cursor there before the next poll.
    void requestCursorMove(int32_t x, int32_t y) override
    {
        moves.emplace_back(x, y);
        cursorX = x;
        cursorY = y;
    }
    void showCursor(bool show) override { cursorShown = show; }
    void clipCursor(bool clip) override { clipped = clip; }
};

// The input layer over the fakes, started as the application starts it.
class InputFixture : public ::testing::Test {
protected:
    FakeInput backend;
    FakeWindow window;

    void SetUp() override
    {
        clearAllGameFlagsA();
        PlatformService::clearPrimaryPad();
        Hw::Input::setBackend(&backend);
        Hw::Input::setWindowPort(&window);
        ASSERT_TRUE(Input::setup());
    }
    void TearDown() override
    {
        Hw::Input::terminate();
        Hw::Input::setBackend(nullptr);
        Hw::Input::setWindowPort(nullptr);
        Input::setGameHooks({});
        Input::setGameButtonTable(nullptr);
        Input::setControlMode(0);
        Input::setVibrationOption(1);
        PlatformService::clearPrimaryPad();
        clearAllGameFlagsA();
    }

    // One frame: the window moves the cursor, then the merged update runs.
    void frame() { Input::updateMerged(); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) frame();
    }
    void pad(int index, const platform::GamepadState& state) { backend.pads[index] = state; }
};

}  // namespace inputtest
