// Movies written with FFmpeg's encoders in the test and read back through a
// byte source, as the movie player reads them out of the file layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/movie_decoder.h"
#include "platform/movie_encoder.h"

namespace {

struct Memory {
    std::vector<uint8_t> bytes;
    int64_t failAfter = -1;  // reads at or past this offset fail
};

int64_t readMemory(void* context, uint64_t offset, void* buffer, uint64_t length)
{
    auto* m = static_cast<Memory*>(context);
    if (m->failAfter >= 0 && offset + length > uint64_t(m->failAfter)) return -1;
    if (offset >= m->bytes.size()) return 0;
    const uint64_t n = std::min<uint64_t>(length, m->bytes.size() - offset);
    std::memcpy(buffer, m->bytes.data() + offset, n);
    return int64_t(n);
}

platform::MovieByteSource sourceOf(Memory& m) { return {&m, m.bytes.size(), &readMemory}; }

std::vector<uint8_t> encode(const platform::MovieEncodeSpec& spec)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(platform::encodeMovie(spec, out, &error)) << error;
    return out;
}

bool near(int a, int b, int tolerance = 3) { return std::abs(a - b) <= tolerance; }

struct Case {
    const char* name;
    bool alpha;
    uint32_t tracks;
    const char* codec;
    const char* container;
};

class MovieRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(MovieRoundTrip, EveryFrameAndAllTheSoundComeBackInOrder)
{
    const Case& c = GetParam();
    platform::MovieEncodeSpec spec;
    spec.frames = 10;
    spec.alpha = c.alpha;
    spec.soundTracks = c.tracks;
    spec.videoCodec = c.codec;
    spec.container = c.container;
    Memory m{encode(spec)};
    ASSERT_FALSE(m.bytes.empty());

    platform::MovieDecoder d;
    ASSERT_TRUE(d.open(sourceOf(m))) << d.error();
    const platform::MovieStreamInfo& info = d.info();
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 48u);
    EXPECT_EQ(info.chromaWidth, 32u);
    EXPECT_EQ(info.chromaHeight, 24u);
    EXPECT_EQ(info.frameCount, 10u);
    EXPECT_DOUBLE_EQ(info.frameRate, 30.0);
    EXPECT_EQ(info.alpha, c.alpha);
    EXPECT_EQ(info.soundTracks, c.tracks);
    if (c.tracks) {
        EXPECT_EQ(info.sampleRate, 48000u);
    }

    uint32_t expected = 0;
    uint64_t sound[2] = {};
    for (;;) {
        const auto r = d.decodeNext();
        if (r == platform::MovieDecoder::Result::End) break;
        ASSERT_NE(r, platform::MovieDecoder::Result::Error) << d.error();
        if (r == platform::MovieDecoder::Result::Sound) {
            const auto& s = d.sound();
            ASSERT_LT(s.track, c.tracks);
            sound[s.track] += s.frames;
            continue;
        }
        const auto& v = d.video();
        EXPECT_EQ(v.number, expected);
        EXPECT_TRUE(near(v.planes[0][0], platform::lumaOfFrame(expected))) << "frame " << expected;
        EXPECT_TRUE(near(v.planes[0][47 * v.pitches[0] + 63], platform::lumaOfFrame(expected)));
        EXPECT_TRUE(near(v.planes[1][23 * v.pitches[1] + 31], 128));
        if (c.alpha) {
            ASSERT_NE(v.planes[3], nullptr);
            EXPECT_EQ(v.planes[3][47 * v.pitches[3] + 63], platform::alphaOfFrame(expected));
        } else {
            EXPECT_EQ(v.planes[3], nullptr);
        }
        ++expected;
    }
    EXPECT_EQ(expected, 10u);
    for (uint32_t t = 0; t < c.tracks; ++t) {
        EXPECT_EQ(sound[t], 16000u) << "track " << t;  // 10 / 30 s
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovieRoundTrip,
                         ::testing::Values(Case{"Plain", false, 0, "mpeg4", "matroska"},
                                           Case{"Alpha", true, 0, "ffv1", "matroska"},
                                           Case{"Sound", false, 1, "mpeg4", "matroska"},
                                           Case{"AlphaTwoTracks", true, 2, "ffv1", "matroska"},
                                           Case{"Avi", false, 1, "mpeg4", "avi"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MovieDecoder, SeekingStartsAtTheTargetFrameAndItsSound)
{
    platform::MovieEncodeSpec spec;
    spec.frames = 12;
    spec.soundTracks = 1;
    Memory m{encode(spec)};
    platform::MovieDecoder d;
    ASSERT_TRUE(d.open(sourceOf(m)));
    for (uint32_t target : {7u, 2u, 11u, 0u}) {
        ASSERT_TRUE(d.seekToFrame(target)) << d.error();
        bool sawVideo = false;
        for (int i = 0; i < 40 && !sawVideo; ++i) {
            const auto r = d.decodeNext();
            ASSERT_TRUE(r == platform::MovieDecoder::Result::Video || r == platform::MovieDecoder::Result::Sound);
            if (r == platform::MovieDecoder::Result::Sound) {
                EXPECT_GE(d.sound().time + 1e-6, target / 30.0);
                continue;
            }
            sawVideo = true;
            EXPECT_EQ(d.video().number, target);
            EXPECT_TRUE(near(d.video().planes[0][0], platform::lumaOfFrame(target)));
        }
        EXPECT_TRUE(sawVideo) << target;
    }
}

TEST(MovieDecoder, DataThatIsNoMovieIsRefused)
{
    const std::vector<std::vector<uint8_t>> inputs = {
        {},
        std::vector<uint8_t>(4096, 0),
        std::vector<uint8_t>{'C', 'R', 'I', 'D', 0, 0, 0, 0x18},
    };
    for (const auto& bytes : inputs) {
        Memory m{bytes};
        platform::MovieDecoder d;
        EXPECT_FALSE(d.open(sourceOf(m)));
        EXPECT_FALSE(d.error().empty());
        EXPECT_FALSE(d.isOpen());
        EXPECT_EQ(d.decodeNext(), platform::MovieDecoder::Result::Error);
    }
}

TEST(MovieDecoder, FramesBeyondTheSizeLimitAreRefused)
{
    platform::MovieEncodeSpec spec;
    spec.width = platform::MovieDecoder::kMaxDimension + 8;
    spec.height = 8;
    spec.frames = 1;
    spec.videoCodec = "ffv1";
    Memory m{encode(spec)};
    platform::MovieDecoder d;
    EXPECT_FALSE(d.open(sourceOf(m)));
    EXPECT_NE(d.error().find("size"), std::string::npos) << d.error();
}

// Damaged movies end or fail; they never crash or hang.
TEST(MovieDecoder, DamagedMoviesEndOrFailCleanly)
{
    platform::MovieEncodeSpec spec;
    spec.frames = 12;
    spec.soundTracks = 1;
    const std::vector<uint8_t> good = encode(spec);
    std::mt19937 random(12);
    std::vector<Memory> damaged;
    damaged.push_back({std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
    damaged.push_back({std::vector<uint8_t>(good.begin(), good.begin() + 200)});
    for (int i = 0; i < 12; ++i) {
        Memory m{good};
        const size_t from = random() % m.bytes.size();
        const size_t count = 1 + random() % 64;
        for (size_t k = from; k < std::min(m.bytes.size(), from + count); ++k) m.bytes[k] = uint8_t(random());
        damaged.push_back(std::move(m));
    }
    Memory failing{good};
    failing.failAfter = int64_t(good.size() / 3);
    damaged.push_back(std::move(failing));

    for (Memory& m : damaged) {
        platform::MovieDecoder d;
        if (!d.open(sourceOf(m))) continue;
        int steps = 0;
        platform::MovieDecoder::Result r;
        do {
            r = d.decodeNext();
            if (r == platform::MovieDecoder::Result::Video) {
                EXPECT_NE(d.video().planes[0], nullptr);
            }
        } while (r != platform::MovieDecoder::Result::End && r != platform::MovieDecoder::Result::Error &&
                 ++steps < 10000);
        EXPECT_LT(steps, 10000);
    }
}

}  // namespace
