#include "managers/GameFlagWords.h"

std::atomic<uint32_t> g_GameFlagWords[kGameFlagWordCount] = {};
