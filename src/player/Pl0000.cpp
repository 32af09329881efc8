#include "player/Pl0000.h"

cObj* g_PlayerObject = nullptr;

bool Pl0000::testPointInSpheres(const float*, uint32_t, float) { return false; }
uint32_t g_PartsCuttingFlag = 0;

namespace {
uint32_t gLockonKeep = 0;
}

uint32_t Pl0000::getLockonKeep(const Behavior*) { return gLockonKeep; }
void Pl0000::setLockonKeep(uint32_t word) { gLockonKeep = word; }
