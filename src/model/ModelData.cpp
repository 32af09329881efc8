#include "model/ModelData.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "hw/shader/ShaderSettingRegistry.h"
#include "model/ModelHelpers.h"
#include "system/file/ErrorLog.h"
#include "system/mem/Heap.h"
#include "system/objread/ObjReadRelease.h"

namespace {

// ---- reading the image --------------------------------------------------------

constexpr uint32_t kHeaderSize = 112;
constexpr uint32_t kGroupSize = 28, kBatchSize = 20, kLodDirSize = 32, kLodEntrySize = 16, kBoneSize = 32;
constexpr uint32_t kBoneMapSize = 8, kMaterialSize = 24, kTextureSize = 8, kMeshSize = 68, kSlicingSize = 72;
constexpr uint32_t kSliceSizes[8] = {8, 60, 8, 60, 20, 16, 48, 88};
constexpr uint32_t kPartNone = 4095;

struct Image {
    const uint8_t* p;
    uint32_t size;

    uint32_t u32(uint64_t at) const
    {
        uint32_t v;
        std::memcpy(&v, p + at, 4);
        return v;
    }
    uint16_t u16(uint64_t at) const
    {
        uint16_t v;
        std::memcpy(&v, p + at, 2);
        return v;
    }
    int16_t i16(uint64_t at) const { return int16_t(u16(at)); }
    float f32(uint64_t at) const
    {
        float v;
        std::memcpy(&v, p + at, 4);
        return v;
    }
    // `count` records of `bytes` at `offset` lie inside the image (an empty
    // table always does; a non-empty one needs a non-zero offset).
    bool fits(uint32_t offset, uint64_t count, uint32_t bytes) const
    {
        if (count == 0) return true;
        return offset != 0 && uint64_t(offset) + count * bytes <= size;
    }
    // A zero-terminated text inside the image, at most kMaxText bytes with
    // its terminator, so hostile tables cannot make the check scan the image
    // once per record (offset 0: no text).
    static constexpr uint32_t kMaxText = 4096;
    bool text(uint32_t offset) const
    {
        if (offset == 0) return true;
        if (offset >= size) return false;
        const uint32_t room = size - offset < kMaxText ? size - offset : kMaxText;
        return std::memchr(p + offset, 0, room) != nullptr;
    }
    bool inside(uint32_t offset) const { return offset < size; }
    const uint8_t* at(uint32_t offset) const { return offset ? p + offset : nullptr; }
    const char* textAt(uint32_t offset) const { return offset ? reinterpret_cast<const char*>(p + offset) : nullptr; }
};

struct Header {
    uint32_t format;
    uint16_t flags;
    int16_t drawPart;
    uint32_t groupOffset, groupCount, batchOffset, batchCount, lodOffset, boneOffset, boneCount, partOffset;
    uint32_t boneMapOffset, boneMapCount, materialOffset, materialCount, textureOffset, textureCount;
    uint32_t meshOffset, meshCount, slicingOffset;
    bool geometry;

    explicit Header(const Image& im)
    {
        format = im.u32(8);
        flags = im.u16(12);
        drawPart = im.i16(14);
        groupOffset = im.u32(40), groupCount = im.u32(44);
        batchOffset = im.u32(48), batchCount = im.u32(52);
        lodOffset = im.u32(56);
        boneOffset = im.u32(60), boneCount = im.u32(64);
        partOffset = im.u32(68);
        boneMapOffset = im.u32(76), boneMapCount = im.u32(80);
        materialOffset = im.u32(84), materialCount = im.u32(88);
        textureOffset = im.u32(92), textureCount = im.u32(96);
        meshOffset = im.u32(100), meshCount = im.u32(104);
        slicingOffset = im.u32(108);
        // A table at offset 0 is absent whatever its count says.
        for (auto [o, c] : {std::pair{&groupOffset, &groupCount}, {&batchOffset, &batchCount},
                            {&boneOffset, &boneCount}, {&boneMapOffset, &boneMapCount},
                            {&materialOffset, &materialCount}, {&textureOffset, &textureCount},
                            {&meshOffset, &meshCount}})
            if (*o == 0) *c = 0;
        geometry = groupCount >= 1 && batchCount >= 1;
        if (!geometry) groupCount = batchCount = 0;
    }
};

// ---- validation ---------------------------------------------------------------

const char* checkGeometry(const Image& im, const Header& h)
{
    uint32_t stride0, stride1;
    cModelGeometry::computeStrides(h.format, &stride0, &stride1);
    if (!im.fits(h.groupOffset, h.groupCount, kGroupSize)) return "vertex-group table";
    if (!im.fits(h.batchOffset, h.batchCount, kBatchSize)) return "batch table";
    for (uint32_t g = 0; g < h.groupCount; ++g) {
        const uint64_t r = h.groupOffset + uint64_t(g) * kGroupSize;
        const uint32_t s0 = im.u32(r), s1 = im.u32(r + 4), vc = im.u32(r + 16), io = im.u32(r + 20),
                       ic = im.u32(r + 24);
        if (s0 != 0 && (stride0 == 0 || !im.fits(s0, vc, stride0))) return "vertex-group stream 0";
        if (s1 != 0 && (stride1 == 0 || !im.fits(s1, vc, stride1))) return "vertex-group stream 1";
        if (ic != 0 && ((io & 1) != 0 || !im.fits(io, ic, 2))) return "vertex-group indices";
        for (uint32_t i = 0; i < ic; ++i)
            if (im.u16(io + uint64_t(i) * 2) >= vc) return "vertex-group index value";
    }
    for (uint32_t b = 0; b < h.batchCount; ++b) {
        const uint64_t r = h.batchOffset + uint64_t(b) * kBatchSize;
        const uint32_t group = im.u32(r), base = im.u32(r + 4), first = im.u32(r + 8), vc = im.u32(r + 12),
                       ic = im.u32(r + 16);
        if (group >= h.groupCount) return "batch vertex group";
        const uint64_t g = h.groupOffset + uint64_t(group) * kGroupSize;
        const uint32_t groupVertices = im.u32(g + 16), groupIndexOffset = im.u32(g + 20),
                       groupIndices = im.u32(g + 24);
        if (uint64_t(base) + vc > groupVertices) return "batch vertex range";
        if (uint64_t(first) + ic > groupIndices) return "batch index range";
        for (uint32_t i = 0; i < ic; ++i)
            if (uint64_t(base) + im.u16(groupIndexOffset + (uint64_t(first) + i) * 2) >= groupVertices)
                return "batch index value";
    }
    return nullptr;
}

const char* checkPartTable(const Image& im, const Header& h)
{
    if (h.partOffset == 0) return nullptr;
    if (h.partOffset >= im.size) return "part-index table";
    const uint64_t words = (im.size - h.partOffset) / 2;
    auto word = [&](uint64_t i) { return im.u16(h.partOffset + i * 2); };
    if (words < 16) return "part-index table";
    for (uint32_t a = 0; a < 16; ++a) {
        const uint32_t second = word(a);
        if (second == 0xFFFF) continue;
        if (second + 16u > words) return "part-index table";
        for (uint32_t b = 0; b < 16; ++b) {
            const uint32_t third = word(second + b);
            if (third == 0xFFFF) continue;
            if (third + 16u > words) return "part-index table";
            for (uint32_t c = 0; c < 16; ++c) {
                const uint32_t v = word(third + c);
                if (v >= h.boneCount && v < kPartNone) return "part-index value";
            }
        }
    }
    return nullptr;
}

const char* checkTables(const Image& im, const Header& h)
{
    // Bones and their parents.
    if (!im.fits(h.boneOffset, h.boneCount, kBoneSize)) return "bone table";
    for (uint32_t b = 0; b < h.boneCount; ++b) {
        const int32_t parent = im.i16(h.boneOffset + uint64_t(b) * kBoneSize + 4);
        if (parent >= 0 && (uint32_t(parent) >= h.boneCount || uint32_t(parent) == b)) return "bone parent";
    }
    if (const char* bad = checkPartTable(im, h)) return bad;
    // Bone maps.
    if (!im.fits(h.boneMapOffset, h.boneMapCount, kBoneMapSize)) return "bone-map table";
    for (uint32_t m = 0; m < h.boneMapCount; ++m) {
        const uint64_t r = h.boneMapOffset + uint64_t(m) * kBoneMapSize;
        const uint32_t list = im.u32(r), n = im.p[r + 4];
        if (!im.fits(list, n, 1)) return "bone-map list";
        for (uint32_t i = 0; i < n; ++i)
            if (im.p[list + i] >= h.boneCount) return "bone-map bone";
    }
    // Textures and materials.
    if (!im.fits(h.textureOffset, h.textureCount, kTextureSize)) return "texture table";
    if (!im.fits(h.materialOffset, h.materialCount, kMaterialSize)) return "material table";
    for (uint32_t m = 0; m < h.materialCount; ++m) {
        const uint64_t r = h.materialOffset + uint64_t(m) * kMaterialSize;
        if (!im.text(im.u32(r))) return "material shader name";
        const uint32_t list = im.u32(r + 4);
        const int32_t n = im.i16(r + 18);
        if (n < 0) return "material texture count";
        if (!im.fits(list, uint32_t(n), 8)) return "material texture list";
        for (int32_t t = 0; t < n; ++t) {
            if (im.u32(list + uint64_t(t) * 8) > 10) return "material sampler kind";
            if (im.u32(list + uint64_t(t) * 8 + 4) >= h.textureCount) return "material texture index";
        }
        for (uint32_t block : {im.u32(r + 8), im.u32(r + 12)})
            if (block != 0 && !im.inside(block)) return "material parameter block";
    }
    // Meshes.
    if (!im.fits(h.meshOffset, h.meshCount, kMeshSize)) return "mesh table";
    for (uint32_t m = 0; m < h.meshCount; ++m) {
        const uint64_t r = h.meshOffset + uint64_t(m) * kMeshSize;
        if (!im.text(im.u32(r))) return "mesh name";
        for (int k = 0; k < 4; ++k) {
            const uint32_t o = im.u32(r + 28 + k * 8), c = im.u32(r + 32 + k * 8);
            if (c != 0 && (o == 0 || !im.inside(o))) return "mesh list";
        }
        const uint32_t list = im.u32(r + 60);
        const int32_t n = int32_t(im.u32(r + 64));
        if (n < 0) return "mesh material count";
        if (!im.fits(list, uint32_t(n), 2)) return "mesh material list";
        for (int32_t i = 0; i < n; ++i)
            if (im.u16(list + uint64_t(i) * 2) >= h.materialCount) return "mesh material index";
    }
    // Draw lists.
    if (h.lodOffset == 0 || !im.fits(h.lodOffset, 1, kLodDirSize)) return "LOD-list directory";
    for (int k = 0; k < 4; ++k) {
        const uint32_t o = im.u32(h.lodOffset + k * 8), c = im.u32(h.lodOffset + k * 8 + 4);
        if (!im.fits(o, c, kLodEntrySize)) return "LOD list";
        for (uint32_t e = 0; e < c; ++e) {
            const uint64_t r = o + uint64_t(e) * kLodEntrySize;
            if (im.u32(r) >= h.batchCount) return "LOD entry batch";
            if (im.u32(r + 4) >= h.meshCount) return "LOD entry mesh";
            if (im.u16(r + 8) >= h.materialCount) return "LOD entry material";
            if (h.boneMapCount != 0 && im.u16(r + 10) >= h.boneMapCount) return "LOD entry bone map";
        }
    }
    return nullptr;
}

const char* checkSlicing(const Image& im, const Header& h)
{
    if (h.slicingOffset == 0) return nullptr;
    if (!im.fits(h.slicingOffset, 1, kSlicingSize)) return "slicing extension";
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t o = im.u32(h.slicingOffset + k * 8), c = im.u32(h.slicingOffset + k * 8 + 4);
        if (!im.fits(o, c, kSliceSizes[k])) return "slicing table";
        for (uint32_t i = 0; i < c; ++i) {
            const uint64_t r = o + uint64_t(i) * kSliceSizes[k];
            switch (k) {
            case 0:
                if (!im.inside(im.u32(r)) && im.u32(r) != 0) return "slicing pair 1 offset";
                break;
            case 2: {
                const uint32_t ro = im.u32(r), rc = im.u32(r + 4);
                if (!im.fits(ro, rc, 64)) return "slicing pair 3 records";
                for (uint32_t j = 0; j < rc; ++j) {
                    const uint16_t material = im.u16(ro + uint64_t(j) * 64 + 60);
                    if (material != 255 && material >= h.materialCount) return "slicing pair 3 material";
                }
                break;
            }
            case 3:
                if (im.u32(r + 40) != 0 && !im.inside(im.u32(r + 40))) return "slicing pair 4 offset";
                break;
            case 4: {
                const uint32_t lo = im.u32(r + 12), lc = im.u32(r + 16);
                if (!im.fits(lo, lc, 8)) return "slicing pair 5 list";
                for (uint32_t j = 0; j < lc; ++j) {
                    const uint32_t a = im.u32(lo + uint64_t(j) * 8);
                    if (a != 0 && !im.inside(a)) return "slicing pair 5 offset";
                }
                break;
            }
            case 5:
                for (uint32_t a : {im.u32(r), im.u32(r + 4)})
                    if (a != 0 && !im.inside(a)) return "slicing pair 6 offset";
                break;
            default: break;
            }
        }
    }
    const uint32_t ro = im.u32(h.slicingOffset + 64), rc = im.u32(h.slicingOffset + 68);
    // The raw pair lists the 12-byte collision entries.
    if (!im.fits(ro, rc, 12)) return "slicing raw pair";
    return nullptr;
}

// ---- allocation ---------------------------------------------------------------

template <class T>
T* allocTable(Hw::cHeap* heap, uint64_t n, bool& ok)
{
    if (!ok || n == 0) return nullptr;
    void* p = n * sizeof(T) <= 0x7FFFFFFFu ? heap->allocate(std::size_t(n * sizeof(T)), 16) : nullptr;
    if (p == nullptr) {
        ok = false;
        return nullptr;
    }
    std::memset(p, 0, std::size_t(n * sizeof(T)));
    return static_cast<T*>(p);
}

void freeTable(auto*& p)
{
    if (p) Hw::deallocate(const_cast<void*>(static_cast<const void*>(p)));
    p = nullptr;
}

void boxFromCentre(const Image& im, uint64_t at, float max[4], float min[4])
{
    for (int k = 0; k < 3; ++k) {
        const float c = im.f32(at + k * 4), e = im.f32(at + 12 + k * 4);
        max[k] = c + e;
        min[k] = c - e;
    }
    max[3] = min[3] = 1.0f;
}

}  // namespace

// ---- accessors ------------------------------------------------------------------

uint16_t ModelMesh::getMaterialIndex(int32_t i) const
{
    if (materials == nullptr || i < 0 || i >= materialCount) return 0;
    uint16_t v;
    std::memcpy(&v, materials + size_t(i) * 2, 2);
    return v;
}

uint32_t cModelData::getPartsIndex(uint32_t partNumber) const
{
    if (partIndexTable == nullptr || partNumber > 0xFFF) return kPartNone;
    auto word = [&](uint32_t i) {
        uint16_t v;
        std::memcpy(&v, partIndexTable + size_t(i) * 2, 2);
        return uint32_t(v);
    };
    const uint32_t second = word(partNumber >> 8 & 15);
    if (second == 0xFFFF) return kPartNone;
    const uint32_t third = word(second + (partNumber >> 4 & 15));
    if (third == 0xFFFF) return kPartNone;
    return word(third + (partNumber & 15));
}

namespace {
bool bonePosition(const cModelData& d, int32_t bone, uint32_t at, float out[4])
{
    if (d.bones == nullptr || bone < 0 || uint32_t(bone) >= d.boneCount) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return false;
    }
    std::memcpy(out, d.bones + size_t(bone) * kBoneSize + at, 12);
    out[3] = 1.0f;
    return true;
}
}  // namespace

bool cModelData::getBoneLocalPosition(int32_t bone, float out[4]) const { return bonePosition(*this, bone, 8, out); }
bool cModelData::getBoneModelPosition(int32_t bone, float out[4]) const { return bonePosition(*this, bone, 20, out); }

uint16_t cModelData::getBonePartNumber(int32_t bone) const
{
    if (bones == nullptr || bone < 0 || uint32_t(bone) >= boneCount) return 0;
    uint16_t v;
    std::memcpy(&v, bones + size_t(bone) * kBoneSize, 2);
    return v;
}

int16_t cModelData::getBoneSlot(int32_t bone) const
{
    if (bones == nullptr || bone < 0 || uint32_t(bone) >= boneCount) return -1;
    int16_t v;
    std::memcpy(&v, bones + size_t(bone) * kBoneSize + 2, 2);
    return v;
}

int16_t cModelData::getBoneParent(int32_t bone) const
{
    if (bones == nullptr || bone < 0 || uint32_t(bone) >= boneCount) return -1;
    int16_t v;
    std::memcpy(&v, bones + size_t(bone) * kBoneSize + 4, 2);
    return v;
}

uint32_t cModelData::getTextureId(int32_t texture) const
{
    if (textures == nullptr || texture < 0 || uint32_t(texture) >= textureCount) return 0;
    uint32_t v;
    std::memcpy(&v, textures + size_t(texture) * kTextureSize + 4, 4);
    return v;
}

const ModelMesh* cModelData::getMesh(int32_t mesh) const
{
    if (meshes == nullptr || mesh < 0 || uint32_t(mesh) >= meshCount) return nullptr;
    return &meshes[mesh];
}

namespace {
cModelPieceDesc* pieceOf(const cModelData& d)
{
    return static_cast<cModelPieceDesc*>(const_cast<void*>(d.pieceOverride));
}

// Copies a record out of a table; a piece's record is lent: the source
// stops owning, the copy is marked borrowed.
template <class T>
bool readRecord(T* table, uint32_t count, int32_t index, T* out, bool lend)
{
    if (table == nullptr || index < 0 || uint32_t(index) >= count) return false;
    *out = table[index];
    if (lend) {
        table[index].marks[0] = 0;
        out->marks[0] = 0;
        out->marks[1] = 1;
    }
    return true;
}
}  // namespace

bool cModelData::getVertexGroupRecord(int32_t group, ModelVertexGroupRecord* out) const
{
    if (cModelPieceDesc* piece = pieceOf(*this)) return readRecord(piece->groups, piece->groupCount, group, out, true);
    if (geometry == nullptr || group < 0 || uint32_t(group) >= geometry->groupCount) return false;
    *out = geometry->groups[group].record;
    return true;
}

bool cModelData::getSlice4(int32_t index, ModelSlice4* out) const
{
    if (cModelPieceDesc* piece = pieceOf(*this)) return readRecord(piece->pair4, piece->count4, index, out, true);
    return readRecord(slicing.pair4, slicing.count4, index, out, false);
}

bool cModelData::getSlice6(int32_t index, ModelSlice6* out) const
{
    if (cModelPieceDesc* piece = pieceOf(*this)) return readRecord(piece->pair6, piece->count6, index, out, true);
    return readRecord(slicing.pair6, slicing.count6, index, out, false);
}

bool cModelData::getClassEntry(int32_t index, CutInfoClass* out) const
{
    if (cModelPieceDesc* piece = pieceOf(*this))
        return readRecord(piece->classes, piece->classCount, index, out, true);
    return readRecord(cutInfo.classes, cutInfo.classCount, index, out, false);
}

void cModelData::rearmPiece() const
{
    if (cModelPieceDesc* piece = pieceOf(*this)) piece->rearm();
}

// ---- building ---------------------------------------------------------------------

const char* validateModelImage(const void* image, uint32_t size)
{
    if (image == nullptr) return "image";
    const Image im{static_cast<const uint8_t*>(image), size};
    if (size < kHeaderSize) return "header";
    const Header h(im);
    if (h.flags & 2) return "header flags";
    if (const char* bad = checkGeometry(im, h)) return bad;
    if (const char* bad = checkTables(im, h)) return bad;
    return checkSlicing(im, h);
}

void cModelDataBuilder::clear()
{
    geometry.release();
    freeTable(materials);
    freeTable(boneMaps);
    freeTable(inverseBind);
    freeTable(meshes);
    freeTable(lods);
    cutInfo.clear();
    ModelSlicingTables& s = slicing;
    freeTable(s.pair1);
    freeTable(s.pair2);
    freeTable(s.pair3);
    for (uint32_t i = 0; s.pair4 && i < s.count4; ++i) {
        void* owned = const_cast<uint8_t*>(s.pair4[i].address);
        SliceRecord::releaseOwnedBuffer(owned, s.pair4[i].marks[0]);
    }
    freeTable(s.pair4);
    for (uint32_t i = 0; s.pair5 && i < s.count5; ++i) freeTable(s.pair5[i].pairs);
    freeTable(s.pair5);
    freeTable(s.pair6);
    freeTable(s.pair7);
    freeTable(s.pair8);
    *this = cModelDataBuilder{};
}

bool cModelDataBuilder::build(cModelData* data, const void* imagePtr, uint32_t size, const void* cutInfoImage,
                              uint32_t cutInfoSize, int32_t pool, Hw::cHeap* heap)
{
    clear();
    data->clear();
    const char* bad = heap == nullptr ? "heap" : validateModelImage(imagePtr, size);
    if (bad != nullptr) {
        Hw::cErrorLog::instance().warning("model file refused: %s", bad);
        return false;
    }
    const Image im{static_cast<const uint8_t*>(imagePtr), size};
    const Header h(im);
    image = im.p;
    imageSize = size;
    poolIndex = pool;
    bool ok = true;

    // Geometry.
    uint32_t stride0, stride1;
    cModelGeometry::computeStrides(h.format, &stride0, &stride1);
    geometry.stride0 = uint8_t(stride0);
    geometry.stride1 = uint8_t(stride1);
    geometry.vertexFormat = h.format;
    geometry.strip = h.flags & 1;
    if (h.geometry) {
        ok = geometry.allocate(h.groupCount, h.batchCount, heap);
        for (uint32_t g = 0; ok && g < geometry.groupCount; ++g) {
            const uint64_t r = h.groupOffset + uint64_t(g) * kGroupSize;
            cModelVertexGroup& group = geometry.groups[g];
            const ModelVertexGroupRecord rec = {im.at(im.u32(r)), im.at(im.u32(r + 4)), im.u32(r + 16),
                                                reinterpret_cast<const uint16_t*>(im.at(im.u32(r + 20))),
                                                im.u32(r + 24), {0, 0, 0}};
            auto room = [&](const uint8_t* at) { return at ? size_t(im.p + size - at) : 0; };
            ok = group.create(rec, h.format, stride0, stride1, room(rec.stream0), room(rec.stream1), heap);
        }
        for (uint32_t b = 0; ok && b < h.batchCount; ++b) {
            const uint64_t r = h.batchOffset + uint64_t(b) * kBatchSize;
            geometry.batches[b] = {im.u32(r), im.u32(r + 4), im.u32(r + 8), im.u32(r + 12), im.u32(r + 16)};
        }
    }

    // Materials.
    materials = allocTable<ModelMaterial>(heap, h.materialCount, ok);
    if (ok) materialCount = h.materialCount;
    for (uint32_t m = 0; ok && m < h.materialCount; ++m) {
        const uint64_t r = h.materialOffset + uint64_t(m) * kMaterialSize;
        ModelMaterial& mat = materials[m];
        mat.shaderName = im.textAt(im.u32(r));
        mat.textures = im.at(im.u32(r + 4));
        mat.parameters = im.at(im.u32(r + 8));
        mat.parameters2 = im.at(im.u32(r + 12));
        mat.flags = im.u16(r + 16);
        mat.textureCount = im.i16(r + 18);
        mat.value1 = im.i16(r + 20);
        mat.value2 = im.i16(r + 22);
        mat.settingIndex = findShaderSettingIndex(mat.shaderName);
    }

    // Bone maps, meshes, draw lists, inverse-bind offsets.
    boneMaps = allocTable<ModelBoneMap>(heap, h.boneMapCount, ok);
    if (ok) boneMapCount = h.boneMapCount;
    for (uint32_t m = 0; ok && m < h.boneMapCount; ++m) {
        const uint64_t r = h.boneMapOffset + uint64_t(m) * kBoneMapSize;
        boneMaps[m] = {im.at(im.u32(r)), im.p[r + 4]};
    }
    meshes = allocTable<ModelMesh>(heap, h.meshCount, ok);
    if (ok) meshCount = h.meshCount;
    for (uint32_t m = 0; ok && m < h.meshCount; ++m) {
        const uint64_t r = h.meshOffset + uint64_t(m) * kMeshSize;
        ModelMesh& mesh = meshes[m];
        boxFromCentre(im, r + 4, mesh.max, mesh.min);
        for (int k = 0; k < 4; ++k) mesh.lists[k] = {im.at(im.u32(r + 28 + k * 8)), im.u32(r + 32 + k * 8)};
        mesh.name = im.textAt(im.u32(r));
        mesh.materials = im.at(im.u32(r + 60));
        mesh.materialCount = int32_t(im.u32(r + 64));
    }
    lods = allocTable<ModelLodDirectory>(heap, 1, ok);
    int32_t highest = 0;
    for (int k = 0; ok && k < 4; ++k) {
        const uint32_t c = im.u32(h.lodOffset + k * 8 + 4);
        lods->lists[k] = {c ? im.at(im.u32(h.lodOffset + k * 8)) : nullptr, c};
        if (k < 3 && c > 0) highest = k;
    }
    inverseBind = allocTable<float[4]>(heap, h.boneCount, ok);
    if (ok) boneCount = h.boneCount;
    for (uint32_t b = 0; ok && b < h.boneCount; ++b) {
        const uint64_t r = h.boneOffset + uint64_t(b) * kBoneSize;
        for (int k = 0; k < 3; ++k) inverseBind[b][k] = -im.f32(r + 20 + k * 4);
        inverseBind[b][3] = 1.0f;
    }

    // The shared record.
    if (ok) {
        for (int k = 0; k < 3; ++k) {
            data->centre[k] = im.f32(16 + k * 4);
            data->extent[k] = im.f32(28 + k * 4);
        }
        data->centre[3] = data->extent[3] = 1.0f;
        data->highestLod = highest;
        data->drawMatrixPart = h.drawPart;
        data->geometry = h.geometry ? &geometry : nullptr;
        data->bones = h.boneCount ? im.at(h.boneOffset) : nullptr;
        data->boneCount = h.boneCount;
        data->partIndexTable = im.at(h.partOffset);
        data->materials = materials;
        data->materialCount = materialCount;
        data->textures = h.textureCount ? im.at(h.textureOffset) : nullptr;
        data->textureCount = h.textureCount;
        data->boneMaps = boneMaps;
        data->boneMapCount = boneMapCount;
        data->meshes = meshes;
        data->meshCount = meshCount;
        data->lods = lods;
        data->inverseBind = inverseBind;
        data->poolIndex = pool;
        data->vertexFormat = h.format;
    }

    // Slicing extension.
    if (ok && h.slicingOffset != 0) {
        ModelSlicingTables& s = slicing;
        // Table k: its records converted one by one into a table of its own.
        auto convert = [&](int k, auto*& table, uint32_t& count, auto each) {
            using T = std::remove_reference_t<decltype(*table)>;
            const uint32_t o = im.u32(h.slicingOffset + k * 8);
            count = im.u32(h.slicingOffset + k * 8 + 4);
            table = allocTable<T>(heap, count, ok);
            if (!ok) count = 0;
            for (uint32_t i = 0; ok && i < count; ++i) each(table[i], o + uint64_t(i) * kSliceSizes[k]);
        };
        convert(0, s.pair1, s.count1, [&](ModelSlice1& p, uint64_t r) {
            p = {im.at(im.u32(r)), im.u16(r + 4), im.u16(r + 6)};
        });
        convert(1, s.pair2, s.count2, [&](ModelSlice2& p, uint64_t r) {
            for (int v = 0; v < 4; ++v) {
                for (int k = 0; k < 3; ++k) p.vectors[v][k] = im.f32(r + v * 12 + k * 4);
                p.vectors[v][3] = 1.0f;
            }
            for (int k = 0; k < 3; ++k) p.last[k] = im.f32(r + 48 + k * 4);
        });
        convert(2, s.pair3, s.count3, [&](ModelSlice3& p, uint64_t r) {
            p = {im.at(im.u32(r)), im.u32(r + 4)};
            for (uint32_t j = 0; j < p.count; ++j) {
                const uint16_t material = im.u16(im.u32(r) + uint64_t(j) * 64 + 60);
                if (material != 255) materials[material].slicingMark = 1;
            }
        });
        convert(3, s.pair4, s.count4, [&](ModelSlice4& p, uint64_t r) {
            boxFromCentre(im, r, p.max, p.min);
            p.word0 = im.u32(r + 24), p.word1 = im.u32(r + 28);
            p.half0 = im.u16(r + 32), p.half1 = im.u16(r + 34);
            p.byte = im.p[r + 36];
            p.address = im.at(im.u32(r + 40));
            for (int k = 0; k < 4; ++k) p.words[k] = im.u32(r + 44 + k * 4);
        });
        convert(4, s.pair5, s.count5, [&](ModelSlice5& p, uint64_t r) {
            p.word = im.u32(r);
            p.half0 = im.u16(r + 4), p.half1 = im.u16(r + 6), p.half2 = im.u16(r + 8);
            const uint32_t lo = im.u32(r + 12), lc = im.u32(r + 16);
            p.pairs = allocTable<SliceRecord::PointerWord>(heap, lc, ok);
            if (ok) p.pairCount = lc;
            for (uint32_t j = 0; ok && j < lc; ++j)
                p.pairs[j] = {im.at(im.u32(lo + uint64_t(j) * 8)), im.u32(lo + uint64_t(j) * 8 + 4)};
        });
        convert(5, s.pair6, s.count6, [&](ModelSlice6& p, uint64_t r) {
            p = {im.at(im.u32(r)), im.u32(r + 8), im.at(im.u32(r + 4)), im.u32(r + 12), {0, 0, 0}};
        });
        convert(6, s.pair7, s.count7, [&](ModelSlice7& p, uint64_t r) {
            boxFromCentre(im, r, p.max, p.min);
            for (int k = 0; k < 6; ++k) p.words[k] = im.u32(r + 24 + k * 4);
        });
        convert(7, s.pair8, s.count8, [&](ModelSlice8& p, uint64_t r) {
            for (int k = 0; k < 16; ++k) p.words[k] = im.u32(r + k * 4);
            p.floats[0] = im.f32(r + 64), p.floats[1] = im.f32(r + 68);
            p.halves[0] = im.u16(r + 72), p.halves[1] = im.u16(r + 74);
            p.byte = im.p[r + 76];
            p.tail[0] = im.u32(r + 80), p.tail[1] = im.u32(r + 84);
        });
        const uint32_t rawOffset = im.u32(h.slicingOffset + 64), rawCount = im.u32(h.slicingOffset + 68);
        s.raw = {rawCount ? im.at(rawOffset) : nullptr, rawCount};
        float r = data->extent[0];
        if (data->extent[1] > r) r = data->extent[1];
        if (data->extent[2] > r) r = data->extent[2];
        radius = r;
        if (ok) {
            data->slicing = s;
            data->radius = r;
            data->hasSlicing = 1;
        }
    }

    // Cut information.
    if (!ok) {
        std::fprintf(stderr, "qtx: model file not built: out of model-data memory\n");
    } else if (cutInfoImage != nullptr) {
        ok = cutInfo.read(cutInfoImage, cutInfoSize, slicing.count4, heap);
        if (!ok) Hw::cErrorLog::instance().warning("model file refused: cut information");
        else data->cutInfo = cutInfo;
    }

    if (!ok) {
        clear();
        data->clear();
        return false;
    }
    data->builder = this;
    return true;
}

// ---- the cache ----------------------------------------------------------------------

namespace {

using Work = cModelDataManager::_DATA_WORK;

struct Manager {
    Hw::cHwLFFreeListTemp<Work>* pool = nullptr;
    Hw::cHeap* heap = nullptr;
    lib::SetNode header;
    Work* head = nullptr;
    uint32_t count = 0;
    Hw::cCriticalSection lock;

    Manager() { lib::rbtree::resetHeader(&header); }
};

Manager gManager;

struct Guard {
    Guard() { gManager.lock.lock(); }
    ~Guard() { gManager.lock.unlock(); }
};

Work* workOf(lib::SetNode* node) { return reinterpret_cast<Work*>(node); }

Work* findWork(uintptr_t key)
{
    for (lib::SetNode* n = gManager.header.parent; !n->isNil;) {
        const uintptr_t k = workOf(n)->key;
        if (key == k) return workOf(n);
        n = key < k ? n->lesser : n->greater;
    }
    return nullptr;
}

void insertWork(Work* w)
{
    lib::SetNode* parent = &gManager.header;
    bool lesser = true;
    for (lib::SetNode* n = gManager.header.parent; !n->isNil;) {
        parent = n;
        lesser = w->key < workOf(n)->key;
        n = lesser ? n->lesser : n->greater;
    }
    lib::rbtree::link(&gManager.header, &w->node, parent, lesser);
}

void resetWork(Work* w)
{
    lib::rbtree::detachNode(&w->node);
    w->data.clear();
    w->builder = cModelDataBuilder{};
    w->key = 0;
    w->previous = w->next = nullptr;
}

void releaseModelRange(const void* address, uint32_t size) { cModelDataManager::releaseRange(address, size); }

}  // namespace

bool cModelDataManager::initialize(uint32_t count, Hw::cHeap* heap)
{
    finalize();
    ModelHelpers::initializeHalfTable();
    if (heap == nullptr || count == 0) return false;
    auto* pool = new (std::nothrow) Hw::cHwLFFreeListTemp<Work>();
    if (pool == nullptr || !pool->initialize(count, heap)) {
        delete pool;
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Work* w = new (pool->getRecord(i)) Work();
        resetWork(w);
    }
    gManager.lock.initialize();
    Guard guard;
    gManager.pool = pool;
    gManager.heap = heap;
    gManager.head = nullptr;
    gManager.count = 0;
    lib::rbtree::resetHeader(&gManager.header);
    Hw::ObjReadRelease::install(Hw::ObjReadRelease::kModels, &releaseModelRange);
    return true;
}

void cModelDataManager::finalize()
{
    if (gManager.pool == nullptr) return;
    Hw::ObjReadRelease::install(Hw::ObjReadRelease::kModels, nullptr);
    releaseRange(nullptr, SIZE_MAX);
    Hw::cHwLFFreeListTemp<Work>* pool = gManager.pool;
    {
        Guard guard;
        gManager.pool = nullptr;
        gManager.heap = nullptr;
    }
    for (uint32_t i = 0; i < pool->getCount(); ++i) pool->getRecord(i)->~Work();
    delete pool;
    gManager.lock.terminate();
}

cModelData* cModelDataManager::getModelData(const void* image, uint32_t imageSize, const void* cutInfoImage,
                                             uint32_t cutInfoSize)
{
    if (image == nullptr) return nullptr;
    Guard guard;
    const uintptr_t key = reinterpret_cast<uintptr_t>(image);
    if (Work* hit = findWork(key)) return &hit->data;
    if (gManager.pool == nullptr) return nullptr;
    Work* w = gManager.pool->pop();
    if (w == nullptr) {
        std::fprintf(stderr, "qtx: model data cache full (%u entries)\n", gManager.pool->getCount());
        return nullptr;
    }
    resetWork(w);
    const int32_t index = int32_t(gManager.pool->indexOfRecord(w));
    if (!w->builder.build(&w->data, image, imageSize, cutInfoImage, cutInfoSize, index, gManager.heap)) {
        resetWork(w);
        gManager.pool->push(w);
        return nullptr;
    }
    w->key = key;
    w->previous = nullptr;
    w->next = gManager.head;
    if (gManager.head) gManager.head->previous = w;
    gManager.head = w;
    ++gManager.count;
    insertWork(w);
    return &w->data;
}

void cModelDataManager::releaseRange(const void* address, std::size_t size)
{
    Guard guard;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(address);
    const uintptr_t end = size > UINTPTR_MAX - begin ? UINTPTR_MAX : begin + size;
    Work* w = gManager.head;
    for (uint32_t n = gManager.count; w != nullptr && n > 0; --n) {
        Work* next = w->next;
        if (w->key >= begin && w->key < end) {
            if (w->previous) w->previous->next = w->next;
            else gManager.head = w->next;
            if (w->next) w->next->previous = w->previous;
            --gManager.count;
            lib::rbtree::erase(&gManager.header, &w->node);
            w->data.clear();
            w->builder.clear();
            resetWork(w);
            if (gManager.pool && gManager.pool->contains(w)) gManager.pool->push(w);
        }
        w = next;
    }
}

uint32_t cModelDataManager::getCachedCount()
{
    Guard guard;
    return gManager.count;
}

int32_t cModelDataManager::getFreeCount()
{
    Guard guard;
    return gManager.pool ? gManager.pool->getFreeCount() : 0;
}
