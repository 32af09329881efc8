#pragma once
// The default data tree that the game runs on out of the box, generated
// from code: the loose core files "core.dat" and "core.dtt" beside the
// packed archive "data000.cpk", which holds the core packages ("core/...")
// and the logo images ("logo/..."). The logos are neutral placeholder images
// of our own under the names the logo table uses.
#include <cstdint>
#include <string>

namespace qtxtools {

// The logo files of the default tree, in the archive's order.
inline constexpr const char* kLogoFiles[] = {
    "logo\\telmark.wtb", "logo\\quorrin_p.wtb", "logo\\orvelle.wtb", "logo\\havok.wtb", "logo\\cri.wtb",
    "logo\\nvidia.wtb", "logo\\telmark_hi.wtb", "logo\\quorrin_p_hi.wtb", "logo\\orvelle_hi.wtb",
};
inline constexpr uint32_t kLogoImageSize = 256;

// "lod.bxm": the level-of-detail distances and the loss rate in one group.
std::string makeLodBxm();
// A placeholder logo package (one 256x256 image laid out like the game's
// 1024x1024 logos: the picture in the top 0.703125, the strip for the right
// edge of the screen below it); `n` picks the shade.
std::string makeLogoWtb(uint32_t n);
// The core package halves.
bool makeCoreDat(std::string& out, std::string* error);
bool makeCoreDtt(std::string& out, std::string* error);

// Writes the whole tree into `folder` (created when missing; files are
// replaced atomically). False with a reason on failure.
bool writeDefaultGameData(const std::string& folder, std::string* error);

}  // namespace qtxtools
