#pragma once
// The stage music as the game-work layer drives it: the music state (7:
// the stage's themes may change) and the theme cue last posted. Thin until
// the music director exists: a posted cue becomes the playing theme.
#include <cstdint>
#include <string>

namespace StageMusic {
uint32_t state();
void setState(uint32_t state);
// Posts the theme cue; it becomes the theme playing.
void post(const char* cue);
const std::string& playingTheme();
uint32_t postCount();
void reset();
}  // namespace StageMusic
