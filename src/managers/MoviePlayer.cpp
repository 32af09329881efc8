#include "managers/MoviePlayer.h"

namespace MoviePlayer {

namespace {
int32_t gState = kNone;
uint32_t gLastPlayed = 0xFFFFFFFFu;
}  // namespace

bool isOnScreen() { return gState >= 3 && gState <= 6; }
bool isPlaying() { return gState != kNone; }
bool hasEnded() { return gState == kNone || gState >= 7; }
bool isPastStart() { return gState == kNone || gState >= 1; }
uint32_t isBlocking() { return 0; }

bool play(uint32_t movie)
{
    if (movie == 0xFFFFFFFFu) return false;
    gLastPlayed = movie;
    gState = 7;
    return true;
}

void release() { gState = kNone; }
int32_t state() { return gState; }
uint32_t lastPlayed() { return gLastPlayed; }
void setState(int32_t state) { gState = state; }

}  // namespace MoviePlayer
