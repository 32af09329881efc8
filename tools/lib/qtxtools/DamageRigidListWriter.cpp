#include "lib/qtxtools/DamageRigidListWriter.h"

#include "lib/xml/XmlTree.h"

namespace qtxtools {
namespace {

void addNames(cXmlTree& tree, int32_t parent, const char* listName, const std::vector<std::string>& names,
              uint32_t unnamed)
{
    if (names.empty() && unnamed == 0) return;
    const int32_t list = tree.addChild(parent, listName);
    for (const std::string& name : names) tree.setAttribute(tree.addChild(list, "Item"), "name", name);
    for (uint32_t i = 0; i < unnamed; ++i) tree.addChild(list, "Item");
}

void addText(cXmlTree& tree, int32_t parent, const char* name, const std::string& text)
{
    if (!text.empty()) tree.setNodeValue(tree.addChild(parent, name), text);
}

}  // namespace

std::vector<uint8_t> writeDamageRigidList(const DamageRigidListSpec& spec)
{
    cXmlTree tree;
    if (spec.withRoot) {
        const int32_t list = tree.addChild(tree.getRoot(), "DamageRigidList");
        for (const DamageUnitSpec& unit : spec.units) {
            const int32_t u = tree.addChild(list, unit.element.c_str());
            if (unit.id) tree.setAttribute(u, "id", std::to_string(*unit.id));
            addText(tree, u, "Comment", unit.comment);
            for (size_t n = 0; n < unit.levels.size(); ++n) {
                if (!unit.levels[n]) continue;
                const DamageLevelSpec& level = *unit.levels[n];
                const int32_t lv = tree.addChildF(u, "Lv%zu", n);
                if (level.hp) tree.setNodeValue(tree.addChild(lv, "Hp"), std::to_string(*level.hp));
                if (level.effectKeep)
                    tree.setNodeValue(tree.addChild(lv, "EffKt"), std::to_string(*level.effectKeep));
                addText(tree, lv, "EffId", level.effect);
                addText(tree, lv, "SeId", level.sound);
                addText(tree, lv, "Command", level.command);
                addNames(tree, lv, "MeshList", level.meshes, level.unnamedMeshes);
                addNames(tree, lv, "ColList", level.bodies, 0);
            }
        }
    }
    if (!spec.sets.empty()) {
        const int32_t list = tree.addChild(tree.getRoot(), "CommandList");
        for (const DamageCommandSetSpec& set : spec.sets) {
            const int32_t s = tree.addChild(list, "Set");
            tree.setAttribute(s, "id", std::to_string(set.id));
            addNames(tree, s, "ColList", set.bodies, 0);
            addNames(tree, s, "MeshList", set.meshes, 0);
            addText(tree, s, "Command", set.command);
        }
    }
    std::vector<uint8_t> out;
    if (!tree.writeBinary(out)) out.clear();
    return out;
}

}  // namespace qtxtools
