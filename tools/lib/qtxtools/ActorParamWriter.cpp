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

ActorParamKeys stageObjectParamKeys(const StageObjectParams& p)
{
    ActorParamKeys keys;
    auto flag = [&](bool on, const char* key) {
        if (on) keys.push_back({key, ""});
    };
    auto number = [&](const auto& value, const char* key) {
        if (value) keys.push_back({key, std::to_string(*value)});
    };
    flag(p.carry, "Carry");
    flag(p.cutZanMode, "CutZanMode");
    flag(p.needlessApplyRigidBody, "NeedlessApplyRigidBody");
    flag(p.installationKeyframed, "InstallationKeyframed");
    flag(p.rideCheckActivate, "RideCheckActivate");
    number(p.autoSePlay, "AutoSePlay");
    flag(p.zanTargetDisp, "ZanTargetDisp");
    number(p.zanTargetRad, "ZanTargetRad");
    number(p.zanTargetEnableRange, "ZanTargetEnableRange");
    number(p.zanTargetHomingRange, "ZanTargetHomingRange");
    flag(p.enemyNoBreak, "EnemyNoBreak");
    return keys;
}

}  // namespace qtxtools
