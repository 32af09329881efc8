#pragma once
// Achievements and statistics with the game platform. Thin until the
// platform service layer exists.
namespace PlatformGlue {
void update();
void shutdown();
}
