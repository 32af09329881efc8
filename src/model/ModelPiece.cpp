#include <algorithm>
#include <cstring>

#include "model/ModelData.h"
#include "system/mem/Heap.h"

namespace {

void freeBlock(const void* p)
{
    if (p) Hw::deallocate(const_cast<void*>(p));
}

template <class T>
void rearmTable(T* table, uint32_t count)
{
    for (uint32_t i = 0; table && i < count; ++i)
        if (table[i].marks[2]) table[i].marks[0] = 1;
}

// Frees the buffers of every record that owns them and is not a borrowed
// copy, then the table.
template <class T, class F>
void releaseTable(T*& table, uint32_t& count, F freeBuffers)
{
    for (uint32_t i = 0; table && i < count; ++i)
        if (table[i].marks[0] && !table[i].marks[1]) {
            freeBuffers(table[i]);
            table[i].marks[0] = 0;
        }
    freeBlock(table);
    table = nullptr;
    count = 0;
}

}  // namespace

void cModelPieceDesc::rearm()
{
    rearmTable(groups, groupCount);
    rearmTable(pair4, count4);
    rearmTable(pair6, count6);
    rearmTable(classes, classCount);
    ++generation;
}

void cModelPieceDesc::releaseOverrides()
{
    releaseTable(groups, groupCount, [](ModelVertexGroupRecord& r) {
        freeBlock(r.stream0);
        freeBlock(r.stream1);
        freeBlock(r.indices);
        r.stream0 = r.stream1 = nullptr;
        r.indices = nullptr;
    });
    releaseTable(pair4, count4, [](ModelSlice4& r) {
        freeBlock(r.address);
        r.address = nullptr;
    });
    releaseTable(pair6, count6, [](ModelSlice6& r) {
        freeBlock(r.first);
        freeBlock(r.second);
        r.first = r.second = nullptr;
    });
    releaseTable(classes, classCount, [](CutInfoClass& r) {
        freeBlock(r.values);
        r.values = nullptr;
    });
}

void cModelPieceDesc::clear()
{
    geometry.release();
    releaseOverrides();
    for (uint32_t i = 0; pair5 && i < count5; ++i) SliceRecord::releasePairList(pair5[i].pairs, pair5[i].pairCount);
    for (const void* p : {static_cast<const void*>(batches), static_cast<const void*>(meshes),
                          static_cast<const void*>(pair5), static_cast<const void*>(pair7),
                          static_cast<const void*>(pair8), static_cast<const void*>(boxes),
                          static_cast<const void*>(boxValues)})
        freeBlock(p);
    const uint32_t keptGeneration = generation;
    *this = cModelPieceDesc{};
    generation = keptGeneration;
}

void cModelPieceDesc::getBounds(float centre[4], float extent[4]) const
{
    float hi[3] = {0, 0, 0}, lo[3] = {0, 0, 0};
    for (uint32_t m = 0; meshes && m < meshCount; ++m)
        for (int k = 0; k < 3; ++k) {
            hi[k] = m == 0 || meshes[m].max[k] > hi[k] ? meshes[m].max[k] : hi[k];
            lo[k] = m == 0 || meshes[m].min[k] < lo[k] ? meshes[m].min[k] : lo[k];
        }
    for (int k = 0; k < 3; ++k) {
        centre[k] = (hi[k] + lo[k]) * 0.5f;
        extent[k] = (hi[k] - lo[k]) * 0.5f;
    }
    centre[3] = extent[3] = 1.0f;
}

bool buildPieceModelData(cModelData* out, cModelPieceDesc& piece, const cModelData& uncut, Hw::cHeap* heap)
{
    out->clear();
    piece.geometry.release();
    // The piece's own geometry, always in list mode.
    if (piece.groups && piece.groupCount >= 1 && piece.batches && piece.batchCount >= 1) {
        uint32_t stride0, stride1;
        cModelGeometry::computeStrides(piece.vertexFormat, &stride0, &stride1);
        cModelGeometry& g = piece.geometry;
        bool ok = g.allocate(piece.groupCount, piece.batchCount, heap);
        g.stride0 = uint8_t(stride0);
        g.stride1 = uint8_t(stride1);
        g.vertexFormat = piece.vertexFormat;
        g.strip = 0;
        for (uint32_t i = 0; ok && i < piece.groupCount; ++i) {
            const ModelVertexGroupRecord& r = piece.groups[i];
            ok = g.groups[i].create(r, piece.vertexFormat, stride0, stride1, size_t(stride0) * r.vertexCount,
                                    size_t(stride1) * r.vertexCount, heap);
        }
        if (!ok) {
            g.release();
            return false;
        }
        std::memcpy(g.batches, piece.batches, sizeof(ModelBatch) * piece.batchCount);
        out->geometry = &piece.geometry;
    }
    // What the piece shares with the uncut model.
    out->bones = uncut.bones;
    out->boneCount = uncut.boneCount;
    out->textures = uncut.textures;
    out->textureCount = uncut.textureCount;
    out->drawMatrixPart = uncut.drawMatrixPart;
    out->partIndexTable = uncut.partIndexTable;
    out->materials = uncut.materials;
    out->materialCount = uncut.materialCount;
    out->boneMaps = uncut.boneMaps;
    out->boneMapCount = uncut.boneMapCount;
    out->inverseBind = uncut.inverseBind;
    out->slicing.pair1 = uncut.slicing.pair1;
    out->slicing.count1 = uncut.slicing.count1;
    out->slicing.pair2 = uncut.slicing.pair2;
    out->slicing.count2 = uncut.slicing.count2;
    out->slicing.pair3 = uncut.slicing.pair3;
    out->slicing.count3 = uncut.slicing.count3;
    out->highestLod = 0;
    out->builder = uncut.builder;
    // What is the piece's own.
    out->cutInfo.classes = uncut.cutInfo.classes;
    out->cutInfo.classCount = uncut.cutInfo.classCount;
    out->cutInfo.boxes = piece.boxes;
    out->cutInfo.boxValues = piece.boxValues;
    out->cutInfo.boxCount = piece.boxCount;
    if (uncut.isSkinned()) {
        std::memcpy(out->centre, uncut.centre, sizeof(out->centre));
        std::memcpy(out->extent, uncut.extent, sizeof(out->extent));
    } else {
        piece.getBounds(out->centre, out->extent);
    }
    out->radius = std::max(out->extent[0], std::max(out->extent[1], out->extent[2]));
    out->meshes = piece.meshes;
    out->meshCount = piece.meshCount;
    out->lods = &piece.lods;
    out->slicing.pair4 = piece.pair4;
    out->slicing.count4 = piece.count4;
    out->slicing.pair5 = piece.pair5;
    out->slicing.count5 = piece.count5;
    out->slicing.pair6 = piece.pair6;
    out->slicing.count6 = piece.count6;
    out->slicing.pair7 = piece.pair7;
    out->slicing.count7 = piece.count7;
    out->slicing.pair8 = piece.pair8;
    out->slicing.count8 = piece.count8;
    out->slicing.pieceWord = piece.pieceWord;
    out->hasSlicing = piece.count4 > 0 ? 1 : 0;
    out->vertexFormat = piece.vertexFormat;
    out->pieceOverride = &piece;
    return true;
}
