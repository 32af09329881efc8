#include "sound/Sound.h"

#include <algorithm>
#include <cmath>

#include "system/movie/MovieLayer.h"

namespace Sound {

static bool gInitialized = false;

void setDefaults(Params& params) { params = Params{}; }
bool initialize(const Params&)
{
    gInitialized = true;
    return true;
}
bool isInitialized() { return gInitialized; }
void shutdown() { gInitialized = false; }
uint32_t update() { return gInitialized ? 1u : 0u; }
void stopAll() {}
void stopAllForward() { stopAll(); }
void frameHookA() {}
void frameHookAForward() { frameHookA(); }
void frameHookB() {}
void frameHookBForward() { frameHookB(); }

namespace {
constexpr float kDecibels[11] = {-96.3f, -20.4f, -12.05f, -8.05f, -5.6f, -3.8f, -2.45f, -1.55f, -0.8f, -0.3f, 0.0f};
float gBgm = 1.0f, gSe = 1.0f, gVoice = 1.0f;

void movieVolumeFromOptions() { MovieLayer::setVolumeDb(volumeToDecibels(std::min(gBgm, gSe))); }
}  // namespace

float volumeToDecibels(float volume)
{
    const float entry = std::floor(10.0f * volume);
    if (!(entry >= 0.0f)) return kDecibels[0];
    return kDecibels[entry > 10.0f ? 10 : int(entry)];
}

void setBgmVolume(float volume)
{
    gBgm = volume;
    movieVolumeFromOptions();
}

void setSeVolume(float volume)
{
    gSe = volume;
    movieVolumeFromOptions();
}

void setVoiceVolume(float volume)
{
    gVoice = volume;
    MovieLayer::setSecondVolumeDb(volumeToDecibels(volume));
}

float getBgmVolume() { return gBgm; }
float getSeVolume() { return gSe; }
float getVoiceVolume() { return gVoice; }

}  // namespace Sound

void Sound::postImpactSounds(const PhysicsOwner::ImpactSoundRecord& record) { (void)record; }
