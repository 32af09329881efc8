#pragma once
// The shared in-memory description of one model file (".wmb"), the builder
// that makes it from the file image, and the process-wide cache of them.
//
// A model's tables point into the file image, which must stay in memory as
// long as the model is cached; tables whose layout differs in memory are
// converted into allocations of the model-data heap.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "lib/message/HookSet.h"
#include "model/CutInfo.h"
#include "model/ModelGeometry.h"
#include "system/thread/CriticalSection.h"
#include "system/thread/LFFreeList.h"

namespace Hw {
class cHeap;
}

struct ModelBoneMap {
    const uint8_t* bones;
    uint8_t count;
};

struct ModelAddressCount {
    const uint8_t* address;
    uint32_t count;
};

struct ModelMesh {
    float max[4];
    float min[4];
    ModelAddressCount lists[4];
    const char* name;
    const uint8_t* materials;  // u16 material indices
    int32_t materialCount;

    uint16_t getMaterialIndex(int32_t i) const;
};

struct ModelMaterial {
    const char* shaderName;
    const uint8_t* textures;  // {u32 sampler kind, u32 texture-table index} pairs
    const void* parameters;
    const void* parameters2;
    int32_t textureCount;
    int32_t value1;
    int32_t value2;
    uint16_t settingIndex;
    uint16_t flags;
    uint32_t slicingMark;
};

// The LOD-list directory: levels 0 to 2 and the shadow casters. An entry is
// 16 bytes: u32 batch, u32 mesh, u16 material, u16 bone map, u8 animated
// parameter, u8 enabled, 2 bytes unused.
struct ModelLodDirectory {
    ModelAddressCount lists[4];
};

// Converted records of the slicing extension.
struct ModelSlice1 {
    const uint8_t* address;
    uint16_t a, b;
};
struct ModelSlice2 {
    float vectors[4][4];
    float last[3];
};
struct ModelSlice3 {
    const uint8_t* address;  // 64-byte records
    uint32_t count;
};
struct ModelSlice4 {
    float max[4];
    float min[4];
    uint32_t word0, word1;
    uint16_t half0, half1;
    uint8_t byte;
    const uint8_t* address;
    uint32_t words[4];
    uint8_t marks[3];  // owns (the slicer allocated a buffer in the record's place), borrowed, owned at creation
};
struct ModelSlice5 {
    uint32_t word;
    uint16_t half0, half1, half2;
    SliceRecord::PointerWord* pairs;  // owned copy, offsets made addresses
    uint32_t pairCount;
};
struct ModelSlice6 {
    const uint8_t* first;
    uint32_t word3;
    const uint8_t* second;
    uint32_t word4;
    uint8_t marks[3];  // owns both buffers, borrowed, owned at creation
};
struct ModelSlice7 {
    float min[4];
    float max[4];
    uint32_t words[6];
};
struct ModelSlice8 {
    uint32_t words[16];
    uint32_t tail[2];
    float floats[2];
    uint16_t halves[2];
    uint8_t byte;
};

struct ModelSlicingTables {
    ModelSlice1* pair1;
    uint32_t count1;
    uint32_t pieceWord;  // set only for cut pieces
    ModelSlice2* pair2;
    uint32_t count2;
    ModelSlice3* pair3;
    uint32_t count3;
    ModelSlice4* pair4;
    uint32_t count4;
    ModelSlice5* pair5;
    uint32_t count5;
    ModelSlice6* pair6;
    uint32_t count6;
    ModelSlice7* pair7;
    uint32_t count7;
    ModelSlice8* pair8;
    uint32_t count8;
    ModelAddressCount raw;
};

class cModelDataBuilder;

// The description of one cut piece, kept by the slicer: the piece's own
// geometry records, meshes, draw lists, slicing tables and cut-information
// box arrays. Its four override tables (vertex-group records, pair-4 and
// pair-6 records, class entries) answer the accessors of the piece's model
// data in place of the uncut model's, lending their records (below).
class cModelPieceDesc {
public:
    const cModelDataBuilder* source = nullptr;  // the uncut model's builder
    uint32_t vertexFormat = 0;
    // Override tables; each record ends with the marks owns, borrowed and
    // owned at creation. A vertex-group record owns its three data blocks,
    // a pair-4 record its address, a pair-6 record its two addresses, a
    // class entry its values.
    ModelVertexGroupRecord* groups = nullptr;
    uint32_t groupCount = 0;
    ModelSlice4* pair4 = nullptr;
    uint32_t count4 = 0;
    ModelSlice6* pair6 = nullptr;
    uint32_t count6 = 0;
    CutInfoClass* classes = nullptr;
    uint32_t classCount = 0;
    // The rest of the piece.
    ModelBatch* batches = nullptr;
    uint32_t batchCount = 0;
    ModelMesh* meshes = nullptr;
    uint32_t meshCount = 0;
    ModelLodDirectory lods = {};
    ModelSlice5* pair5 = nullptr;
    uint32_t count5 = 0;
    ModelSlice7* pair7 = nullptr;
    uint32_t count7 = 0;
    ModelSlice8* pair8 = nullptr;
    uint32_t count8 = 0;
    uint32_t pieceWord = 0;
    CutInfoBox* boxes = nullptr;
    uint32_t* boxValues = nullptr;
    uint32_t boxCount = 0;
    uint32_t generation = 0;
    cModelGeometry geometry;  // made by buildPieceModelData

    // Zeroes the draw lists and every table address and count.
    void clear();
    // Gives every record created as an owner its owns mark back; the
    // generation grows by one.
    void rearm();
    // Frees the buffers of every record that owns them and is not borrowed,
    // then the four override tables.
    void releaseOverrides();
    // The union of the mesh boxes as centre and half-extent (w = 1).
    void getBounds(float centre[4], float extent[4]) const;
};

// Every field of the shared record but the user count.
struct ModelDataRecord {
    float centre[4] = {};
    float extent[4] = {};
    float radius = 0.0f;
    int32_t highestLod = 0;
    int32_t drawMatrixPart = -1;
    cModelGeometry* geometry = nullptr;
    const uint8_t* bones = nullptr;  // 32-byte records of the file
    uint32_t boneCount = 0;
    const uint8_t* partIndexTable = nullptr;
    ModelMaterial* materials = nullptr;
    uint32_t materialCount = 0;
    const uint8_t* textures = nullptr;  // 8-byte records of the file
    uint32_t textureCount = 0;
    ModelBoneMap* boneMaps = nullptr;
    uint32_t boneMapCount = 0;
    ModelMesh* meshes = nullptr;
    uint32_t meshCount = 0;
    ModelLodDirectory* lods = nullptr;
    float (*inverseBind)[4] = nullptr;
    ModelSlicingTables slicing = {};
    uint32_t animatedParameterCount = 0;
    int32_t unused[2] = {-1, -1};
    uint32_t hasSlicing = 0;
    int32_t poolIndex = -1;
    CutInfoTable cutInfo;  // the header; the builder owns the arrays
    const void* pieceOverride = nullptr;
    cModelDataBuilder* builder = nullptr;
    uint32_t vertexFormat = 0;
    // The direction records of the model (112 bytes each, the direction
    // in the first four floats); read only while both counts are positive.
    // No loader fills them yet.
    const uint8_t* directionRecords = nullptr;
    uint32_t directionCount = 0;
    uint32_t directionActiveCount = 0;
};

class cModelData : public ModelDataRecord {
public:
    cModelData() = default;
    cModelData(const cModelData&) = delete;
    cModelData& operator=(const cModelData&) = delete;

    // Counted references of the model instances (and pose contexts) that use
    // the data. Takes one; false when the count would overflow.
    bool addReference()
    {
        int32_t n = users_.load(std::memory_order_relaxed);
        do {
            if (n == INT32_MAX) return false;
        } while (!users_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel));
        return true;
    }
    // Gives a reference back; nothing when none is held.
    void releaseReference()
    {
        int32_t n = users_.load(std::memory_order_relaxed);
        do {
            if (n <= 0) return;
        } while (!users_.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel));
    }
    int32_t referenceCount() const { return users_.load(std::memory_order_acquire); }

    // Every field back to a fresh record's (the user count stays).
    void clear() { static_cast<ModelDataRecord&>(*this) = ModelDataRecord{}; }

    // Part index of a 12-bit part number; 4095 when there is no table or the
    // part does not exist.
    uint32_t getPartsIndex(uint32_t partNumber) const;
    bool getBoneLocalPosition(int32_t bone, float out[4]) const;
    bool getBoneModelPosition(int32_t bone, float out[4]) const;
    uint16_t getBonePartNumber(int32_t bone) const;
    int16_t getBoneParent(int32_t bone) const;
    // The bone's slot in the model's part lookup; -1 past the table.
    int16_t getBoneSlot(int32_t bone) const;
    const uint8_t* getTextureTable() const { return textures; }
    uint32_t getTextureId(int32_t texture) const;
    const ModelMesh* getMesh(int32_t mesh) const;
    bool isSkinned() const { return (vertexFormat & ModelFormat::kSkin) != 0; }
    bool getVertexGroupRecord(int32_t group, ModelVertexGroupRecord* out) const;
    // The next three answer from a cut piece's override tables when there is
    // one, lending the record: the copy is marked borrowed and the source
    // stops owning its buffers until the piece is re-armed.
    bool getSlice4(int32_t index, ModelSlice4* out) const;
    bool getSlice6(int32_t index, ModelSlice6* out) const;
    bool getClassEntry(int32_t index, CutInfoClass* out) const;
    // The piece's re-arming (nothing without an override).
    void rearmPiece() const;

    bool hasGroup(int32_t index) const { return cutInfo.hasGroup(index); }
    int32_t findGroupIndex(int32_t index) const { return cutInfo.findGroupIndex(index); }
    int32_t findGroupValue(int32_t index) const { return cutInfo.findGroupValue(index); }

private:
    std::atomic<int32_t> users_{0};
};

class cModelDataBuilder {
public:
    const uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    cModelGeometry geometry;
    float radius = 0.0f;
    ModelMaterial* materials = nullptr;
    uint32_t materialCount = 0;
    ModelBoneMap* boneMaps = nullptr;
    uint32_t boneMapCount = 0;
    float (*inverseBind)[4] = nullptr;
    uint32_t boneCount = 0;
    ModelMesh* meshes = nullptr;
    uint32_t meshCount = 0;
    ModelLodDirectory* lods = nullptr;
    ModelSlicingTables slicing = {};
    CutInfoTable cutInfo;
    int32_t poolIndex = -1;

    // Checks the whole image, then builds `data` from it; false (and both
    // records cleared) on any failure, with a log line naming the field.
    bool build(cModelData* data, const void* image, uint32_t imageSize, const void* cutInfoImage,
               uint32_t cutInfoSize, int32_t poolIndex, Hw::cHeap* heap);
    // Frees every table and stream and zeroes the builder.
    void clear();
};

// Makes `out` the model data of a cut piece of the model built by
// `piece.source`: the piece's geometry (vertex and index buffers over its
// group records, list mode), its meshes, draw lists and slicing pairs 4-8;
// the uncut model's bones, textures, part table, materials, bone maps,
// inverse-bind offsets and slicing pairs 1-3. False (and `out` cleared) when
// a buffer cannot be made. Constant normals borrow scratch room of `heap`.
bool buildPieceModelData(cModelData* out, cModelPieceDesc& piece, const cModelData& uncut, Hw::cHeap* heap);

// Why an image was refused: the name of the field that failed, or null.
const char* validateModelImage(const void* image, uint32_t size);

class cModelDataManager {
public:
    struct _DATA_WORK {
        lib::SetNode node;
        cModelData data;
        cModelDataBuilder builder;
        uintptr_t key;
        _DATA_WORK* previous;
        _DATA_WORK* next;
    };

    // `count` pool entries from `heap` (the game passes 512); the same heap
    // takes the converted tables. False when the pool cannot be allocated.
    static bool initialize(uint32_t count, Hw::cHeap* heap);
    static void finalize();
    // The cached data of a file image of `imageSize` bytes, built on the
    // first call; the cut-info image of a later call for the same file is
    // ignored. Null for a bad or refused image, a full pool or a failed build.
    static cModelData* getModelData(const void* image, uint32_t imageSize, const void* cutInfoImage = nullptr,
                                    uint32_t cutInfoSize = 0);
    // Destroys every cached model whose image lies in [address, address + size).
    static void releaseRange(const void* address, std::size_t size);

    static uint32_t getCachedCount();
    static int32_t getFreeCount();
};
