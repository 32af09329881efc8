#include "lib/qtxtools/ActorParamWriter.h"

#include "lib/xml/XmlTree.h"

namespace qtxtools {

std::vector<uint8_t> writeActorParam(const ActorParamKeys& keys)
{
    cXmlTree tree;
    tree.setNodeName(0, "param");
    for (const auto& [key, value] : keys) tree.setNodeValue(tree.addChild(0, key.c_str()), value.c_str());
    std::vector<uint8_t> bytes;
    if (!tree.writeBinary(bytes)) bytes.clear();
    return bytes;
}

std::vector<std::string> versusKeyNames()
{
    std::vector<std::string> names;
    for (int i = 1; i <= 5; ++i) names.push_back("Pl0" + std::to_string(i));
    for (int i = 1; i <= 10; ++i) names.push_back(i < 10 ? "Em0" + std::to_string(i) : "Em10");
    return names;
}

}  // namespace qtxtools
