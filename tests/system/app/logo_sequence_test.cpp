#include "hw/device/Device.h"
#include "render/Rendering.h"
#include "support/null_device.h"
#include "support/prim_fixture.h"
#include "support/scene_table.h"
#include "system/app/LogoSequence.h"
#include "system/app/UIPrimWork.h"
#include "system/input/Input.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A sequence of `logos` logos without files (each shows for 2 seconds).
void prepare(LogoSequence& seq, uint32_t logos)
{
    seq.reset();
    seq.count = logos;
    for (uint32_t i = 0; i < logos; ++i) seq.slots[i].seconds = LogoSequence::kDisplaySeconds;
    seq.state = LogoSequence::kLoad;
    seq.current = 0;
}

struct Spans {
    int fadeIn = 0, hold = 0, fadeOut = 0, total = 0;
};

// Runs the first logo to its end, pressing `buttons` on the merged
// controller at update `pressAt` (counted from 1; 0: never), and counts the
// updates spent in each state.
Spans runFirstLogo(uint32_t buttons = 0, int pressAt = 0)
{
    LogoSequence seq;
    prepare(seq, 2);
    Spans spans;
    for (int update = 1; update < 1000 && seq.current == 0; ++update) {
        uint32_t before = seq.state;
        Input::padAny.pressed = update == pressAt ? buttons : 0;
        seq.update();
        ++spans.total;
        if (before == LogoSequence::kFadeIn) ++spans.fadeIn;
        if (before == LogoSequence::kHold) ++spans.hold;
        if (before == LogoSequence::kFadeOut) ++spans.fadeOut;
    }
    Input::padAny.pressed = 0;
    return spans;
}

}  // namespace

TEST(LogoSequence, FadesInHoldsAndFadesOutEachLogo)
{
    Spans s = runFirstLogo();
    EXPECT_NEAR(s.fadeIn, 60, 1);
    EXPECT_NEAR(s.hold, 120, 1);
    EXPECT_NEAR(s.fadeOut, 60, 1);
    EXPECT_EQ(s.total, s.fadeIn + s.hold + s.fadeOut + 2);  // the load and next-logo steps
}

TEST(LogoSequence, ANewPressInTheMaskCutsOnlyTheHold)
{
    const Spans plain = runFirstLogo();
    // Pressed 10 updates into the hold: the fade-out starts at once and runs whole.
    const int holdStart = 1 + plain.fadeIn + 1;
    for (uint32_t button : {0x10u, 0x20u, 0x40u, 0x80u, 0x100u}) {
        Spans s = runFirstLogo(button, holdStart + 10);
        EXPECT_EQ(s.hold, 11) << std::hex << button;
        EXPECT_EQ(s.fadeOut, plain.fadeOut) << std::hex << button;
        EXPECT_EQ(s.fadeIn, plain.fadeIn) << std::hex << button;
    }
    // Buttons outside the mask do nothing, and a press during the fade-in is not remembered.
    for (uint32_t button : {0x1u, 0x8u, 0x200u, 0x2000u}) EXPECT_EQ(runFirstLogo(button, holdStart + 10).hold, plain.hold);
    Spans early = runFirstLogo(0x10, 20);
    EXPECT_EQ(early.fadeIn, plain.fadeIn);
    EXPECT_EQ(early.hold, plain.hold);
}

TEST(LogoSequence, FinishesAfterTheLastLogo)
{
    LogoSequence seq;
    prepare(seq, 2);
    int updates = 0;
    while (!seq.isFinished() && updates < 2000) {
        seq.update();
        ++updates;
    }
    EXPECT_TRUE(seq.isFinished());
    EXPECT_EQ(seq.current, -1);
    EXPECT_EQ(seq.alpha, 0.0f);
    seq.update();  // nothing changes once finished
    EXPECT_EQ(seq.current, -1);
}

TEST(LogoSequence, ResolutionIndexAndLogoNames)
{
    const struct {
        int32_t width;
        uint32_t index;
    } cases[] = {{800, 0}, {1024, 1}, {1280, 2}, {1366, 3}, {1680, 4}, {1920, 5}, {1600, 2}, {0, 2}};
    for (auto c : cases) EXPECT_EQ(LogoSequence::resolutionIndexForWidth(c.width), c.index) << c.width;
    EXPECT_STREQ(LogoSequence::logoFile(3, 0), "logo\\telmark_hi.wtb");
    EXPECT_STREQ(LogoSequence::logoFile(3, 2), "logo\\orvelle_hi.wtb");
    EXPECT_STREQ(LogoSequence::logoFile(3, 3), "logo\\havok.wtb");
    EXPECT_STREQ(LogoSequence::logoFile(1, 0), "logo\\telmark.wtb");
    EXPECT_STREQ(LogoSequence::logoFile(2, 5), "logo\\nvidia.wtb");
    EXPECT_EQ(LogoSequence::logoFile(2, 6), nullptr);
}

TEST(LogoSequence, AddLogoRefusesATwelfthSlot)
{
    LogoSequence seq;
    for (uint32_t i = 0; i < LogoSequence::kSlotCount; ++i) EXPECT_TRUE(seq.addLogo("logo\\none.wtb", 1.0f));
    EXPECT_FALSE(seq.addLogo("logo\\none.wtb", 1.0f));
    EXPECT_EQ(seq.count, LogoSequence::kSlotCount);
    seq.release();
}

namespace {

// The null device at a size, with the ordering tables' work memory.
class LogoDraw : public ::testing::Test {
protected:
    void TearDown() override
    {
        cOtManager::instance().shutdown();
        Hw::g_PrimHeapPair.release();
        Hw::finalize();
    }

    std::vector<const cUIPrimWork*> draw(uint32_t width, uint32_t height, int32_t logo)
    {
        Hw::finalize();
        EXPECT_TRUE(testsupport::startNullDevice(width, height, 0));
        EXPECT_TRUE(testsupport::loadPresets());
        Hw::g_PrimHeapPair.release();
        EXPECT_TRUE(testsupport::openPrimHeaps());
        EXPECT_TRUE(testsupport::openSceneTable());
        LogoSequence seq;
        seq.resolutionIndex = LogoSequence::resolutionIndexForWidth(int32_t(width));
        seq.current = logo;
        seq.alpha = 0.5f;
        seq.draw();
        std::vector<const cUIPrimWork*> works;
        for (const auto& e : testsupport::queuedWorks()) {
            EXPECT_EQ(e.subLayer, cUIPrimWork::kPriority);
            works.push_back(static_cast<const cUIPrimWork*>(e.work));
        }
        return works;
    }
};

void expectQuad(const cUIPrimWork* w, float x, float y, float width, float height, uint32_t orientation,
                uint32_t sampling)
{
    const UIQuad& q = w->quad(0);
    EXPECT_EQ(q.x, x);
    EXPECT_EQ(q.y, y);
    EXPECT_EQ(q.width, width);
    EXPECT_EQ(q.height, height);
    EXPECT_EQ(q.orientation, orientation);
    EXPECT_EQ(w->sampling(), sampling);
    EXPECT_EQ(w->colour()[3], 0.5f);
}

}  // namespace

TEST_F(LogoDraw, At1280TwoQuadsFillTheScreen)
{
    auto works = draw(1280, 720, 0);
    ASSERT_EQ(works.size(), 2u);
    expectQuad(works[0], 0, 0, 1024, 720, 0, 1);  // not smooth at index 2
    EXPECT_EQ(works[0]->quad(0).v1, 0.703125f);
    expectQuad(works[1], 1024, 0, 256, 720, 1, 1);
    EXPECT_EQ(works[1]->quad(0).v0, 0.70703125f);
    EXPECT_EQ(works[1]->quad(0).u1, 0.703125f);
    EXPECT_EQ(works[1]->quad(0).v1, 0.95703125f);
    works = draw(1280, 720, 2);  // logo 2 sits 100 pixels to the right
    ASSERT_EQ(works.size(), 2u);
    expectQuad(works[0], 100, 0, 1024, 720, 0, 1);
    expectQuad(works[1], 1124, 0, 256, 720, 1, 1);
}

TEST_F(LogoDraw, At1024PositionsAreCutToWholePixels)
{
    auto works = draw(1024, 768, 2);
    ASSERT_EQ(works.size(), 2u);
    expectQuad(works[0], 80, 0, 819, 768, 0, 2);  // 100*1024/1280 = 80; 1024*1024/1280 = 819.2
    expectQuad(works[1], 899, 0, 204, 768, 1, 2);  // 1124*0.8 = 899.2; 256*0.8 = 204.8
}

TEST_F(LogoDraw, HighResolutionCompanyLogosAreCentredAlone)
{
    auto works = draw(1920, 1080, 1);
    ASSERT_EQ(works.size(), 1u);
    expectQuad(works[0], 960 - 360, 540 - 512, 720, 1024, 1, 1);  // not smooth at index 5
    works = draw(1366, 768, 0);
    ASSERT_EQ(works.size(), 1u);
    // 683 - 512*1366/1920 = 318.73; 384 - 360*768/1080 = 128; 1024*1366/1920 = 728.53
    expectQuad(works[0], 318, 128, 728, 512, 0, 2);
    works = draw(1920, 1080, 4);  // the other logos keep the 1280 layout, scaled
    ASSERT_EQ(works.size(), 2u);
    expectQuad(works[0], 0, 0, 1536, 1080, 0, 2);
    expectQuad(works[1], 1536, 0, 384, 1080, 1, 2);
}

TEST_F(LogoDraw, NothingWithoutALogoOrAlpha)
{
    EXPECT_TRUE(draw(1280, 720, -1).empty());
    LogoSequence seq;
    seq.current = 0;
    seq.alpha = 0.0f;
    seq.draw();
    EXPECT_TRUE(testsupport::queuedWorks().empty());
}
