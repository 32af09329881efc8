#include "lib/qtxtools/WmbWriter.h"

#include <cstring>

#include "lib/xml/XmlTree.h"
#include "lib/qtxtools/ByteOut.h"

namespace qtxtools {

namespace {

uint32_t place(ByteOut& out, const void* data, size_t size, size_t alignment = 4)
{
    if (size == 0) return 0;
    out.align(alignment);
    const auto at = uint32_t(out.size());
    out.bytes(data, size);
    return at;
}

uint32_t placeText(ByteOut& out, const std::string& text) { return place(out, text.c_str(), text.size() + 1, 1); }

void patch16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

constexpr uint32_t kSliceSizes[8] = {8, 60, 8, 60, 20, 16, 48, 88};

}  // namespace

void wmbStrides(uint32_t format, uint32_t* stride0, uint32_t* stride1)
{
    const bool skinned = (format & 0x30) != 0;
    struct E {
        uint32_t bit, stream, end;
    };
    const E elements[7] = {{0x1, 0, 12},
                           {0x2, 0, 20},
                           {0x4, 0, 24},
                           {0x30, 0, 32},
                           {0x100, 0, 16},
                           {0x200, skinned ? 1u : 0u, skinned ? 8u : 32u},
                           {0x10000, skinned ? 1u : 0u, skinned ? 4u : 28u}};
    uint32_t s[2] = {0, 0};
    for (const E& e : elements)
        if ((format & e.bit) && e.end > s[e.stream]) s[e.stream] = e.end;
    *stride0 = s[0];
    *stride1 = s[1];
}

std::vector<uint8_t> writeWmb(const WmbModel& m)
{
    ByteOut out;
    out.zeros(112);
    std::vector<uint32_t> header(28, 0);  // words 0-27 of the header, patched at the end

    // Vertex and index data, then the group records.
    std::vector<std::array<uint32_t, 3>> groupData;
    for (const WmbVertexGroup& g : m.groups) {
        const uint32_t s0 = place(out, g.stream0.data(), g.stream0.size(), 16);
        const uint32_t s1 = place(out, g.stream1.data(), g.stream1.size(), 16);
        const uint32_t io = place(out, g.indices.data(), g.indices.size() * 2, 4);
        groupData.push_back({s0, s1, io});
    }
    out.align(4);
    const uint32_t groupOffset = m.groups.empty() ? 0 : uint32_t(out.size());
    for (size_t i = 0; i < m.groups.size(); ++i) {
        out.u32(groupData[i][0]);
        out.u32(groupData[i][1]);
        out.u32(0);
        out.u32(0);
        out.u32(m.groups[i].vertexCount);
        out.u32(groupData[i][2]);
        out.u32(uint32_t(m.groups[i].indices.size()));
    }
    const uint32_t batchOffset = m.batches.empty() ? 0 : uint32_t(out.size());
    for (const WmbBatch& b : m.batches) {
        out.u32(b.group);
        out.u32(b.baseVertex);
        out.u32(b.firstIndex);
        out.u32(b.vertexCount);
        out.u32(b.indexCount);
    }

    // Draw lists and their directory.
    std::array<uint32_t, 4> lodOffsets{};
    for (int k = 0; k < 4; ++k) {
        if (m.lods[k].empty()) continue;
        lodOffsets[k] = uint32_t(out.size());
        for (const WmbLodEntry& e : m.lods[k]) {
            out.u32(e.batch);
            out.u32(e.mesh);
            out.u16(e.material);
            out.u16(e.boneMap);
            out.u8(e.animatedParameter);
            out.u8(e.enabled);
            out.u16(0);
        }
    }
    const uint32_t lodOffset = uint32_t(out.size());
    for (int k = 0; k < 4; ++k) {
        out.u32(lodOffsets[k]);
        out.u32(uint32_t(m.lods[k].size()));
    }

    // Bones and the part-index table.
    const uint32_t boneOffset = m.bones.empty() ? 0 : uint32_t(out.size());
    for (const WmbBone& b : m.bones) {
        out.u16(b.partNumber);
        out.u16(uint16_t(b.slot));
        out.u16(uint16_t(b.parent));
        out.u16(0);
        for (float v : b.local) f32(out, v);
        for (float v : b.model) f32(out, v);
    }
    uint32_t partOffset = 0;
    if (!m.partIndices.empty()) {
        std::vector<uint16_t> table(16, 0xFFFF);
        std::map<uint32_t, uint32_t> seconds, thirds;
        for (auto [part, index] : m.partIndices) {
            const uint32_t a = part >> 8 & 15, b = part >> 4 & 15, c = part & 15;
            if (table[a] == 0xFFFF) {
                table[a] = uint16_t(table.size());
                table.resize(table.size() + 16, 0xFFFF);
            }
            const uint32_t at2 = table[a] + b;
            if (table[at2] == 0xFFFF) {
                table[at2] = uint16_t(table.size());
                table.resize(table.size() + 16, 0x0FFF);
            }
            table[table[at2] + c] = index;
        }
        out.align(4);
        partOffset = place(out, table.data(), table.size() * 2);
    }

    // Bone maps.
    std::vector<uint32_t> mapLists;
    for (const auto& map : m.boneMaps) mapLists.push_back(place(out, map.data(), map.size(), 1));
    out.align(4);
    const uint32_t boneMapOffset = m.boneMaps.empty() ? 0 : uint32_t(out.size());
    for (size_t i = 0; i < m.boneMaps.size(); ++i) {
        out.u32(mapLists[i]);
        out.u8(uint8_t(m.boneMaps[i].size()));
        out.zeros(3);
    }

    // Textures and materials.
    const uint32_t textureOffset = m.textureIds.empty() ? 0 : uint32_t(out.size());
    for (uint32_t id : m.textureIds) {
        out.u32(0);
        out.u32(id);
    }
    struct MaterialData {
        uint32_t name, list, params, params2;
    };
    std::vector<MaterialData> materialData;
    for (const WmbMaterial& mat : m.materials) {
        MaterialData d{};
        d.name = placeText(out, mat.shader);
        out.align(4);
        if (!mat.textures.empty()) {
            d.list = uint32_t(out.size());
            for (const WmbTextureRef& t : mat.textures) {
                out.u32(t.samplerKind);
                out.u32(t.texture);
            }
        }
        d.params = place(out, mat.parameters.data(), mat.parameters.size());
        d.params2 = place(out, mat.parameters2.data(), mat.parameters2.size());
        materialData.push_back(d);
    }
    out.align(4);
    const uint32_t materialOffset = m.materials.empty() ? 0 : uint32_t(out.size());
    for (size_t i = 0; i < m.materials.size(); ++i) {
        out.u32(materialData[i].name);
        out.u32(materialData[i].list);
        out.u32(materialData[i].params);
        out.u32(materialData[i].params2);
        out.u16(m.materials[i].flags);
        out.u16(uint16_t(m.materials[i].textures.size()));
        out.u16(uint16_t(m.materials[i].value1));
        out.u16(uint16_t(m.materials[i].value2));
    }

    // Meshes.
    std::vector<std::array<uint32_t, 2>> meshData;
    for (const WmbMesh& mesh : m.meshes) {
        const uint32_t name = placeText(out, mesh.name);
        out.align(4);
        meshData.push_back({name, place(out, mesh.materials.data(), mesh.materials.size() * 2)});
    }
    out.align(4);
    const uint32_t meshOffset = m.meshes.empty() ? 0 : uint32_t(out.size());
    for (size_t i = 0; i < m.meshes.size(); ++i) {
        const WmbMesh& mesh = m.meshes[i];
        out.u32(meshData[i][0]);
        for (float v : mesh.centre) f32(out, v);
        for (float v : mesh.extent) f32(out, v);
        out.zeros(32);
        out.u32(meshData[i][1]);
        out.u32(uint32_t(mesh.materials.size()));
    }

    // Slicing extension.
    uint32_t slicingOffset = 0;
    if (m.hasSlicing) {
        const WmbSlicing& s = m.slicing;
        std::vector<uint32_t> blockOffsets;
        for (const auto& block : s.blocks) blockOffsets.push_back(place(out, block.bytes.data(), block.bytes.size()));
        std::array<uint32_t, 8> tableOffsets{};
        for (int k = 0; k < 8; ++k) {
            out.align(4);
            if (s.records[k].empty()) continue;
            tableOffsets[k] = uint32_t(out.size());
            for (const auto& record : s.records[k]) {
                std::vector<uint8_t> bytes = record;
                bytes.resize(kSliceSizes[k], 0);
                out.bytes(bytes.data(), bytes.size());
            }
        }
        std::vector<uint8_t> all = out.take();
        for (size_t i = 0; i < s.blocks.size(); ++i) {
            const auto& block = s.blocks[i];
            const size_t at = tableOffsets[block.table] + size_t(block.record) * kSliceSizes[block.table] + block.field;
            for (int b = 0; b < 4; ++b) all[at + b] = uint8_t(blockOffsets[i] >> (8 * b));
        }
        out.bytes(all.data(), all.size());
        const uint32_t rawOffset = place(out, s.raw.data(), s.raw.size());
        out.align(4);
        slicingOffset = uint32_t(out.size());
        for (int k = 0; k < 8; ++k) {
            out.u32(tableOffsets[k]);
            out.u32(uint32_t(s.records[k].size()));
        }
        out.u32(rawOffset);
        out.u32(uint32_t(s.raw.size() / 12));
    }

    std::vector<uint8_t> bytes = out.take();
    std::memcpy(bytes.data(), "WMB\0", 4);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b) bytes[at + b] = uint8_t(v >> (8 * b));
    };
    auto putF = [&](size_t at, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put32(at, bits);
    };
    put32(4, 1);
    put32(8, m.vertexFormat);
    patch16(bytes, 12, m.flags);
    patch16(bytes, 14, uint16_t(m.drawMatrixPart));
    for (int k = 0; k < 3; ++k) {
        putF(16 + k * 4, m.centre[k]);
        putF(28 + k * 4, m.extent[k]);
    }
    put32(40, groupOffset), put32(44, uint32_t(m.groups.size()));
    put32(48, batchOffset), put32(52, uint32_t(m.batches.size()));
    put32(56, lodOffset);
    put32(60, boneOffset), put32(64, uint32_t(m.bones.size()));
    put32(68, partOffset);
    put32(76, boneMapOffset), put32(80, uint32_t(m.boneMaps.size()));
    put32(84, materialOffset), put32(88, uint32_t(m.materials.size()));
    put32(92, textureOffset), put32(96, uint32_t(m.textureIds.size()));
    put32(100, meshOffset), put32(104, uint32_t(m.meshes.size()));
    put32(108, slicingOffset);
    return bytes;
}

std::vector<uint8_t> writeCutInfoBxm(const std::vector<CutInfoBoxDesc>& boxes,
                                     const std::vector<CutInfoClassDesc>& classes, const char* root)
{
    cXmlTree tree;
    tree.setNodeName(0, root);
    const int32_t boxList = tree.addChild(0, "BoxList");
    const int32_t classList = tree.addChild(0, "ClsInfoList");
    auto text = [](auto v) { return std::to_string(v); };
    for (size_t i = 0; i < boxes.size(); ++i) {
        const CutInfoBoxDesc& b = boxes[i];
        const int32_t node = tree.addChildF(boxList, "Box%zu", i);
        tree.setAttribute(node, "Index", text(b.index));
        const char* names[6] = {"BoxMaxX", "BoxMaxY", "BoxMaxZ", "BoxMinX", "BoxMinY", "BoxMinZ"};
        const float values[6] = {b.max[0], b.max[1], b.max[2], b.min[0], b.min[1], b.min[2]};
        for (int k = 0; k < 6; ++k) tree.setAttribute(node, names[k], text(values[k]));
    }
    for (size_t i = 0; i < classes.size(); ++i) {
        const int32_t node = tree.addChildF(classList, "Cls%zu", i);
        tree.setAttribute(node, "Index", text(classes[i].index));
        for (auto [position, value] : classes[i].members) {
            const int32_t member = tree.addChild(node, "Member");
            tree.setAttribute(member, "Index", text(position));
            tree.setAttribute(member, "Num", text(value));
        }
    }
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    return bytes;
}

// ---- fixtures ----------------------------------------------------------------------

namespace {

template <class T>
void put(std::vector<uint8_t>& v, size_t at, T value)
{
    if (v.size() < at + sizeof(T)) v.resize(at + sizeof(T), 0);
    std::memcpy(v.data() + at, &value, sizeof(T));
}

uint32_t packNormal(float x, float y, float z)
{
    auto field = [](float f, int bits) {
        const int32_t max = (1 << (bits - 1)) - 1;
        return uint32_t(int32_t(f * float(max))) & ((1u << bits) - 1);
    };
    return field(x, 11) | field(y, 11) << 11 | field(z, 10) << 22;
}

WmbMaterial material(const char* shader, std::vector<WmbTextureRef> textures)
{
    WmbMaterial m;
    m.shader = shader;
    m.textures = std::move(textures);
    return m;
}

}  // namespace

WmbModel makeCubeModel()
{
    WmbModel m;
    m.vertexFormat = 0x1 | 0x2 | 0x100 | 0x200;
    m.extent[0] = m.extent[1] = m.extent[2] = 1.0f;
    uint32_t stride0, stride1;
    wmbStrides(m.vertexFormat, &stride0, &stride1);
    WmbVertexGroup g;
    // 24 vertices: four per face, each with the face normal and the face's
    // corner as texture coordinates (half floats, set 0 at offset 12 as the
    // material's setting reads it, set 1 at offset 28).
    const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        const int axis = f / 2, u = (axis + 1) % 3, w = (axis + 2) % 3;
        for (int c = 0; c < 4; ++c) {
            float p[3];
            p[axis] = normals[f][axis];
            p[u] = (c & 1) ? 1.0f : -1.0f;
            p[w] = (c & 2) ? 1.0f : -1.0f;
            const size_t at = g.stream0.size();
            g.stream0.resize(at + stride0, 0);
            for (int k = 0; k < 3; ++k) put(g.stream0, at + k * 4, p[k]);
            const uint32_t uv = (c & 1) * 0x3C00u | (c & 2 ? 0x3C00u : 0u) << 16;
            put(g.stream0, at + 12, uv);
            put(g.stream0, at + 16, packNormal(normals[f][0], normals[f][1], normals[f][2]));
            put(g.stream0, at + 28, uv);
            ++g.vertexCount;
        }
        // Front faces run clockwise seen from outside (the models' winding,
        // drawn with counter-clockwise faces culled): corners 0, 2, 1 turn
        // clockwise about the normal of a positive face, 0, 1, 2 about a
        // negative one's.
        static constexpr uint16_t kPositive[6] = {0, 2, 1, 1, 2, 3}, kNegative[6] = {0, 1, 2, 2, 1, 3};
        const uint16_t b = uint16_t(f * 4);
        for (uint16_t i : normals[f][axis] > 0.0f ? kPositive : kNegative) g.indices.push_back(uint16_t(b + i));
    }
    m.groups.push_back(g);
    m.batches.push_back({0, 0, 0, 24, 36});
    m.lods[0].push_back({0, 0, 0, 0, 0, 1});
    m.materials.push_back(material("scr", {{0, 0}, {1, 1}}));
    m.textureIds = {0x10000001u, 0x10000002u};
    WmbMesh mesh;
    mesh.name = "cube";
    mesh.extent[0] = mesh.extent[1] = mesh.extent[2] = 1.0f;
    mesh.materials = {0};
    m.meshes.push_back(mesh);
    return m;
}

WmbModel makeSkinnedStripModel()
{
    WmbModel m;
    m.vertexFormat = 0x1 | 0x2 | 0x30 | 0x200;
    m.flags = 1;  // strips
    m.drawMatrixPart = 0;
    m.centre[1] = 1.0f;
    m.extent[0] = 0.5f, m.extent[1] = 1.0f, m.extent[2] = 0.1f;
    uint32_t stride0, stride1;
    wmbStrides(m.vertexFormat, &stride0, &stride1);
    WmbVertexGroup g;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) {
            const size_t at = g.stream0.size();
            g.stream0.resize(at + stride0, 0);
            put(g.stream0, at + 0, col ? 0.5f : -0.5f);
            put(g.stream0, at + 4, float(row));
            put(g.stream0, at + 16, packNormal(0, 0, 1));
            g.stream0[at + 24] = row < 1 ? 0 : 1;  // bone indices
            g.stream0[at + 28] = 255;               // weights
            const size_t at1 = g.stream1.size();
            g.stream1.resize(at1 + stride1, 0);
            put(g.stream1, at1 + 4, uint32_t(row * 0x1000));
            ++g.vertexCount;
        }
    g.indices = {0, 1, 2, 3, 4, 5};
    m.groups.push_back(g);
    m.batches.push_back({0, 0, 0, 6, 6});
    m.lods[0].push_back({0, 0, 0, 0, 0, 1});
    m.lods[3].push_back({0, 0, 0, 0, 0, 1});
    WmbBone root;
    root.partNumber = 0;
    root.parent = -1;
    WmbBone tip;
    tip.partNumber = 1;
    tip.slot = 1;
    tip.parent = 0;
    tip.local[1] = 1.0f;
    tip.model[1] = 1.0f;
    m.bones = {root, tip};
    m.partIndices = {{0, 0}, {1, 1}};
    m.boneMaps = {{0, 1}};
    m.materials.push_back(material("unknown0b", {}));
    WmbMesh mesh;
    mesh.name = "strip";
    mesh.centre[1] = 1.0f;
    mesh.extent[0] = 0.5f, mesh.extent[1] = 1.0f, mesh.extent[2] = 0.1f;
    mesh.materials = {0};
    m.meshes.push_back(mesh);
    return m;
}

WmbModel makeSlicedModel()
{
    WmbModel m = makeCubeModel();
    m.extent[0] = 2.0f, m.extent[1] = 3.0f, m.extent[2] = 1.0f;
    // Three detail levels drawing the same batch, and a shadow list.
    m.lods[1] = m.lods[0];
    m.lods[2] = m.lods[0];
    m.lods[3] = m.lods[0];
    m.materials.push_back(material("SCR", {}));
    m.materials.push_back(material("Xyz00_00B", {{2, 1}}));
    m.meshes[0].materials = {0, 1, 2};
    m.bones.resize(3);
    m.bones[1].parent = 0;
    m.bones[2].parent = 1;
    for (int b = 0; b < 3; ++b) {
        m.bones[b].partNumber = uint16_t(0x100 * b + b);
        m.bones[b].model[0] = float(b);
        m.bones[b].model[1] = 2.0f * float(b);
        m.bones[b].model[2] = -1.0f;
        m.partIndices[m.bones[b].partNumber] = uint16_t(b);
    }
    m.partIndices[0x123] = 2;
    m.hasSlicing = true;
    WmbSlicing& s = m.slicing;
    // One record in each table, each made recognisable.
    std::vector<uint8_t> r;
    r.clear(), put(r, 4, uint16_t(11)), put(r, 6, uint16_t(12));
    s.records[0].push_back(r);
    s.blocks.push_back({0, 0, 0, {1, 2, 3, 4}});
    r.clear();
    for (int k = 0; k < 15; ++k) put(r, k * 4, float(k + 1));
    s.records[1].push_back(r);
    r.clear(), put(r, 4, uint32_t(2));
    s.records[2].push_back(r);
    {
        std::vector<uint8_t> sub(128, 0);
        put(sub, 60, uint16_t(1));
        put(sub, 64 + 60, uint16_t(255));
        s.blocks.push_back({2, 0, 0, sub});
    }
    r.clear();
    const float centre4[3] = {1, 2, 3}, extent4[3] = {0.5f, 0.5f, 0.5f};
    for (int k = 0; k < 3; ++k) put(r, k * 4, centre4[k]), put(r, 12 + k * 4, extent4[k]);
    put(r, 24, uint32_t(41)), put(r, 28, uint32_t(42)), put(r, 32, uint16_t(43)), put(r, 34, uint16_t(44));
    r.resize(60, 0);
    r[36] = 45;
    put(r, 44, uint32_t(46));
    s.records[3].push_back(r);
    s.blocks.push_back({3, 0, 40, {9, 9, 9, 9}});
    r.clear(), put(r, 0, uint32_t(51)), put(r, 4, uint16_t(52)), put(r, 6, uint16_t(53)), put(r, 8, uint16_t(54));
    put(r, 16, uint32_t(1));
    s.records[4].push_back(r);
    {
        std::vector<uint8_t> list;
        put(list, 0, uint32_t(0)), put(list, 4, uint32_t(55));
        s.blocks.push_back({4, 0, 12, list});
    }
    r.clear(), put(r, 8, uint32_t(63)), put(r, 12, uint32_t(64));
    s.records[5].push_back(r);
    s.blocks.push_back({5, 0, 0, {6, 1}});
    s.blocks.push_back({5, 0, 4, {6, 2}});
    r.clear();
    for (int k = 0; k < 3; ++k) put(r, k * 4, 0.0f), put(r, 12 + k * 4, 1.0f);
    for (int k = 0; k < 6; ++k) put(r, 24 + k * 4, uint32_t(71 + k));
    s.records[6].push_back(r);
    r.clear();
    for (int k = 0; k < 16; ++k) put(r, k * 4, uint32_t(81 + k));
    put(r, 64, 8.5f), put(r, 68, 9.5f), put(r, 72, uint16_t(97)), put(r, 74, uint16_t(98));
    r.resize(88, 0);
    r[76] = 99;
    put(r, 80, uint32_t(100)), put(r, 84, uint32_t(101));
    s.records[7].push_back(r);
    s.raw.assign(36, 0);
    s.raw[0] = 0xAA, s.raw[1] = 0xBB, s.raw[2] = 0xCC;
    return m;
}

}  // namespace qtxtools
