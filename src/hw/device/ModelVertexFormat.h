#pragma once
// The vertex formats of model and scenery meshes: 49 declarations, one class
// each, kept in one table indexed by the vertex-format index a shading
// setting carries. Stream 0 packs position (bytes 0-11), texture set 0
// (12-15), tangent (20-23), colour or blend indices (24-27) and texture set
// 1 or blend weights (28-31); stream 1 holds colour and texture set 1 of the
// skinned forms; stream 2 the normals. A form whose name ends in I has the
// same elements as the form without it, in an object of its own.
#include "hw/device/VertexFormat.h"

// X(class suffix, suffix of the form whose element list it uses), in index
// order.
#define QTX_MODEL_VERTEX_FORMATS(X) \
    X(N, N) \
    X(N1, N1) \
    X(N2, N2) \
    X(NI, N) \
    X(N1I, N1) \
    X(N2I, N2) \
    X(NW, NW) \
    X(NW1, NW1) \
    X(NW2, NW2) \
    X(NT1, NT1) \
    X(NT2, NT2) \
    X(NT1I, NT1) \
    X(NT2I, NT2) \
    X(NTW1, NTW1) \
    X(NTW2, NTW2) \
    X(NV, NV) \
    X(NV1, NV1) \
    X(NV2, NV2) \
    X(NVI, NV) \
    X(NV1I, NV1) \
    X(NV2I, NV2) \
    X(NV2_B, NV2_B) \
    X(NVW, NVW) \
    X(NVW1, NVW1) \
    X(NVW2, NVW2) \
    X(NVW2_B, NVW2_B) \
    X(NVT, NVT) \
    X(NVT1, NVT1) \
    X(NVT2, NVT2) \
    X(NVTI, NVT) \
    X(NVT1I, NVT1) \
    X(NVT2I, NVT2) \
    X(NVT2B, NVT2B) \
    X(NVTW1, NVTW1) \
    X(NVTW2, NVTW2) \
    X(S, S) \
    X(1, 1) \
    X(SI, S) \
    X(1I, 1) \
    X(B, B) \
    X(W, W) \
    X(W1, W1) \
    X(V1, V1) \
    X(V1I, V1) \
    X(V2_B, V2_B) \
    X(VW1, VW1) \
    X(VW2_B, VW2_B) \
    X(2_O, 2_O) \
    X(W2_O, W2_O)

#define QTX_DECLARE_MODEL_FORMAT(name, list)        \
    class cModelVertexFormat##name : public Hw::cVertexFormat { \
    public:                                         \
        using Hw::cVertexFormat::create;            \
        bool create() override;                     \
    };
QTX_MODEL_VERTEX_FORMATS(QTX_DECLARE_MODEL_FORMAT)
#undef QTX_DECLARE_MODEL_FORMAT

class cModelVertexFormatTable {
public:
    static constexpr int kCount = 49;

    cModelVertexFormatTable();
    ~cModelVertexFormatTable();
    cModelVertexFormatTable(const cModelVertexFormatTable&) = delete;
    cModelVertexFormatTable& operator=(const cModelVertexFormatTable&) = delete;

    // Creates the 49 in index order, entering each in the table once made;
    // false at the first failure (those made so far stay made).
    bool create();
    // Releases every declaration; the entries keep their objects, so a
    // later create makes them usable again.
    void release();
    // The format of index 0..48, null before it was created (or for an index
    // outside the table).
    Hw::cVertexFormat* getFormat(int index) const
    {
        return index >= 0 && index < kCount ? table_[index] : nullptr;
    }
    // The element list of index 0..48 (null outside).
    static const Hw::VertexElement* elements(int index);

private:
#define QTX_MODEL_FORMAT_MEMBER(name, list) cModelVertexFormat##name format##name##_;
    QTX_MODEL_VERTEX_FORMATS(QTX_MODEL_FORMAT_MEMBER)
#undef QTX_MODEL_FORMAT_MEMBER
    Hw::cVertexFormat* table_[kCount] = {};
};

// The one table of the program (constructed after the model shaders).
extern cModelVertexFormatTable g_ModelVertexFormatTable;
