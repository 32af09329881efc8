#include "sound/StageMusic.h"

namespace {
uint32_t gState = 0;
std::string gTheme;
uint32_t gPosts = 0;
}  // namespace

namespace StageMusic {
uint32_t state() { return gState; }
void setState(uint32_t state) { gState = state; }
void post(const char* cue)
{
    gTheme = cue != nullptr ? cue : "";
    ++gPosts;
}
const std::string& playingTheme() { return gTheme; }
uint32_t postCount() { return gPosts; }
void reset()
{
    gState = 0;
    gTheme.clear();
    gPosts = 0;
}
}  // namespace StageMusic
