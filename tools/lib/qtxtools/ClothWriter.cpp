#include "lib/qtxtools/ClothWriter.h"

#include <cstdio>

#include "lib/xml/XmlTree.h"

namespace qtxtools {

namespace {

void addKeys(cXmlTree& tree, int32_t node, const ClothKeys& keys)
{
    for (const auto& [key, value] : keys) tree.setNodeValue(tree.addChild(node, key.c_str()), value.c_str());
}

std::vector<uint8_t> finish(const cXmlTree& tree)
{
    std::vector<uint8_t> bytes;
    if (!tree.writeBinary(bytes)) bytes.clear();
    return bytes;
}

std::vector<uint8_t> writeList(const ClothListDesc& desc, const char* countKey, const char* listKey,
                               const char* entryName)
{
    cXmlTree tree;
    tree.setNodeName(0, "Cloth");
    if (desc.withCount) {
        const uint32_t count = desc.count ? *desc.count : uint32_t(desc.entries.size());
        tree.setNodeValue(tree.addChild(0, countKey), std::to_string(count).c_str());
    }
    if (desc.withList) {
        const int32_t list = tree.addChild(0, listKey);
        for (const ClothKeys& entry : desc.entries) addKeys(tree, tree.addChild(list, entryName), entry);
    }
    return finish(tree);
}

}  // namespace

std::vector<uint8_t> writeClothParam(const ClothParamDesc& desc)
{
    cXmlTree tree;
    tree.setNodeName(0, "Cloth");
    if (desc.withHeader) addKeys(tree, tree.addChild(0, "CLOTH_HEADER"), desc.header);
    if (desc.withList) {
        const int32_t list = tree.addChild(0, "CLOTH_WK_LIST");
        for (const ClothKeys& node : desc.nodes) addKeys(tree, tree.addChild(list, "CLOTH_WK"), node);
    }
    return finish(tree);
}

std::vector<uint8_t> writeClothHit(const ClothListDesc& desc)
{
    return writeList(desc, "CLOTH_AT_NUM", "CLOTH_AT_WK_LIST", "CLOTH_AT_WK");
}

std::vector<uint8_t> writeClothWind(const ClothListDesc& desc)
{
    return writeList(desc, "CLOTH_WIND_NUM", "CLOTH_WIND_WK_LIST", "CLOTH_WIND_WK");
}

std::string clothNumber(double v)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string clothVec3(double x, double y, double z)
{
    return clothNumber(x) + " " + clothNumber(y) + " " + clothNumber(z);
}

}  // namespace qtxtools
