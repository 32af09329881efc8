// The reflected shading test parameters: the class record in the registry
// with its 86 descriptors in order, the start-up values, and changes made
// through a descriptor.
#include "hw/shader/ShaderTestParam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const ClassDescriptor* registered(const char* name)
{
    for (const ClassDescriptor* c = firstRegisteredClass(); c; c = c->next)
        if (c->name && std::strcmp(c->name, name) == 0) return c;
    return nullptr;
}

std::vector<const PropertyDescriptor*> fields(const ClassDescriptor* c)
{
    std::vector<const PropertyDescriptor*> out;
    for (const PropertyDescriptor* p = c->firstProperty; p; p = p->next) out.push_back(p);
    return out;
}

const PropertyDescriptor* field(const ClassDescriptor* c, const std::string& name)
{
    for (const PropertyDescriptor* p : fields(c))
        if (name == p->name) return p;
    return nullptr;
}

template <typename T>
T* at(cShaderTestParam& o, const PropertyDescriptor* p)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(&o) + p->offset);
}

}  // namespace

TEST(ShaderTestParam, TheRegistryListsTheEightySixFieldsInOrder)
{
    const ClassDescriptor* c = registered("cShaderTestParam");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, g_ShaderTestParam.getClassDescriptor());
    EXPECT_EQ(c->parent, &cObject::sClass);
    const auto list = fields(c);
    ASSERT_EQ(list.size(), 86u);
    const char* const set[] = {"m_OutLineColPl1",   "m_OutLineColPl2",      "m_OutLineColEm1",
                               "m_OutLineColEm2",   "m_OutLineColEtc1",     "m_OutLineColEtc2",
                               "m_OutLineColScr1",  "m_OutLineColScr2",     "m_specialShadowPow",
                               "m_edgeDetectionParam", "m_edgeDetectionParam2", "m_HalfLambert[0]",
                               "m_HalfLambert[1]",  "m_HalfLambert[2]",     "m_HalfLambert[3]",
                               "m_specialShadow[0]", "m_specialShadow[1]",  "m_specialShadow[2]",
                               "m_specialShadow[3]", "m_shadowMaskReverse", "m_shadowMaskOutLineUse",
                               "m_toonLightUse",    "m_bEdgeDetection",     "m_bEdgeDetectionNormal"};
    std::vector<std::string> want;
    for (int s = 0; s < 3; ++s)
        for (const char* n : set) want.push_back("m_data[" + std::to_string(s) + "]." + n);
    for (const char* n : {"m_bOilPaint", "m_bWaterColor", "m_opParam", "m_wcParam", "m_bKuwahara", "m_kuwaharaLv",
                          "m_bShadowMaskShow", "m_bShadowMaskBlend", "m_bShadowMaskBlendAll", "m_shadowMaskCol",
                          "m_bOLC_DiffUse", "m_bOLC_AlbedoUse", "m_shadowAlbedoRate", "m_hatchUvType"})
        want.push_back(n);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->name, want[i]) << i;
        EXPECT_EQ(list[i]->count, 1u);
        EXPECT_EQ(list[i]->flags, 6u);
    }
    // Type codes: vectors 11, integers 6, the one float 7.
    EXPECT_EQ(field(c, "m_data[1].m_edgeDetectionParam2")->type, 11u);
    EXPECT_EQ(field(c, "m_data[2].m_HalfLambert[3]")->type, 6u);
    EXPECT_EQ(field(c, "m_shadowAlbedoRate")->type, 7u);
    // Offsets land on the members.
    cShaderTestParam o;
    EXPECT_EQ(at<int32_t>(o, field(c, "m_data[1].m_HalfLambert[3]")), &o.m_data[1].m_HalfLambert[3]);
    EXPECT_EQ(at<float>(o, field(c, "m_wcParam")), o.m_wcParam);
    // The placement constructor of the registry.
    alignas(cShaderTestParam) unsigned char storage[sizeof(cShaderTestParam)];
    cObject* made = c->construct(storage);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClassDescriptor(), c);
    made->~cObject();
    EXPECT_EQ(c->construct(nullptr), nullptr);
}

TEST(ShaderTestParam, DefaultsAndSetsChangedOneByOne)
{
    cShaderTestParam o;
    o.setDefaults();
    const float edge2[4] = {1, 2, 2, 1};
    EXPECT_EQ(std::memcmp(o.m_data[0].m_edgeDetectionParam2, edge2, sizeof edge2), 0);
    EXPECT_EQ(o.m_data[2].m_specialShadowPow[3], 1.0f);
    EXPECT_EQ(o.m_opParam[0], 10.0f);
    EXPECT_EQ(o.m_opParam[1], 1.5f);
    EXPECT_EQ(o.m_wcParam[3], 2.0f);
    EXPECT_EQ(o.m_shadowMaskCol[1], 8.0f);
    EXPECT_EQ(o.m_shadowAlbedoRate, 1.0f);
    EXPECT_EQ(o.m_extra[0], 255.0f);
    EXPECT_EQ(o.m_extra[1], 2.0f);
    EXPECT_EQ(o.m_extra[7], 1.0f);
    // The three sets start equal.
    EXPECT_EQ(std::memcmp(&o.m_data[0], &o.m_data[1], sizeof o.m_data[0]), 0);
    EXPECT_EQ(std::memcmp(&o.m_data[0], &o.m_data[2], sizeof o.m_data[0]), 0);
    // A change through the registry reaches one set only.
    const ClassDescriptor* c = cShaderTestParam::getClassInfo();
    at<float>(o, field(c, "m_data[1].m_OutLineColEm2"))[2] = 0.75f;
    *at<int32_t>(o, field(c, "m_data[1].m_specialShadow[2]")) = 3;
    EXPECT_EQ(o.m_data[1].m_OutLineColEm2[2], 0.75f);
    EXPECT_EQ(o.m_data[1].m_specialShadow[2], 3);
    EXPECT_EQ(o.m_data[0].m_OutLineColEm2[2], 0.0f);
    EXPECT_EQ(o.m_data[2].m_specialShadow[2], 0);
    EXPECT_EQ(std::memcmp(&o.m_data[0], &o.m_data[2], sizeof o.m_data[0]), 0);
}
