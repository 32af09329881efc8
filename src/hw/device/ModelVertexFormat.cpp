#include "hw/device/ModelVertexFormat.h"

namespace {

using Hw::kDeclEnd;
using Hw::VertexElement;
using namespace platform;

constexpr VertexElement kElementsN[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsN1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsN2[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 28, kDeclFloat16x2, 0, kUsageTexCoord, 1},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNW[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNW1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNW2[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {1, 4, kDeclFloat16x2, 0, kUsageTexCoord, 1},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNT1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 20, kDeclUbyte4N, 0, kUsageTangent, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNT2[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 20, kDeclUbyte4N, 0, kUsageTangent, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 28, kDeclFloat16x2, 0, kUsageTexCoord, 1},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNTW1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 20, kDeclUbyte4N, 0, kUsageTangent, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNTW2[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 20, kDeclUbyte4N, 0, kUsageTangent, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {1, 4, kDeclFloat16x2, 0, kUsageTexCoord, 1},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNV[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4N, 0, kUsageColor, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNV1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4N, 0, kUsageColor, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNV2[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4N, 0, kUsageColor, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 28, kDeclFloat16x2, 0, kUsageTexCoord, 1},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNV2_B[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4N, 0, kUsageColor, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 28, kDeclFloat3, 0, kUsageTexCoord, 1},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNVW[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {1, 0, kDeclUbyte4N, 0, kUsageColor, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNVW1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {1, 0, kDeclUbyte4N, 0, kUsageColor, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNVW2[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {1, 0, kDeclUbyte4N, 0, kUsageColor, 0},
    {1, 4, kDeclFloat16x2, 0, kUsageTexCoord, 1},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNVW2_B[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {1, 0, kDeclUbyte4N, 0, kUsageColor, 0},
    {1, 4, kDeclFloat3, 0, kUsageTexCoord, 1},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNVT[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4N, 0, kUsageColor, 0},
    {0, 20, kDeclUbyte4N, 0, kUsageTangent, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNVT1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4N, 0, kUsageColor, 0},
    {0, 20, kDeclUbyte4N, 0, kUsageTangent, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNVT2[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4N, 0, kUsageColor, 0},
    {0, 20, kDeclUbyte4N, 0, kUsageTangent, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 28, kDeclFloat16x2, 0, kUsageTexCoord, 1},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNVT2B[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4N, 0, kUsageColor, 0},
    {0, 20, kDeclUbyte4N, 0, kUsageTangent, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {5, 0, kDeclFloat1, 0, kUsageTexCoord, 2},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNVTW1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 20, kDeclUbyte4N, 0, kUsageTangent, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {1, 0, kDeclUbyte4N, 0, kUsageColor, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsNVTW2[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 20, kDeclUbyte4N, 0, kUsageTangent, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {1, 4, kDeclFloat16x2, 0, kUsageTexCoord, 1},
    {1, 0, kDeclUbyte4N, 0, kUsageColor, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    kDeclEnd};
constexpr VertexElement kElementsS[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    kDeclEnd};
constexpr VertexElement kElements1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    kDeclEnd};
constexpr VertexElement kElementsB[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {2, 0, kDeclFloat3, 0, kUsageNormal, 0},
    {4, 0, kDeclFloat4, 0, kUsageTexCoord, 9},
    kDeclEnd};
constexpr VertexElement kElementsW[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    kDeclEnd};
constexpr VertexElement kElementsW1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    kDeclEnd};
constexpr VertexElement kElementsV1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4N, 0, kUsageColor, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    kDeclEnd};
constexpr VertexElement kElementsV2_B[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4N, 0, kUsageColor, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 28, kDeclFloat3, 0, kUsageTexCoord, 1},
    kDeclEnd};
constexpr VertexElement kElementsVW1[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {1, 0, kDeclUbyte4N, 0, kUsageColor, 0},
    kDeclEnd};
constexpr VertexElement kElementsVW2_B[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 12, kDeclFloat16x2, 0, kUsageTexCoord, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {1, 0, kDeclUbyte4N, 0, kUsageColor, 0},
    {1, 4, kDeclFloat3, 0, kUsageTexCoord, 1},
    kDeclEnd};
constexpr VertexElement kElements2_O[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 28, kDeclFloat16x2, 0, kUsageTexCoord, 1},
    kDeclEnd};
constexpr VertexElement kElementsW2_O[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0},
    {0, 24, kDeclUbyte4, 0, kUsageBlendIndices, 0},
    {0, 28, kDeclUbyte4N, 0, kUsageBlendWeight, 0},
    {0, 28, kDeclFloat16x2, 0, kUsageTexCoord, 1},
    kDeclEnd};

#define QTX_MODEL_FORMAT_LIST(name, list) kElements##list,
constexpr const VertexElement* kLists[cModelVertexFormatTable::kCount] = {
    QTX_MODEL_VERTEX_FORMATS(QTX_MODEL_FORMAT_LIST)};
#undef QTX_MODEL_FORMAT_LIST

}  // namespace

#define QTX_DEFINE_MODEL_FORMAT(name, list) \
    bool cModelVertexFormat##name::create() { return Hw::cVertexFormat::create(kElements##list); }
QTX_MODEL_VERTEX_FORMATS(QTX_DEFINE_MODEL_FORMAT)
#undef QTX_DEFINE_MODEL_FORMAT

cModelVertexFormatTable::cModelVertexFormatTable() = default;

// The members go in declaration order, so they end in the reverse order,
// each releasing its declaration.
cModelVertexFormatTable::~cModelVertexFormatTable() = default;

bool cModelVertexFormatTable::create()
{
    int index = 0;
#define QTX_CREATE_MODEL_FORMAT(name, list)               \
    if (!format##name##_.create()) return false;          \
    table_[index++] = &format##name##_;
    QTX_MODEL_VERTEX_FORMATS(QTX_CREATE_MODEL_FORMAT)
#undef QTX_CREATE_MODEL_FORMAT
    return true;
}

void cModelVertexFormatTable::release()
{
#define QTX_RELEASE_MODEL_FORMAT(name, list) format##name##_.release();
    QTX_MODEL_VERTEX_FORMATS(QTX_RELEASE_MODEL_FORMAT)
#undef QTX_RELEASE_MODEL_FORMAT
}

const Hw::VertexElement* cModelVertexFormatTable::elements(int index)
{
    return index >= 0 && index < kCount ? kLists[index] : nullptr;
}
