// Sound output: a silent output when there is no device, a real OpenAL
// stream on OpenAL Soft's "null" backend when that can be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"

namespace {

// OpenAL Soft picks its backends once per process, at its first use. These
// tests run one per process under ctest; run together, the one whose
// backend was not chosen skips.
TEST(Audio, WithoutADeviceStreamsAreSilentAndTakeEverything)
{
    setenv("ALSOFT_DRIVERS", "none-such-backend", 1);
    const bool device = platform::audioStart();
    if (device) {
        platform::audioStop();
        GTEST_SKIP() << "an audio device is open in this process";
    }
    EXPECT_FALSE(platform::audioHasDevice());
    platform::AudioStream s;
    EXPECT_FALSE(s.open(48000, 3));
    ASSERT_TRUE(s.open(48000, 2));
    EXPECT_TRUE(s.isSilent());
    std::vector<int16_t> samples(2 * 1024, 100);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(s.queue(samples.data(), 1024));
    EXPECT_EQ(s.queuedSeconds(), 0.0);
    s.play();
    s.setGain(0.5f);
    EXPECT_EQ(s.gain(), 0.5f);
    s.pause();
    s.stop();
    s.close();
    EXPECT_FALSE(s.queue(samples.data(), 1024));
    platform::audioStop();
}

TEST(Audio, OnTheNullBackendStreamsQueuePlayAndStop)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (!platform::audioStart()) {
        platform::audioStop();
        GTEST_SKIP() << "OpenAL Soft's null backend is not available";
    }
    {
        platform::AudioStream s;
        ASSERT_TRUE(s.open(48000, 2));
        EXPECT_FALSE(s.isSilent());
        std::vector<int16_t> samples(2 * 4800, 0);  // 0.1 s a buffer
        uint32_t queued = 0;
        while (s.queue(samples.data(), 4800)) ++queued;
        EXPECT_EQ(queued, platform::AudioStream::kMaxBuffers);
        EXPECT_NEAR(s.queuedSeconds(), 3.2, 0.01);
        s.play();
        const uint64_t until = platform::clockTicks() + 2 * platform::kClockFrequency;
        while (s.queuedSeconds() > 3.05 && platform::clockTicks() < until) platform::sleepMs(5);
        EXPECT_LT(s.queuedSeconds(), 3.15);
        EXPECT_TRUE(s.queue(samples.data(), 4800)) << "a played buffer is used again";
        s.stop();
        EXPECT_EQ(s.queuedSeconds(), 0.0);
        EXPECT_TRUE(s.queue(samples.data(), 4800));
    }
    platform::audioStop();
    EXPECT_FALSE(platform::audioHasDevice());
}

}  // namespace
