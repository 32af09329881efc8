#include "player/Pl0000.h"

cObj* g_PlayerObject = nullptr;

bool Pl0000::testPointInSpheres(const float*, uint32_t, float) { return false; }
uint32_t g_PartsCuttingFlag = 0;
