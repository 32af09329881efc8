#pragma once
// The default data tree that the game runs on out of the box, generated
// from code: the loose core files "core.dat" and "core.dtt" and the start-up
// picture "startup/startup.bmp", the shader packages "shader2.dat" and
// "shader.dat" (from the sources in shaders/) with the shader lists
// "shadersetting.bxm" and "graphic.bxm", beside the packed archive "data000.cpk",
// which holds the core packages ("core/...")
// and the logo images ("logo/..."). The logos are neutral placeholder images
// of our own under the names the logo table uses.
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtools {

// The shader packages of the default tree, beside "core.dat".
inline constexpr const char* kShaderPackages[] = {"shader2.dat", "shader.dat"};

// The logo files of the default tree, in the archive's order.
inline constexpr const char* kLogoFiles[] = {
    "logo\\telmark.wtb", "logo\\quorrin_p.wtb", "logo\\orvelle.wtb", "logo\\havok.wtb", "logo\\cri.wtb",
    "logo\\nvidia.wtb", "logo\\telmark_hi.wtb", "logo\\quorrin_p_hi.wtb", "logo\\orvelle_hi.wtb",
};
inline constexpr uint32_t kLogoImageSize = 256;

// "lod.bxm": the level-of-detail distances and the loss rate in one group.
std::string makeLodBxm();
// "shadersetting.bxm": the shader list entries of the generated models'
// shader names, drawn with the model programs of shaders/.
inline constexpr const char* kShaderListFile = "shadersetting.bxm";
std::string makeShaderSettingBxm();
// "ShaderSign.dat": the signature records of the list's scenery entries
// (the leading entries of the list), written by ShaderSignWriter.
inline constexpr const char* kShaderSignFile = "ShaderSign.dat";
bool makeShaderSignDat(std::string& out, std::string* error = nullptr);
// "graphic.bxm": the "autoVertexShader" and "eventShader" name lists.
inline constexpr const char* kGraphicFile = "graphic.bxm";
std::string makeGraphicBxm();
// A placeholder logo package (one 256x256 image laid out like the game's
// 1024x1024 logos: the picture in the top 0.703125, the strip for the right
// edge of the screen below it); `n` picks the shade.
std::string makeLogoWtb(uint32_t n);
// The start-up picture the splash window shows while the game starts: a
// neutral placeholder (dark background, a lighter panel with bars), an
// uncompressed 24-bit BMP of kStartupPictureWidth x kStartupPictureHeight.
inline constexpr const char* kStartupFolder = "startup";
inline constexpr const char* kStartupPicture = "startup/startup.bmp";
inline constexpr uint32_t kStartupPictureWidth = 480;
inline constexpr uint32_t kStartupPictureHeight = 270;
inline constexpr uint32_t kStartupBackground = 0x1C2026u;  // RGB
std::string makeStartupBmp();
// A 24-bit bottom-up BMP of the RGB pixels (top row first).
std::string makeBmp(uint32_t width, uint32_t height, const std::vector<uint32_t>& rgb);
// The core package halves.
bool makeCoreDat(std::string& out, std::string* error);
bool makeCoreDtt(std::string& out, std::string* error);

// Writes the whole tree into `folder` (created when missing; files are
// replaced atomically). False with a reason on failure.
bool writeDefaultGameData(const std::string& folder, std::string* error);

}  // namespace qtxtools
