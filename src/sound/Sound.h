#pragma once
// The sound system's face to the application: start-up parameters, start,
// per-frame update and shutdown. Thin until the sound kit layer exists.
#include <cstdint>

namespace PhysicsOwner {
struct ImpactSoundRecord;
}

namespace Sound {
struct Params {
    uint32_t words[5] = {64, 256, 256, 8, 16};
    const char* heap = "SOUND";
    uint32_t reserved = 0;
    uint32_t streamBufferSize = 0x40000;
    uint8_t flags[8] = {0, 1, 1, 1, 0, 0, 0, 0};
    uint32_t flagAfterParams = 0;
};
void setDefaults(Params& params);
bool initialize(const Params& params);
bool isInitialized();
void shutdown();
uint32_t update();
void stopAll();
void stopAllForward();
void frameHookA();
void frameHookAForward();
void frameHookB();
void frameHookBForward();

// The option volumes (0.0-1.0). The movie player's first volume follows the
// smaller of the BGM and SE volumes, its second the voice volume, each as
// the decibels of table entry floor(10 x volume) (below 0: entry 0, above
// 10: entry 10).
float volumeToDecibels(float volume);
void setBgmVolume(float volume);
void setSeVolume(float volume);
void setVoiceVolume(float volume);
float getBgmVolume();
float getSeVolume();
float getVoiceVolume();
// The impact sounds of a physics contact, one record side per body. Not
// built yet: the sound front end picks and posts nothing.
void postImpactSounds(const PhysicsOwner::ImpactSoundRecord& record);
}  // namespace Sound
