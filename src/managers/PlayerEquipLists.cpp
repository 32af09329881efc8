#include "managers/PlayerEquipLists.h"

#include <algorithm>
#include <array>

namespace {
// The player item ids of each list.
constexpr std::array<uint32_t, 0> kListA{}, kListB{}, kListC{}, kListD{}, kListE{}, kListF{}, kListG{}, kListH{},
    kListI{};

template <size_t N>
bool contains(const std::array<uint32_t, N>& list, uint32_t id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}
}  // namespace

bool playerEquipListA(uint32_t id) { return contains(kListA, id); }
bool playerEquipListB(uint32_t id) { return contains(kListB, id); }
bool playerEquipListC(uint32_t id) { return contains(kListC, id); }
bool playerEquipListD(uint32_t id) { return contains(kListD, id); }
bool playerEquipListE(uint32_t id) { return contains(kListE, id); }
bool playerEquipListF(uint32_t id) { return contains(kListF, id); }
bool playerEquipListG(uint32_t id) { return contains(kListG, id); }
bool playerEquipListH(uint32_t id) { return contains(kListH, id); }
bool playerEquipListI(uint32_t id) { return contains(kListI, id); }
