#pragma once
// Writes the three binary-XML files of a cloth from small descriptions: the
// parameter file ("_0_0_clp.bxm": "CLOTH_HEADER" and "CLOTH_WK_LIST"), the
// hit file ("_0_0_clh.bxm": "CLOTH_AT_NUM" and "CLOTH_AT_WK_LIST") and the
// wind file ("_0_0_clw.bxm": "CLOTH_WIND_NUM" and "CLOTH_WIND_WK_LIST").
// Keys are written in the order given, as node values; a key left out is
// absent from the file (the reader keeps its default).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qtxtools {

inline constexpr const char* kClothParamFile = "_0_0_clp.bxm";
inline constexpr const char* kClothWindFile = "_0_0_clw.bxm";
inline constexpr const char* kClothHitFile = "_0_0_clh.bxm";

// Key and value text, in file order.
using ClothKeys = std::vector<std::pair<std::string, std::string>>;

struct ClothParamDesc {
    bool withHeader = true;
    ClothKeys header;
    bool withList = true;
    std::vector<ClothKeys> nodes;
};

// A hit or wind list. The count node holds `count` when given, else the
// number of entries; without `withCount` it is left out.
struct ClothListDesc {
    bool withCount = true;
    std::optional<uint32_t> count;
    bool withList = true;
    std::vector<ClothKeys> entries;
};

std::vector<uint8_t> writeClothParam(const ClothParamDesc& desc);
std::vector<uint8_t> writeClothHit(const ClothListDesc& desc);
std::vector<uint8_t> writeClothWind(const ClothListDesc& desc);

// Value texts as the files hold them.
std::string clothNumber(double v);
std::string clothVec3(double x, double y, double z);

}  // namespace qtxtools
