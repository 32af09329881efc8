#pragma once
// Writes model files (".wmb") byte-exact from a small description, and the
// cut-information files ("CutInfo.bxm") that go with sliceable models.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qtxtools {

struct WmbVertexGroup {
    std::vector<uint8_t> stream0;  // vertexCount x stream-0 stride bytes (empty: none)
    std::vector<uint8_t> stream1;  // vertexCount x stream-1 stride bytes (empty: none)
    uint32_t vertexCount = 0;
    std::vector<uint16_t> indices;
};

struct WmbBatch {
    uint32_t group = 0, baseVertex = 0, firstIndex = 0, vertexCount = 0, indexCount = 0;
};

struct WmbLodEntry {
    uint32_t batch = 0, mesh = 0;
    uint16_t material = 0, boneMap = 0;
    uint8_t animatedParameter = 0, enabled = 1;
};

struct WmbBone {
    uint16_t partNumber = 0;
    int16_t slot = 0;
    int16_t parent = -1;
    float local[3] = {0, 0, 0};
    float model[3] = {0, 0, 0};
};

struct WmbTextureRef {
    uint32_t samplerKind = 0;  // 0-10
    uint32_t texture = 0;      // index into the texture table
};

struct WmbMaterial {
    std::string shader;
    uint16_t flags = 0;
    std::vector<WmbTextureRef> textures;
    int16_t value1 = 0, value2 = 0;
    std::vector<uint8_t> parameters, parameters2;  // empty: none
};

struct WmbMesh {
    std::string name;
    float centre[3] = {0, 0, 0};
    float extent[3] = {0, 0, 0};
    std::vector<uint16_t> materials;
};

// The slicing extension: for each of the eight tables its records as raw
// bytes of the table's record size (8, 60, 8, 60, 20, 16, 48, 88), with
// blocks placed elsewhere in the file whose offsets are patched into a word
// of a record; and the raw pair: the collision entries, 12 bytes each
// (count = entries, the bytes rounded down to whole entries).
struct WmbSlicing {
    std::array<std::vector<std::vector<uint8_t>>, 8> records;
    struct Block {
        uint32_t table;   // 0-7
        uint32_t record;  // index in the table
        uint32_t field;   // byte offset of the u32 offset word in the record
        std::vector<uint8_t> bytes;
    };
    std::vector<Block> blocks;
    std::vector<uint8_t> raw;
};

struct WmbModel {
    uint32_t vertexFormat = 0x1;
    uint16_t flags = 0;  // bit 0 strips, bit 1 refused
    int16_t drawMatrixPart = -1;
    float centre[3] = {0, 0, 0};
    float extent[3] = {0, 0, 0};
    std::vector<WmbVertexGroup> groups;
    std::vector<WmbBatch> batches;
    std::array<std::vector<WmbLodEntry>, 4> lods;  // levels 0-2 and the shadow casters
    std::vector<WmbBone> bones;
    std::map<uint16_t, uint16_t> partIndices;  // part number (12 bits) -> part index; empty: no table
    std::vector<std::vector<uint8_t>> boneMaps;
    std::vector<WmbMaterial> materials;
    std::vector<uint32_t> textureIds;
    std::vector<WmbMesh> meshes;
    bool hasSlicing = false;
    WmbSlicing slicing;
};

// Stream strides of a vertex format (the largest element end per stream).
void wmbStrides(uint32_t format, uint32_t* stride0, uint32_t* stride1);
std::vector<uint8_t> writeWmb(const WmbModel& model);

// "CutInfo.bxm": boxes (index and bounds) and classes naming box positions
// with their values.
struct CutInfoBoxDesc {
    int32_t index = 0;
    float max[3] = {0, 0, 0};
    float min[3] = {0, 0, 0};
};
struct CutInfoClassDesc {
    int32_t index = 0;
    std::vector<std::pair<int32_t, uint32_t>> members;  // box position, value
};
std::vector<uint8_t> writeCutInfoBxm(const std::vector<CutInfoBoxDesc>& boxes,
                                     const std::vector<CutInfoClassDesc>& classes, const char* root = "CutInfo");

// Fixtures: a textured cube (format 0x1 | 0x2 | 0x100 | 0x200), a skinned
// two-bone strip (0x30) and a three-LOD model with a slicing extension and a
// part-index table.
WmbModel makeCubeModel();
WmbModel makeSkinnedStripModel();
WmbModel makeSlicedModel();

}  // namespace qtxtools
