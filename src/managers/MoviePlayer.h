#pragma once
// The game's movie player as the scene task asks it. Thin until movies play:
// a started movie counts as ended at once (state 7) and stays the current
// movie until it is released.
#include <cstdint>

namespace MoviePlayer {
// Movie states: -1 none, 1-2 starting, 3-6 on screen, 7 and above ended.
inline constexpr int32_t kNone = -1;
// A movie is on screen (movie states 3-6).
bool isOnScreen();
// A movie is running (state not -1).
bool isPlaying();
// State -1 or at least 7.
bool hasEnded();
// State -1 or at least 1.
bool isPastStart();
// Always 0.
uint32_t isBlocking();
// Starts the movie; false for a number that is not in the movie table.
bool play(uint32_t movie);
// Releases the current movie (state -1).
void release();

int32_t state();
// The last movie started (-1: none since the program started).
uint32_t lastPlayed();
// Test hook: the movie state.
void setState(int32_t state);
}  // namespace MoviePlayer
