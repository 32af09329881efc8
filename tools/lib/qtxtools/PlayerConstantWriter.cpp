#include "lib/qtxtools/PlayerConstantWriter.h"

#include <cstdio>

#include "lib/xml/XmlTree.h"

namespace qtxtools::PlayerConstantWriter {

namespace {

void addValues(cXmlTree& tree, int32_t parent, const std::vector<NamedValue>& values)
{
    char text[32];
    for (const NamedValue& v : values) {
        std::snprintf(text, sizeof text, "%.9g", double(v.value));
        tree.setNodeValue(tree.addChild(parent, v.name.c_str()), text);
    }
}

}  // namespace

std::vector<uint8_t> writeConstantBxm(const std::vector<NamedValue>& player, const std::vector<NamedValue>& freerun)
{
    cXmlTree tree;
    const int32_t constant = tree.addChild(0, "constant");
    addValues(tree, constant, player);
    addValues(tree, tree.addChild(constant, "freerun"), freerun);
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    return bytes;
}

std::vector<uint8_t> writeFreeRunFlagBxm(bool dashGearSingle, bool wallRunFromJumpOnly)
{
    cXmlTree tree;
    const int32_t flags = tree.addChild(tree.addChild(0, "root"), "freeRunFlag");
    tree.setNodeValue(tree.addChild(flags, "dashGearSingle"), dashGearSingle ? "1" : "0");
    tree.setNodeValue(tree.addChild(flags, "wallRunFromJumpOnly"), wallRunFromJumpOnly ? "1" : "0");
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    return bytes;
}

}  // namespace qtxtools::PlayerConstantWriter
