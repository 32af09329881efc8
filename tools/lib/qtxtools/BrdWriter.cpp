#include "lib/qtxtools/BrdWriter.h"

#include <cstdio>
#include <cstring>

#include "lib/qtxtools/ByteOut.h"
#include "lib/xml/XmlTree.h"

namespace qtxtools {

namespace {
void header(ByteOut& out, float version, size_t count)
{
    out.u32(0);
    f32(out, version);
    out.u32(static_cast<uint32_t>(count));
    out.u32(0);
}
}  // namespace

std::vector<uint8_t> BrdWriter::writeMaterials(const std::vector<BrdMaterial>& materials, float version)
{
    ByteOut out;
    header(out, version, materials.size());
    for (const BrdMaterial& m : materials) {
        out.u32(m.id);
        for (float v : {m.massFactor, m.friction, m.restitution, m.linearDamping, m.angularDamping,
                        m.maxLinearVelocity, m.maxAngularVelocity})
            f32(out, v);
        out.bytes(m.colour, 3);
        out.zeros(13);
    }
    return out.take();
}

std::vector<uint8_t> BrdWriter::writePresets(const std::vector<BrdPreset>& presets, float version)
{
    ByteOut out;
    header(out, version, presets.size());
    for (const BrdPreset& p : presets) {
        out.u32(p.id);
        out.u32(p.value);
        out.bytes(p.colour, 3);
        out.zeros(5);
    }
    return out.take();
}

std::vector<BrdMaterial> BrdWriter::defaultMaterials()
{
    //        id  mass  fric  rest  lin   ang   maxLin  maxAng  colour
    auto m = [](uint32_t id, float mass, float friction, float restitution, float lin, float ang, uint8_t r, uint8_t g,
                uint8_t b) {
        BrdMaterial e;
        e.id = id, e.massFactor = mass, e.friction = friction, e.restitution = restitution;
        e.linearDamping = lin, e.angularDamping = ang;
        e.colour[0] = r, e.colour[1] = g, e.colour[2] = b;
        return e;
    };
    return {
        m(0, 1.0f, 0.5f, 0.2f, 0.0f, 0.05f, 0x80, 0x80, 0x80),   // default
        m(1, 0.6f, 0.6f, 0.3f, 0.05f, 0.1f, 0xA0, 0x70, 0x40),   // wood
        m(2, 7.8f, 0.4f, 0.1f, 0.0f, 0.05f, 0xB0, 0xB0, 0xC0),   // metal
        m(3, 2.4f, 0.8f, 0.05f, 0.0f, 0.05f, 0x90, 0x90, 0x88),  // concrete
        m(4, 2.5f, 0.3f, 0.2f, 0.0f, 0.05f, 0xA0, 0xE0, 0xF0),   // glass
        m(5, 1.0f, 0.9f, 0.0f, 0.2f, 0.3f, 0xD0, 0x60, 0x60),    // flesh
    };
}

std::vector<BrdPreset> BrdWriter::defaultPresets()
{
    return {{0, 0, {0x80, 0x80, 0x80}}, {1, 1, {0xC0, 0x40, 0x40}}, {2, 2, {0x40, 0xC0, 0x40}}};
}

std::vector<uint8_t> writeEffectCollisionBxm(const EffectCollisionTable& table)
{
    static constexpr const char* kSizes[6] = {"mostsmall", "small", "middle", "large", "mostlarge", "zero"};
    cXmlTree tree;
    const int32_t top = tree.addChild(tree.addChild(0, "root"), "effectCollision");
    char text[32];
    auto value = [&](int32_t parent, const char* name, const char* fmt, auto v) {
        std::snprintf(text, sizeof text, fmt, v);
        tree.setNodeValue(tree.addChild(parent, name), text);
    };
    for (int i = 0; i < 6; ++i) value(top, kSizes[i], "%g", double(table.thresholds[i]));
    value(top, "countOf", "%d", static_cast<int>(table.units.size()));
    for (const EffectCollisionUnit& u : table.units) {
        const int32_t node = tree.addChild(top, "unit");
        value(node, "material", "%d", u.material);
        for (int i = 0; i < 6; ++i) value(node, kSizes[i], "%u", u.effects[i]);
        value(node, "countOfOthers", "%d", static_cast<int>(u.others.size()));
        for (const auto& [objid, effect] : u.others) {
            const int32_t other = tree.addChild(node, "others");
            value(other, "objid", "%u", objid);
            value(other, "effect", "%u", effect);
        }
    }
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    return bytes;
}

EffectCollisionTable defaultEffectCollisionTable()
{
    // Effect words: effect group 0x2000 (shared effects) in the high half,
    // the effect number in the low half; bigger bodies a bigger puff.
    EffectCollisionTable t;
    auto unit = [](int32_t material, uint32_t base) {
        EffectCollisionUnit u;
        u.material = material;
        for (uint32_t i = 0; i < 6; ++i) u.effects[i] = 0x20000000u | (base + i);
        return u;
    };
    t.units = {unit(-1, 0x10), unit(1, 0x20), unit(2, 0x30), unit(3, 0x40), unit(4, 0x50), unit(5, 0x60)};
    return t;
}

}  // namespace qtxtools
