// The option volumes set the movie player's volumes through the decibel table.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/Sound.h"
#include "system/movie/MovieLayer.h"

namespace {

float factor(float db) { return float(std::pow(10.0, db / 20.0)); }

TEST(SoundVolumes, TheDecibelTableByTenthsWithBothEndsClamped)
{
    const float table[11] = {-96.3f, -20.4f, -12.05f, -8.05f, -5.6f, -3.8f, -2.45f, -1.55f, -0.8f, -0.3f, 0.0f};
    for (int i = 0; i <= 10; ++i) {
        EXPECT_FLOAT_EQ(Sound::volumeToDecibels(i / 10.0f), table[i]) << i;
        EXPECT_FLOAT_EQ(Sound::volumeToDecibels(i / 10.0f + 0.05f), table[std::min(i, 10)]) << i;
    }
    EXPECT_FLOAT_EQ(Sound::volumeToDecibels(-0.5f), -96.3f);
    EXPECT_FLOAT_EQ(Sound::volumeToDecibels(3.0f), 0.0f);
    EXPECT_FLOAT_EQ(Sound::volumeToDecibels(NAN), -96.3f);
}

TEST(SoundVolumes, MovieVolumesFollowTheSmallerOfBgmAndSeAndTheVoice)
{
    Sound::setBgmVolume(0.55f);
    Sound::setSeVolume(1.0f);
    EXPECT_FLOAT_EQ(MovieLayer::getVolume(), factor(-3.8f));
    Sound::setSeVolume(0.2f);
    EXPECT_FLOAT_EQ(MovieLayer::getVolume(), factor(-12.05f));
    Sound::setBgmVolume(1.0f);
    EXPECT_FLOAT_EQ(MovieLayer::getVolume(), factor(-12.05f));
    Sound::setSeVolume(1.0f);
    EXPECT_FLOAT_EQ(MovieLayer::getVolume(), 1.0f);
    Sound::setVoiceVolume(0.0f);
    EXPECT_FLOAT_EQ(MovieLayer::getSecondVolume(), factor(-96.3f));
    Sound::setVoiceVolume(1.0f);
    EXPECT_FLOAT_EQ(MovieLayer::getSecondVolume(), 1.0f);
    EXPECT_FLOAT_EQ(Sound::getVoiceVolume(), 1.0f);
}

}  // namespace
