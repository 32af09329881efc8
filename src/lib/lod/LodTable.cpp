#include "lib/lod/LodTable.h"

#include "lib/xml/XmlBinary.h"

bool LodTable::load(const void* data, uint32_t size)
{
    if (data == nullptr) return false;
    cXmlBinary xml;
    if (!xml.attach(data, size, nullptr)) return false;
    struct Key {
        const char* name;
        float LodTable::*field;
    };
    static constexpr Key kKeys[] = {
        {"BG_LOD0", &LodTable::BG_LOD0},   {"BG_LOD1", &LodTable::BG_LOD1},   {"BG_LOD2", &LodTable::BG_LOD2},
        {"BG_LOD3", &LodTable::BG_LOD3},   {"OBJ_LOD0", &LodTable::OBJ_LOD0}, {"OBJ_LOD1", &LodTable::OBJ_LOD1},
        {"OBJ_LOD2", &LodTable::OBJ_LOD2}, {"OBJ_LOD3", &LodTable::OBJ_LOD3}, {"LOSTRATE", &LodTable::LOSTRATE},
    };
    LOSTRATE = kDefaultLostRate;
    const int32_t root = xml.getRoot();
    const int32_t groups = xml.getChildCount(root);
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t group = xml.getChild(root, g);
        const int32_t settings = xml.getChildCount(group);
        for (int32_t s = 0; s < settings; ++s) {
            const int32_t node = xml.getChild(group, s);
            for (const Key& key : kKeys) {
                if (xml.isNodeName(node, key.name)) {
                    xml.getNodeValueF32(node, &(this->*key.field));
                    break;
                }
            }
        }
    }
    xml.detach();
    return true;
}
