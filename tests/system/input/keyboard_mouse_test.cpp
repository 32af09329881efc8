#include "input_fakes.h"

#include "system/input/KeyCodes.h"

using inputtest::FakeInput;
using inputtest::FakeWindow;
using inputtest::InputFixture;
namespace Key = Hw::Key;

namespace {

class KeyboardMouseTest : public InputFixture {
protected:
    bool readKeyboard()
    {
        Hw::Input::poll();
        return Hw::Keyboard::update(keys);
    }
    bool readMouse()
    {
        Hw::Input::poll();
        return Hw::Mouse::update(mouseRecord);
    }
    Hw::KeyboardRecord keys;
    Hw::MouseRecord mouseRecord;
};

constexpr int kUsageKp7 = 95;

}  // namespace

TEST(KeyCodes, KeyPositionsMapToEngineCodes)
{
    struct Case {
        uint32_t usage;
        bool japanese;
        uint32_t code;
    };
    const Case cases[] = {
        {4, false, 'A'},   {29, false, 'Z'},        {30, false, '1'},          {39, false, '0'},
        {44, false, 32},   {40, false, 10},         {43, false, 9},            {42, false, 8},
        {45, false, '-'},  {46, false, '='},        {47, false, '['},          {48, false, ']'},
        {49, false, 164},  {51, false, ';'},        {52, false, '\''},         {53, false, '`'},
        {54, false, ','},  {55, false, '.'},        {56, false, '/'},          {57, false, Key::kCapsLock},
        {58, false, 128},  {67, false, 137},        {68, false, Key::kF11},    {69, false, Key::kF12},
        {81, false, Key::kDown}, {80, false, Key::kLeft}, {79, false, Key::kRight}, {82, false, Key::kUp},
        {41, false, Key::kEscape}, {73, false, 146}, {76, false, 147},         {74, false, 148},
        {77, false, 149},  {75, false, 150},        {78, false, 151},          {70, false, 152},
        {71, false, 153},  {72, false, 154},        {224, false, 155},         {228, false, 156},
        {226, false, 157}, {230, false, 158},       {225, false, 159},         {229, false, 160},
        {227, false, 161}, {231, false, 162},       {101, false, 163},         {83, false, 165},
        {98, false, 166},  {95, false, 173},        {97, false, 175},          {87, false, 176},
        {86, false, 177},  {99, false, 178},        {84, false, 179},          {85, false, 180},
        {88, false, 181},  {137, false, Key::kYen}, {0, false, 0},             {100, false, 0},
        {300, false, 0},
        // A Japanese keymap gives the characters printed on those keys.
        {46, true, Key::kCircumflex}, {47, true, Key::kAt}, {48, true, '['}, {49, true, ']'},
        {52, true, Key::kColon}, {135, true, Key::kYen}, {137, true, Key::kYen}, {4, true, 'A'},
        {51, true, ';'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hw::engineKeyForUsage(c.usage, c.japanese), c.code) << c.usage << (c.japanese ? " jp" : "");
}

TEST(KeyCodes, RepeatCharacters)
{
    struct Case {
        uint32_t code, character;
    };
    const Case cases[] = {{'A', 'A'},         {32, 32},           {Key::kEscape, 145}, {Key::kNumLock, 165},
                          {Key::kNumpad0, '0'}, {173, '7'},       {175, '9'},          {176, '+'},
                          {177, '-'},         {178, '.'},         {179, '/'},          {180, '*'},
                          {181, 10},          {182, 0},           {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(Hw::repeatCharForKey(c.code), c.character) << c.code;
}

TEST_F(KeyboardMouseTest, NumpadSevenSetsKey173AndRepeatsAsSeven)
{
    backend.key(kUsageKp7, true);
    EXPECT_TRUE(readKeyboard());
    EXPECT_TRUE(Hw::testBitMsb(keys, 173));
    EXPECT_TRUE(Hw::testFlagBitMsbFirst(keys, 173));
    EXPECT_EQ(Hw::Keyboard::getRepeatChar(keys), uint32_t('7'));
    // Held: no repeat until the keyboard's delay of 10 frames, then every 3.
    std::vector<int> repeats;
    for (int frame = 1; frame <= 16; ++frame) {
        readKeyboard();
        if (Hw::Keyboard::getRepeatChar(keys) == '7') repeats.push_back(frame);
    }
    EXPECT_EQ(repeats, (std::vector<int>{10, 13, 16}));
    backend.key(kUsageKp7, false);
    readKeyboard();
    EXPECT_TRUE(Hw::testReleasedBitMsb(keys, 173));
    EXPECT_FALSE(Hw::testBitMsb(keys, 173));
    EXPECT_EQ(Hw::Keyboard::getRepeatChar(keys), 0u);
}

TEST_F(KeyboardMouseTest, JapaneseKeymapGivesTheJapaneseCodes)
{
    backend.keys.japaneseLayout = true;
    backend.key(47, true);  // the key right of P prints '@'
    readKeyboard();
    EXPECT_TRUE(Hw::testBitMsb(keys, Key::kAt));
    EXPECT_FALSE(Hw::testBitMsb(keys, '['));
}

TEST_F(KeyboardMouseTest, InactiveWindowReadsNoKeys)
{
    backend.key(inputtest::kUsageW, true);
    EXPECT_TRUE(readKeyboard());
    EXPECT_TRUE(Hw::testBitMsb(keys, 'W'));
    window.active = false;
    EXPECT_FALSE(readKeyboard());
    EXPECT_FALSE(Hw::testBitMsb(keys, 'W'));
    EXPECT_TRUE(Hw::testReleasedBitMsb(keys, 'W'));
    window.active = true;
    window.minimized = true;
    EXPECT_FALSE(readKeyboard());
    window.minimized = false;
    backend.keyboardReadable = false;  // a read that fails counts as no input
    EXPECT_FALSE(readKeyboard());
    EXPECT_FALSE(Hw::testBitMsb(keys, 'W'));
}

TEST_F(KeyboardMouseTest, MousePositionButtonsAndMovement)
{
    window.cursorX = 100;
    window.cursorY = 50;
    backend.buttons = platform::kMouseLeft | platform::kMouseMiddle;
    ASSERT_TRUE(readMouse());
    EXPECT_EQ(mouseRecord.x, 100.0f);
    EXPECT_EQ(mouseRecord.previousX, 100.0f);  // no earlier position: no movement
    EXPECT_EQ(mouseRecord.buttons, Hw::kMouseLeft | Hw::kMouseMiddle);
    EXPECT_EQ(mouseRecord.pressed, Hw::kMouseLeft | Hw::kMouseMiddle);
    window.cursorX = 130;
    window.cursorY = 40;
    readMouse();
    EXPECT_EQ(mouseRecord.x - mouseRecord.previousX, 30.0f);
    EXPECT_EQ(mouseRecord.y - mouseRecord.previousY, -10.0f);
    EXPECT_EQ(mouseRecord.pressed, 0u);
    // A moved cursor with the previous position forgotten: no jump.
    Hw::Mouse::setCursorPosition(640, 360, 0);
    ASSERT_EQ(window.moves.size(), 1u);
    readMouse();
    EXPECT_EQ(mouseRecord.x, 640.0f);
    EXPECT_EQ(mouseRecord.previousX, 640.0f);
}

TEST_F(KeyboardMouseTest, MouseNotReadReadsZero)
{
    window.cursorX = 10;
    readMouse();
    struct Case {
        const char* name;
        bool active;
        uint32_t width;
        bool readable;
    };
    const Case cases[] = {{"inactive", false, 1280, true}, {"zero width", true, 0, true}, {"lost", true, 1280, false}};
    for (const Case& c : cases) {
        window.active = c.active;
        window.width = c.width;
        backend.mouseReadable = c.readable;
        backend.buttons = platform::kMouseRight;
        EXPECT_FALSE(readMouse()) << c.name;
        EXPECT_EQ(mouseRecord.x, 0.0f) << c.name;
        EXPECT_EQ(mouseRecord.buttons, 0u) << c.name;
    }
}

TEST_F(KeyboardMouseTest, WheelReadsZeroOnTheFirstValidPollAfterFocusLoss)
{
    backend.wheel = 120;
    readMouse();
    EXPECT_EQ(mouseRecord.wheel, 0);  // the first poll has no valid one before it
    backend.wheel = 240;
    readMouse();
    EXPECT_EQ(mouseRecord.wheel, 240);
    window.active = false;
    backend.wheel = 360;  // turned while the window was elsewhere
    readMouse();
    EXPECT_EQ(mouseRecord.wheel, 0);
    window.active = true;
    backend.wheel += -120;
    readMouse();
    EXPECT_EQ(mouseRecord.wheel, 0);
    backend.wheel = -120;
    readMouse();
    EXPECT_EQ(mouseRecord.wheel, -120);
}

TEST_F(KeyboardMouseTest, MouseMovementStartsAfreshAfterAGap)
{
    window.cursorX = 100;
    readMouse();
    window.active = false;
    readMouse();
    window.active = true;
    window.cursorX = 900;
    readMouse();
    EXPECT_EQ(mouseRecord.x, 900.0f);
    EXPECT_EQ(mouseRecord.previousX, 900.0f);
}

TEST(InputDevices, InitializeOnceAndOnlyWithAKeyboard)
{
    FakeInput backend;
    FakeWindow window;
    Hw::Input::setBackend(&backend);
    Hw::Input::setWindowPort(&window);

    backend.keyboardOk = false;
    EXPECT_FALSE(Hw::Input::initialize());
    EXPECT_FALSE(Hw::Input::isInitialized());
    EXPECT_EQ(backend.stops, 1);  // nothing stays half open

    backend.keyboardOk = true;
    backend.mouseOk = false;
    EXPECT_FALSE(Hw::Input::initialize());  // reports the mouse; the keyboard works
    EXPECT_TRUE(Hw::Input::isInitialized());
    EXPECT_FALSE(Hw::Input::initialize());  // already initialised
    Hw::Input::terminate();

    backend.mouseOk = true;
    EXPECT_TRUE(Hw::Input::initialize());
    EXPECT_TRUE(Hw::Input::isPadZeroXInput());
    Hw::Input::terminate();
    EXPECT_FALSE(Hw::Input::isInitialized());
    Hw::Input::terminate();  // twice is harmless

    backend.startOk = false;
    EXPECT_FALSE(Hw::Input::initialize());
    Hw::Input::setBackend(nullptr);
    Hw::Input::setWindowPort(nullptr);
}

TEST(InputDevices, KeyboardRecordIsClearedWhileKeyboardInputIsOff)
{
    Hw::KeyboardRecord record;
    record.keys[0] = 0xFFFFFFFF;
    EXPECT_FALSE(Hw::Keyboard::update(record));  // not initialised
    EXPECT_EQ(record.keys[0], 0u);
}
