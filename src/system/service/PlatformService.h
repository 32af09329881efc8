#pragma once
// The platform service layer: the primary pad (the pad that started the game
// plays as pad 0). The input layer maps every pad number through mapPad
// before it touches a device.
#include <cstdint>

namespace PlatformService {
// Pad `pad` takes the role of pad 0 (and pad 0 takes its place).
void setPrimaryPad(int32_t pad);
// No override: every pad is itself.
void clearPrimaryPad();
// The physical pad index for a logical one: with override o, 0 gives o, o
// gives 0 and any other pad is unchanged.
int32_t mapPad(int32_t pad);
}  // namespace PlatformService
