#pragma once
// The game's movie player. Thin until movies play.
namespace MoviePlayer {
// A movie is on screen (movie states 3-6).
bool isOnScreen();
}
