#pragma once
// The tuning block of the stylised shading effects (outline colours per kind
// of object, edge detection, half-Lambert and special shadow terms, the
// shadow-mask display, the oil-paint, watercolour and Kuwahara filters,
// hatching). A reflected object: its class record lists one field
// descriptor per value (86 in all), so that tools list, read and change the
// values by name; nothing in the renderer reads them itself.
#include "lib/reflect/Reflection.h"

#include <cstdint>

class cShaderTestParam : public cObject {
public:
    // One of the three parameter sets.
    struct Set {
        float m_OutLineColPl1[4], m_OutLineColPl2[4];
        float m_OutLineColEm1[4], m_OutLineColEm2[4];
        float m_OutLineColEtc1[4], m_OutLineColEtc2[4];
        float m_OutLineColScr1[4], m_OutLineColScr2[4];
        float m_specialShadowPow[4];
        float m_edgeDetectionParam[4];
        float m_edgeDetectionParam2[4];
        int32_t m_HalfLambert[4];
        int32_t m_specialShadow[4];
        int32_t m_shadowMaskReverse;
        int32_t m_shadowMaskOutLineUse;
        int32_t m_toonLightUse;
        int32_t m_bEdgeDetection;
        int32_t m_bEdgeDetectionNormal;
    };
    static constexpr int kSets = 3;
    static constexpr int kFieldsPerSet = 24;
    static constexpr int kFieldCount = kSets * kFieldsPerSet + 14;
    static constexpr int kExtraFloats = 8;

    cShaderTestParam() = default;
    const ClassDescriptor* getClassDescriptor() const override;
    // The class record with its descriptors (built on first use).
    static ClassDescriptor* getClassInfo();
    // Builds the descriptor list into the record once.
    static void registerClass(ClassDescriptor* record);
    // The start-up values: the three sets and the filter values of the
    // table, the eight further floats 255, 2 and six times 1.
    void setDefaults();

    Set m_data[kSets] = {};
    float m_opParam[4] = {};
    float m_wcParam[4] = {};
    int32_t m_bOilPaint = 0;
    int32_t m_bWaterColor = 0;
    int32_t m_bKuwahara = 0;
    int32_t m_kuwaharaLv = 0;
    int32_t m_bShadowMaskShow = 0;
    int32_t m_bShadowMaskBlend = 0;
    int32_t m_bShadowMaskBlendAll = 0;
    float m_shadowMaskCol[4] = {};
    int32_t m_bOLC_DiffUse = 0;
    int32_t m_bOLC_AlbedoUse = 0;
    float m_shadowAlbedoRate = 0.0f;
    int32_t m_hatchUvType = 0;
    // Undescribed values.
    float m_extra[kExtraFloats] = {};
};

extern cShaderTestParam g_ShaderTestParam;
