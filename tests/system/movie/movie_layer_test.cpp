// The movie player layer over movies written with FFmpeg's encoders in the
// test: phases, hold, end and loop, pause timers, repositioning, textures
// and their lifetime, clean-up, and the failure paths.
#include "movie_fixture.h"

#include <algorithm>
#include <cmath>

namespace {

using movietest::FakeDevice;
using movietest::MovieTest;
using movietest::movie;
using movietest::spec;

constexpr uint32_t kStart = MovieLayer::kFlagStartAtOnce;
constexpr uint32_t kCallback = MovieLayer::kFlagDrawCallback;
constexpr uint32_t kStay = MovieLayer::kFlagStayAtEnd;

bool near(int a, int b) { return std::abs(a - b) <= 3; }

// The phases a movie went through, without repeats.
struct PhaseLog {
    std::vector<uint32_t> seen;
    void note(uint32_t phase)
    {
        if (seen.empty() || seen.back() != phase) seen.push_back(phase);
    }
};

struct Kind {
    const char* name;
    bool alpha;
    uint32_t tracks;
};

class MoviePhases : public MovieTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(MoviePhases, RequestedReadyPlayingEndedThenReleasedWithEveryFrameDrawn)
{
    const Kind& k = GetParam();
    dvdtest::putFile(root, "movie/ev1000.usm", movie(spec(8, k.alpha, k.tracks)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    EXPECT_FALSE(MovieLayer::librariesInitialized()) << "libraries start with the first record";

    const uint32_t id = MovieLayer::playFile("movie/ev1000.usm", params(kStart | kStay | kCallback), &heap);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(MovieLayer::getPhase(id), MovieLayer::kPhaseRequested);
    EXPECT_TRUE(MovieLayer::librariesInitialized());
    EXPECT_EQ(MovieLayer::libraryReferences(), 1u);

    PhaseLog log;
    int32_t lastFrame = -1;
    bool ordered = true;
    auto watch = [&] {
        log.note(MovieLayer::getPhase(id));
        const int32_t f = MovieLayer::getFrameNumber(id);
        ordered = ordered && (f >= lastFrame || f == -1);
        if (f >= 0) lastFrame = f;
    };
    ASSERT_TRUE(runUntil([&] {
        watch();
        return MovieLayer::getPhase(id) == MovieLayer::kPhaseEnded;
    }));
    EXPECT_EQ(lastFrame, 7);
    EXPECT_EQ(MovieLayer::getStatus(id)->frameCount, 8u);
    MovieLayer::release(id);
    ASSERT_TRUE(runUntil([&] {
        watch();
        return MovieLayer::getPhase(id) == MovieLayer::kPhaseNone;
    }));
    EXPECT_EQ(log.seen, (std::vector<uint32_t>{1, 2, 3, 4, 5, 0})) << "phases";
    EXPECT_TRUE(ordered);
    EXPECT_EQ(MovieLayer::getStatus(id), nullptr);
    EXPECT_EQ(MovieLayer::getFrameNumber(id), -1);
    EXPECT_TRUE(MovieLayer::isIdle());
    EXPECT_FALSE(MovieLayer::librariesInitialized()) << "the last record ends the libraries";
    EXPECT_TRUE(FakeDevice::instance().live.empty());

    // The callback saw the planes of the frames with the movie's values.
    ASSERT_FALSE(movietest::gDrawn.empty());
    const MovieFrame& last = movietest::gDrawn.back();
    EXPECT_EQ(last.width, 64u);
    EXPECT_EQ(last.height, 48u);
    EXPECT_EQ(last.frameCount, 8u);
    EXPECT_FLOAT_EQ(last.frameRate, 30.0f);
    EXPECT_EQ(last.alpha, k.alpha ? 1u : 0u);
    EXPECT_EQ(last.format, k.alpha ? uint32_t(kMovieFrameYuva) : uint32_t(kMovieFrameYuv));
    EXPECT_FLOAT_EQ(last.display[0], -1.0f);
    EXPECT_FLOAT_EQ(last.display[11], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MoviePhases,
                         ::testing::Values(Kind{"Plain", false, 0}, Kind{"Alpha", true, 0}, Kind{"Sound", false, 1},
                                           Kind{"AlphaAndTwoTracks", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovieTest, WithoutTheStayFlagAnEndedMovieReleasesItself)
{
    dvdtest::putFile(root, "movie/ev1001.usm", movie(spec(4)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t id = MovieLayer::playFile("movie/ev1001.usm", params(kStart | kCallback), &heap);
    PhaseLog log;
    ASSERT_TRUE(runUntil([&] {
        log.note(MovieLayer::getPhase(id));
        return MovieLayer::getPhase(id) == MovieLayer::kPhaseNone;
    }));
    EXPECT_EQ(log.seen, (std::vector<uint32_t>{1, 2, 3, 5, 0}));
    EXPECT_TRUE(MovieLayer::isIdle());
}

TEST_F(MovieTest, FrameTexturesHoldThePlanesOfTheCurrentFrame)
{
    dvdtest::putFile(root, "movie_ui/Title_Alpha_s.usm", movie(spec(30, true)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t id = MovieLayer::playFile("movie_ui/Title_Alpha_s.usm", params(kStart | kStay | kCallback), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getFrameNumber(id) >= 3; }));
    MovieFrame frame{};
    ASSERT_EQ(MovieLayer::getFrameTextures(id, &frame), uint32_t(kMovieFrameYuva));
    const int32_t n = MovieLayer::getFrameNumber(id);
    const FakeDevice& d = FakeDevice::instance();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(d.alive(frame.textures[i])) << i;
    const auto* y = FakeDevice::of(frame.textures[0]);
    const auto* u = FakeDevice::of(frame.textures[1]);
    const auto* a = FakeDevice::of(frame.textures[3]);
    EXPECT_EQ(y->width, 64u);
    EXPECT_EQ(y->height, 48u);
    EXPECT_EQ(u->width, 32u);
    EXPECT_EQ(u->height, 24u);
    EXPECT_EQ(y->format, 3u);
    EXPECT_TRUE(near(y->bits[47 * y->pitch + 63], platform::lumaOfFrame(uint32_t(n))));
    EXPECT_TRUE(near(u->bits[0], 128));
    EXPECT_EQ(a->bits[47 * a->pitch + 63], platform::alphaOfFrame(uint32_t(n)));
}

TEST_F(MovieTest, AMovieWithoutTheStartFlagIsPreparedAndHeldAtReady)
{
    dvdtest::putFile(root, "movie/hold.usm", movie(spec(6)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t id = MovieLayer::playFile("movie/hold.usm", params(kCallback), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(id) == MovieLayer::kPhaseReady; }));
    for (int i = 0; i < 30; ++i) {
        frame();
        platform::sleepMs(1);
    }
    EXPECT_EQ(MovieLayer::getPhase(id), MovieLayer::kPhaseReady);
    EXPECT_EQ(MovieLayer::getFrameNumber(id), -1);
    EXPECT_EQ(MovieLayer::getFrameTextures(id, nullptr), uint32_t(kMovieFrameNone));
    EXPECT_TRUE(movietest::gDrawn.empty());
}

TEST_F(MovieTest, TheStayFlagKeepsTheLastFrameUntilReleased)
{
    dvdtest::putFile(root, "movie/stay.usm", movie(spec(5)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t id = MovieLayer::playFile("movie/stay.usm", params(kStart | kStay | kCallback), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(id) == MovieLayer::kPhaseEnded; }));
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(MovieLayer::getPhase(id), MovieLayer::kPhaseEnded);
    EXPECT_EQ(MovieLayer::getFrameNumber(id), 4);
    const size_t drawn = movietest::gDrawn.size();
    frame();
    EXPECT_GT(movietest::gDrawn.size(), drawn) << "phase 4 is still drawn";

    MovieLayer::release(id);
    MovieLayer::release(id);  // a second release changes nothing
    frame();
    EXPECT_EQ(MovieLayer::getPhase(id), MovieLayer::kPhaseStopping);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(id) == MovieLayer::kPhaseNone; }));
    EXPECT_TRUE(MovieLayer::isIdle());
}

TEST_F(MovieTest, ALoopingMovieStartsOverAndNeverEnds)
{
    dvdtest::putFile(root, "movie/loop.usm", movie(spec(6)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t id =
        MovieLayer::playFile("movie/loop.usm", params(kStart | kCallback | MovieLayer::kFlagLoop), &heap);
    int wraps = 0;
    int32_t last = -1;
    ASSERT_TRUE(runUntil([&] {
        EXPECT_NE(MovieLayer::getPhase(id), MovieLayer::kPhaseEnded);
        const int32_t f = MovieLayer::getFrameNumber(id);
        if (f >= 0 && f < last) ++wraps;
        if (f >= 0) last = f;
        return wraps >= 2;
    }));
    EXPECT_EQ(MovieLayer::getPhase(id), MovieLayer::kPhasePlaying);
}

TEST_F(MovieTest, PauseTimersPauseAndResumeAndARepeatedRequestChangesNothing)
{
    dvdtest::putFile(root, "movie/pause.usm", movie(spec(60, false, 1)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t id = MovieLayer::playFile("movie/pause.usm", params(kStart | kStay | kCallback), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getFrameNumber(id) >= 2; }));

    EXPECT_TRUE(MovieLayer::setPauseTimer(id, 1, 0.0f));
    EXPECT_FALSE(MovieLayer::setPauseTimer(id, 0, 0.0f)) << "pending for the id: ignored";
    EXPECT_FALSE(MovieLayer::isPaused(id));
    frame();
    EXPECT_TRUE(MovieLayer::isPaused(id));
    frame();
    const int32_t held = MovieLayer::getFrameNumber(id);
    for (int i = 0; i < 30; ++i) {
        frame();
        platform::sleepMs(1);
    }
    EXPECT_EQ(MovieLayer::getFrameNumber(id), held) << "no frame is taken while paused";
    EXPECT_EQ(MovieLayer::getPhase(id), MovieLayer::kPhasePlaying);

    // Resume after 0.1 s of the millisecond timer.
    MovieLayer::setPauseTimer(id, 0, 0.1f);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(MovieLayer::isPaused(id));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(MovieLayer::isPaused(id));
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getFrameNumber(id) > held; }));
    EXPECT_LE(MovieLayer::getFrameNumber(id), held + 2) << "the clock stood still while paused";
}

TEST_F(MovieTest, AFullPauseTimerTableDropsTheRequest)
{
    dvdtest::putFile(root, "movie/p.usm", movie(spec(30)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t id = MovieLayer::playFile("movie/p.usm", params(kStart | kStay | kCallback), &heap);
    for (uint32_t other = 1000; other < 1004; ++other) EXPECT_TRUE(MovieLayer::setPauseTimer(other, 1, 10.0f));
    EXPECT_FALSE(MovieLayer::setPauseTimer(id, 1, 0.0f));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(MovieLayer::isPaused(id));
}

TEST_F(MovieTest, ASyncOffsetRepositionsAndClampsToTheLastFrame)
{
    dvdtest::putFile(root, "movie/sync.usm", movie(spec(40, false, 1)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t id = MovieLayer::playFile("movie/sync.usm", params(kStart | kStay | kCallback), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getFrameNumber(id) >= 1; }));

    // Less than a frame: no repositioning, the frames follow one by one.
    MovieLayer::setSyncOffset(id, 20.0f);  // 0.6 frames
    int32_t previous = MovieLayer::getFrameNumber(id);
    for (int i = 0; i < 8; ++i) {
        frame();
        platform::sleepMs(1);
        const int32_t f = MovieLayer::getFrameNumber(id);
        EXPECT_LE(f, previous + 1);
        EXPECT_EQ(MovieLayer::getPhase(id), MovieLayer::kPhasePlaying);
        previous = f;
    }

    // 500 ms ahead is 15 frames from the frame at the reposition.
    MovieLayer::setSyncOffset(id, 500.0f);
    frame();
    MovieLayer::setSyncOffset(id, 0.0f);
    const int32_t at = MovieLayer::getFrameNumber(id);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getFrameNumber(id) != at; }));
    EXPECT_EQ(MovieLayer::getFrameNumber(id), at + 15);
    EXPECT_EQ(MovieLayer::getPhase(id), MovieLayer::kPhasePlaying);

    // Far beyond the end: the last frame, and the end.
    MovieLayer::setSyncOffset(id, 100000.0f);
    frame();
    MovieLayer::setSyncOffset(id, 0.0f);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(id) == MovieLayer::kPhaseEnded; }));
    EXPECT_EQ(MovieLayer::getFrameNumber(id), 39);
}

TEST_F(MovieTest, APausedMovieRepositionsWithoutShowingNewFrames)
{
    dvdtest::putFile(root, "movie/sync.usm", movie(spec(40)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t id = MovieLayer::playFile("movie/sync.usm", params(kStart | kStay | kCallback), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getFrameNumber(id) >= 1; }));
    MovieLayer::setPauseTimer(id, 1, 0.0f);
    frame();
    frame();
    const int32_t at = MovieLayer::getFrameNumber(id);
    MovieLayer::setSyncOffset(id, 300.0f);
    frame();
    MovieLayer::setSyncOffset(id, 0.0f);
    for (int i = 0; i < 20; ++i) {
        frame();
        platform::sleepMs(1);
    }
    EXPECT_EQ(MovieLayer::getFrameNumber(id), at);
    MovieLayer::setPauseTimer(id, 0, 0.0f);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getFrameNumber(id) != at; }));
    // The repositioned player ran from the target on.
    EXPECT_GE(MovieLayer::getFrameNumber(id), at + 9);
}

TEST_F(MovieTest, HandedOutTexturesLiveAtLeastTwoUpdatesAfterTheRelease)
{
    dvdtest::putFile(root, "movie/tex.usm", movie(spec(30)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t id = MovieLayer::playFile("movie/tex.usm", params(kStart | kStay | kCallback), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getFrameNumber(id) >= 1; }));
    MovieFrame frame{};
    ASSERT_EQ(MovieLayer::getFrameTextures(id, &frame), uint32_t(kMovieFrameYuv));
    MovieLayer::release(id);
    const FakeDevice& d = FakeDevice::instance();
    for (int update = 0; update < 2; ++update) {
        this->frame();
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(d.alive(frame.textures[i])) << "update " << update;
        EXPECT_EQ(MovieLayer::getPhase(id), MovieLayer::kPhaseStopping);
    }
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(id) == MovieLayer::kPhaseNone; }));
    EXPECT_TRUE(d.live.empty());
}

TEST_F(MovieTest, StopAllAndShutdownLeaveNothingBehind)
{
    dvdtest::putFile(root, "movie/a.usm", movie(spec(60, true, 1)));
    dvdtest::putFile(root, "movie/b.usm", movie(spec(60)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const size_t heapBefore = heap.getUsedSize();
    const uint32_t a = MovieLayer::playFile("movie/a.usm", params(kStart | kCallback), &heap);
    const uint32_t b =
        MovieLayer::playFile("movie/b.usm", params(kStart | kStay | kCallback | MovieLayer::kFlagNotExclusive), &heap);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(runUntil([&] {
        return MovieLayer::getFrameNumber(a) >= 1 && MovieLayer::getFrameNumber(b) >= 1;
    }));
    EXPECT_EQ(MovieKit::livePlayers(), 2u);
    EXPECT_FALSE(FakeDevice::instance().live.empty());

    MovieLayer::stopAll();
    EXPECT_TRUE(MovieLayer::isIdle());
    EXPECT_EQ(MovieLayer::recordsInUse(), 0u);
    EXPECT_EQ(MovieLayer::libraryReferences(), 0u);
    EXPECT_EQ(MovieLayer::exclusivePlayers(), 0u);
    EXPECT_FALSE(MovieLayer::librariesInitialized());
    EXPECT_FALSE(MovieKit::isInitialized());
    EXPECT_EQ(MovieKit::voicesInUse(), 0u);
    EXPECT_TRUE(FakeDevice::instance().live.empty());
    EXPECT_EQ(heap.getUsedSize(), heapBefore);
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
    EXPECT_EQ(movietest::gOutstanding[kMovieAllocSound], 0);
    EXPECT_EQ(movietest::gOutstanding[kMovieAllocMovie], 0);

    MovieLayer::shutdown();
    EXPECT_FALSE(MovieLayer::isInitialized());
    EXPECT_EQ(movietest::gOutstanding[kMovieAllocRecords], 0);
    EXPECT_EQ(MovieLayer::playFile("movie/a.usm", params(kStart), &heap), 0u) << "idle after shutdown";
}

TEST_F(MovieTest, LibrariesStartedAtInitializeStayUntilShutdown)
{
    dvdtest::putFile(root, "movie/a.usm", movie(spec(3)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer(0));
    EXPECT_TRUE(MovieLayer::librariesInitialized());
    const uint32_t id = MovieLayer::playFile("movie/a.usm", params(kStart), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(id) == MovieLayer::kPhaseNone; }));
    EXPECT_TRUE(MovieLayer::librariesInitialized());
    MovieLayer::shutdown();
    EXPECT_FALSE(MovieKit::isInitialized());
    EXPECT_EQ(movietest::gOutstanding[kMovieAllocSound], 0);
    EXPECT_EQ(movietest::gOutstanding[kMovieAllocMovie], 0);
    EXPECT_EQ(movietest::gOutstanding[kMovieAllocRecords], 0);
}

TEST_F(MovieTest, ExclusivePlayersWaitForEachOther)
{
    dvdtest::putFile(root, "movie/a.usm", movie(spec(60)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t a = MovieLayer::playFile("movie/a.usm", params(kStart | kCallback), &heap);
    const uint32_t b = MovieLayer::playFile("movie/a.usm", params(kStart | kCallback), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(a) == MovieLayer::kPhasePlaying; }));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(MovieLayer::getPhase(b), MovieLayer::kPhaseRequested);
    EXPECT_EQ(MovieLayer::exclusivePlayers(), 1u);
    MovieLayer::release(a);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(b) == MovieLayer::kPhasePlaying; }));
}

TEST_F(MovieTest, RecordsRunOutAndIdsCountOn)
{
    dvdtest::putFile(root, "movie/a.usm", movie(spec(3)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t a = MovieLayer::playFile("movie/a.usm", params(kStay), &heap);
    const uint32_t b = MovieLayer::playFile("movie/a.usm", params(kStay), &heap);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(MovieLayer::playFile("movie/a.usm", params(kStay), &heap), 0u);
    // hold(0) and release(0) reach records still on the new list.
    MovieLayer::release(0);
    ASSERT_TRUE(runUntil([] { return MovieLayer::isIdle(); }));
    EXPECT_EQ(MovieLayer::playFile("movie/a.usm", params(kStay), &heap), b + 1);
}

TEST_F(MovieTest, AFileNameLongerThanItsFieldIsRefusedNotCut)
{
    const std::string fits = "movie/" + std::string(MovieLayer::kFileNameSize - 1 - 10, 'a') + ".usm";
    const std::string tooLong = "movie/" + std::string(MovieLayer::kFileNameSize - 10, 'a') + ".usm";
    ASSERT_EQ(fits.size(), MovieLayer::kFileNameSize - 1);
    dvdtest::putFile(root, fits, movie(spec(3)));
    dvdtest::putFile(root, tooLong, movie(spec(3)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    EXPECT_EQ(MovieLayer::playFile(tooLong.c_str(), params(kStart), &heap), 0u);
    EXPECT_EQ(MovieLayer::recordsInUse(), 0u);
    const uint32_t id = MovieLayer::playFile(fits.c_str(), params(kStart | kStay), &heap);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(id) == MovieLayer::kPhaseEnded; }));
}

// A file that is no movie, a damaged one, a missing one: the record stops
// and goes, the caller sees phase 5 and then an unknown id.
TEST_F(MovieTest, CorruptMissingAndDamagedMoviesStopInsteadOfCrashing)
{
    std::string good = movie(spec(20, false, 1));
    std::string damaged = good;
    for (size_t i = damaged.size() / 3; i < damaged.size(); i += 7) damaged[i] = char(damaged[i] ^ 0x5A);
    dvdtest::putFile(root, "movie/garbage.usm", std::string(5000, 'x'));
    dvdtest::putFile(root, "movie/damaged.usm", damaged);
    dvdtest::putFile(root, "movie/truncated.usm", good.substr(0, good.size() / 2));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    for (const char* name : {"movie/garbage.usm", "movie/missing.usm", "movie/damaged.usm", "movie/truncated.usm"}) {
        const uint32_t id = MovieLayer::playFile(name, params(kStart | kCallback), &heap);
        ASSERT_NE(id, 0u) << name;
        PhaseLog log;
        ASSERT_TRUE(runUntil([&] {
            log.note(MovieLayer::getPhase(id));
            return MovieLayer::getPhase(id) == MovieLayer::kPhaseNone;
        })) << name;
        EXPECT_EQ(log.seen.front(), MovieLayer::kPhaseRequested) << name;
        EXPECT_EQ(log.seen.back(), MovieLayer::kPhaseNone) << name;
        EXPECT_TRUE(MovieLayer::isIdle()) << name;
    }
    EXPECT_TRUE(FakeDevice::instance().live.empty());
}

TEST_F(MovieTest, TextureCreationFailureStopsTheMovie)
{
    dvdtest::putFile(root, "movie/a.usm", movie(spec(10)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    FakeDevice::instance().failAfter = 2;  // Y and U, then V fails
    const uint32_t id = MovieLayer::playFile("movie/a.usm", params(kStart | kStay | kCallback), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(id) == MovieLayer::kPhaseNone; }));
    EXPECT_TRUE(FakeDevice::instance().live.empty());
}

TEST_F(MovieTest, MoviesPlayFromPackedArchivesMemoryAndBufferedReads)
{
    const std::string bytes = movie(spec(4, false, 1));
    dvdtest::putArchive(root, "data010.cpk", {{"movie\\ev2000.usm", bytes}});
    ASSERT_TRUE(start());
    ASSERT_NE(Hw::Dvd::bindArchive("data010.cpk", 0), nullptr);
    ASSERT_TRUE(startLayer());
    const uint32_t fromArchive = MovieLayer::playFile("movie\\EV2000.usm", params(kStart | kStay), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(fromArchive) == MovieLayer::kPhaseEnded; }));
    EXPECT_EQ(MovieLayer::getFrameNumber(fromArchive), 3);
    MovieLayer::release(fromArchive);

    const uint32_t buffered = MovieLayer::playFileBuffered("movie/ev2000.usm", params(kStart | kStay), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(buffered) == MovieLayer::kPhaseEnded; }));
    MovieLayer::release(buffered);

    const uint32_t memory = MovieLayer::playMemory(bytes.data(), uint32_t(bytes.size()), params(kStart | kStay), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(memory) == MovieLayer::kPhaseEnded; }));
    MovieLayer::release(0);
    ASSERT_TRUE(runUntil([] { return MovieLayer::isIdle(); }));
}

TEST_F(MovieTest, TheBuiltInDrawerCentresTheMovieOnTheRenderTarget)
{
    dvdtest::putFile(root, "movie/a.usm", movie(spec(10, true)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    MoviePlayParams p = params(kStart | kStay | MovieLayer::kFlagBuiltInDrawer);
    p.display[2] = 640.0f;
    p.display[3] = 360.0f;
    const uint32_t id = MovieLayer::playFile("movie/a.usm", p, &heap);
    ASSERT_TRUE(runUntil([&] { return !FakeDevice::instance().draws.empty(); }));
    const auto& draw = FakeDevice::instance().draws.back();
    EXPECT_EQ(draw.kind, 4);
    EXPECT_FLOAT_EQ(draw.rect[0], 320.0f);
    EXPECT_FLOAT_EQ(draw.rect[1], 180.0f);
    EXPECT_FLOAT_EQ(draw.rect[2], 640.0f);
    EXPECT_FLOAT_EQ(draw.rect[3], 360.0f);
    EXPECT_TRUE(movietest::gDrawn.empty()) << "the callback is not used without flag 2";
    MovieLayer::release(id);
}

TEST_F(MovieTest, VolumesAreDecibelsAndMetadataUsesTheAllocator)
{
    MovieLayer::setVolumeDb(-20.0f);
    EXPECT_NEAR(MovieLayer::getVolume(), 0.1f, 1e-6);
    MovieLayer::setSecondVolumeDb(0.0f);
    EXPECT_FLOAT_EQ(MovieLayer::getSecondVolume(), 1.0f);
    MovieLayer::setVolumeDb(-96.3f);
    EXPECT_NEAR(MovieLayer::getVolume(), 1.5e-5f, 1e-6);
    MovieLayer::setVolumeDb(0.0f);

    dvdtest::putFile(root, "movie/a.usm", movie(spec(3)));
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    const uint32_t id = MovieLayer::playFile("movie/a.usm", params(kStart | kStay | MovieLayer::kFlagMetadata), &heap);
    ASSERT_TRUE(runUntil([&] { return MovieLayer::getPhase(id) == MovieLayer::kPhaseEnded; }));
    EXPECT_EQ(movietest::gOutstanding[kMovieAllocMetadata], 1);
    MovieLayer::release(id);
    ASSERT_TRUE(runUntil([] { return MovieLayer::isIdle(); }));
    EXPECT_EQ(movietest::gOutstanding[kMovieAllocMetadata], 0);
}

TEST_F(MovieTest, TheLanguageDefaultsToThePlatformsLanguage)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(startLayer());
    EXPECT_EQ(MovieLayer::getLanguage(), int32_t(Hw::platformSettings().language));
    MovieLayer::setLanguage(0);
    EXPECT_EQ(MovieLayer::getLanguage(), 0);
    MovieLayer::setLanguage(-1);
    EXPECT_EQ(MovieLayer::getLanguage(), int32_t(Hw::platformSettings().language));
}

}  // namespace
