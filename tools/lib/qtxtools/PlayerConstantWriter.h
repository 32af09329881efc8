#pragma once
// The player's tuning files: "_constant.bxm" (element "constant" with the
// player's own values, then the element "freerun" with the free-run values)
// and "_freeRunFlag.bxm" ("root" / "freeRunFlag" with two boolean values).
// Values are written by name in the order given; floats keep every bit.
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtools::PlayerConstantWriter {

struct NamedValue {
    std::string name;
    float value = 0.0f;
};

inline constexpr const char* kConstantSuffix = "_constant.bxm";
inline constexpr const char* kFreeRunFlagSuffix = "_freeRunFlag.bxm";

std::vector<uint8_t> writeConstantBxm(const std::vector<NamedValue>& player, const std::vector<NamedValue>& freerun);
std::vector<uint8_t> writeFreeRunFlagBxm(bool dashGearSingle, bool wallRunFromJumpOnly);

}  // namespace qtxtools::PlayerConstantWriter
