// Movies on screen: the scene renderer's movie callback and the built-in
// drawer draw through the device's movie primitives into a real GL frame
// (SDL's offscreen driver): registered in the ordering table in one frame,
// drawn in the next, read back pixel by pixel.
#include "hw/device/Device.h"
#include "hw/device/MovieFrameDraw.h"
#include "hw/device/RenderState.h"
#include "platform/gfx.h"
#include "platform/movie_encoder.h"
#include "platform/window.h"
#include "render/SceneFrame.h"
#include "support/prim_fixture.h"
#include "system/movie/movie_fixture.h"

#include <cstdlib>
#include <optional>

using testsupport::ScopedEnv;

namespace {

constexpr uint32_t kTarget = 64;
  // a square target: the 16:9 picture has bars above and below

// The grey of a flat movie frame of luma `y` (BT.601, video range).
int greyOfLuma(uint8_t y)
{
    int v = (298 * (int(y) - 16) + 128) >> 8;
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

class MovieDrawTest : public movietest::MovieTest {
protected:
    void SetUp() override
    {
        movietest::MovieTest::SetUp();
        ASSERT_TRUE(platform::videoStart());
        platform::WindowDesc desc;
        desc.title = "movie draw test";
        desc.clientWidth = kTarget;
        desc.clientHeight = kTarget;
        desc.opengl = true;
        ASSERT_TRUE(window.create(desc));
        window.show();
        auto gl = platform::createGlGraphics();
        ASSERT_TRUE(gl->open(&window));
        Hw::setNextBackend(std::move(gl));
        Hw::LayerDesc layer;
        layer.width = layer.height = kTarget;
        ASSERT_TRUE(Hw::initialize(&layer, nullptr));
        ASSERT_EQ(Hw::Device::backend()->kind(), platform::GraphicsKind::OpenGL);
        Hw::setFramePacingEnabled(false);
        ASSERT_TRUE(testsupport::openPrimDrawing(table, Hw::_OT_DESC{1, 1024, 2, 108}));
        Hw::setMovieTable(&table, 1, 100);

        dvdtest::putFile(root, "movie/title.usm", movietest::movie(movietest::spec(8)));
        ASSERT_TRUE(start());
        // The application's configuration of the layer.
        MovieLayerConfig config;
        MovieLayer::setDefaults(config);
        config.onDemand = config.recordsA = config.recordsB = 1;
        config.allocate = &movietest::allocate;
        config.free = &movietest::release;
        config.draw = &SceneRenderer::drawMovieFrame;
        ASSERT_TRUE(MovieLayer::initialize(config));
    }

    void TearDown() override
    {
        MovieLayer::shutdown();
        Hw::setMovieTable(nullptr, 0, 0);
        table.release();
        Hw::g_PrimHeapPair.release();
        Hw::finalize();
        window.destroy();
        platform::videoStop();
        movietest::MovieTest::TearDown();
    }

    // One frame of the main loop: the table and the prim heaps swap, the
    // frame is cleared to black and the previous frame's table drawn, then
    // the movie pass, the update, presented. The frame number on screen
    // (registered by the frame before), -1 for none.
    int32_t frame(uint32_t id)
    {
        movietest::gNanoseconds += platform::kClockFrequency / 60;
        movietest::gMilliseconds += 16;
        table.sortWork(nullptr, 0);
        table.swapBuffer();
        Hw::g_PrimHeapPair.swap();
        EXPECT_TRUE(Hw::beginFrame());
        Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer);
        Hw::setCullMode(Hw::kCullNone);
        table.draw();
        const int32_t shown = registered;
        MovieLayer::drawPass();
        registered = MovieLayer::getPhase(id) == MovieLayer::kPhasePlaying ? MovieLayer::getFrameNumber(id) : -1;
        MovieLayer::update();
        Hw::Dvd::update();
        EXPECT_TRUE(Hw::endScene());
        return shown;
    }

    uint32_t pixel(int x, int y)
    {
        std::vector<uint32_t> p;
        EXPECT_TRUE(Hw::Device::backend()->readPixels(x, y, 1, 1, p));
        return p.empty() ? 0 : p[0];
    }

    static void expectGrey(uint32_t argb, int grey, const char* where)
    {
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((argb >> shift) & 0xFF), grey, 8) << where << " channel shift " << shift;
    }

    platform::Window window;
    testsupport::FrameTable table;
    int32_t registered = -1;
    // The real device, not the fixture's memory textures.
    ScopedEnv video{"SDL_VIDEODRIVER", std::string("offscreen")};
    ScopedEnv gfx{"QTX_GRAPHICS", std::nullopt};
};

struct Case {
    const char* name;
    uint32_t flags;
    bool drawn;      // the movie shows in the middle of the screen
    bool barsBlack;  // the top rows stay black (the callback's 16:9 picture)
};

class MovieDrawFlags : public MovieDrawTest, public ::testing::WithParamInterface<Case> {};

TEST_P(MovieDrawFlags, TheMovieIsSeenWhereItsFlagsSay)
{
    const Case& c = GetParam();
    MoviePlayParams params;
    params.flags = c.flags;
    const uint32_t id = MovieLayer::playFile("movie/title.usm", params, &heap);
    ASSERT_NE(id, 0u);
    const uint64_t drawsBefore = Hw::movieDrawCount();

    // Run until a frame of the playing movie has been presented; a movie
    // that is not drawn runs until it is ready or playing, then 10 frames.
    int32_t shown = -1;
    int after = 0;
    const uint64_t until = platform::clockTicks() + 5 * platform::kClockFrequency;
    while (platform::clockTicks() < until) {
        shown = frame(id);
        const uint32_t phase = MovieLayer::getPhase(id);
        if (c.drawn ? shown >= 0 : (phase == MovieLayer::kPhaseReady || phase == MovieLayer::kPhasePlaying) && ++after > 10)
            break;
        platform::sleepMs(1);
    }
    if (c.drawn) ASSERT_GE(shown, 0) << "the movie never played";
    else ASSERT_GT(after, 10) << "the movie never got ready";
    const uint32_t middle = pixel(kTarget / 2, kTarget / 2), top = pixel(kTarget / 2, 3);
    if (!c.drawn) {
        EXPECT_EQ(Hw::movieDrawCount(), drawsBefore);
        EXPECT_EQ(middle & 0xFFFFFFu, 0u);
        EXPECT_EQ(top & 0xFFFFFFu, 0u);
    } else {
        EXPECT_GT(Hw::movieDrawCount(), drawsBefore);
        const int grey = greyOfLuma(platform::lumaOfFrame(uint32_t(shown)));
        expectGrey(middle, grey, "middle");
        if (c.barsBlack)
            EXPECT_EQ(top & 0xFFFFFFu, 0u) << "the bar above the 16:9 picture";
        else
            expectGrey(top, grey, "top");
    }
    MovieLayer::release(id);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, MovieDrawFlags,
    ::testing::Values(
        // The title movie: start, stay, callback, loop, not exclusive.
        Case{"Title0x1F", 0x1F, true, true},
        // A cut-scene: start, stay, callback.
        Case{"CutScene7", 7, true, true},
        // Neither the callback nor the built-in drawer: held at ready, or
        // started.
        Case{"Flags0", 0, false, false},
        Case{"StartOnly", MovieLayer::kFlagStartAtOnce, false, false},
        // Bit 2 clear with the built-in drawer: the whole target, as before.
        Case{"BuiltInDrawer", MovieLayer::kFlagStartAtOnce | MovieLayer::kFlagBuiltInDrawer, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A movie released right after its frame was registered is still seen in
// the next frame: its textures outlive the draw.
TEST_F(MovieDrawTest, AReleasedMovieStillShowsTheFrameItRegistered)
{
    MoviePlayParams params;
    params.flags = 7;
    const uint32_t id = MovieLayer::playFile("movie/title.usm", params, &heap);
    ASSERT_NE(id, 0u);
    const uint64_t until = platform::clockTicks() + 5 * platform::kClockFrequency;
    while (registered < 0 && platform::clockTicks() < until) {
        frame(id);
        platform::sleepMs(1);
    }
    ASSERT_GE(registered, 0) << "the movie never played";
    const int32_t last = registered;
    const int grey = greyOfLuma(platform::lumaOfFrame(uint32_t(last)));
    MovieLayer::release(id);
    MovieLayer::update();
    EXPECT_EQ(frame(id), last);
    expectGrey(pixel(kTarget / 2, kTarget / 2), grey, "middle");
    // Nothing is registered any more: the frame after is black.
    frame(id);
    EXPECT_EQ(pixel(kTarget / 2, kTarget / 2) & 0xFFFFFFu, 0u);
}

TEST(MovieRectangle, SixteenByNineCentredWithBars)
{
    struct {
        float w, h, x, y, width, height;
    } const cases[] = {
        {1280, 720, 0, 0, 1280, 720},
        {1024, 768, 0, 96, 1024, 576},   // 4:3: bars above and below
        {2560, 1080, 320, 0, 1920, 1080},  // wide: bars left and right
    };
    for (const auto& c : cases) {
        float r[4];
        SceneRenderer::movieRectangle(c.w, c.h, r);
        EXPECT_FLOAT_EQ(r[0], c.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r[1], c.y) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r[2], c.width) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r[3], c.height) << c.w << "x" << c.h;
    }
}

}  // namespace
