#pragma once
// Membership in the nine constant lists of player item ids. E, F and G are
// the player's weapons. The lists are empty until the player items exist.
#include <cstdint>

bool playerEquipListA(uint32_t id);
bool playerEquipListB(uint32_t id);
bool playerEquipListC(uint32_t id);
bool playerEquipListD(uint32_t id);
bool playerEquipListE(uint32_t id);
bool playerEquipListF(uint32_t id);
bool playerEquipListG(uint32_t id);
bool playerEquipListH(uint32_t id);
bool playerEquipListI(uint32_t id);
