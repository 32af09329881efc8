#include "hw/shader/ShaderTestParam.h"

#include <array>
#include <mutex>
#include <new>
#include <string>

cShaderTestParam g_ShaderTestParam;

namespace {

constexpr uint32_t kTypeInt = kPropI32, kTypeFloat = kPropF32, kTypeVector = kPropVec4b;
constexpr uint32_t kAttribute = 6;

cObject* constructShaderTestParam(void* storage) { return storage ? new (storage) cShaderTestParam() : nullptr; }

ClassDescriptor gClass = {"cShaderTestParam", uint32_t(sizeof(cShaderTestParam)), &cObject::sClass, nullptr,
                          nullptr, nullptr, &constructShaderTestParam};

std::array<PropertyDescriptor, cShaderTestParam::kFieldCount> gFields;
std::array<std::string, cShaderTestParam::kFieldCount> gNames;
std::once_flag gBuilt;

// Appends the descriptors of the class in their order.
class Builder {
public:
    explicit Builder(ClassDescriptor* record) : record_(record) {}
    void add(const std::string& name, uint32_t type, const void* field)
    {
        gNames[n_] = name;
        PropertyDescriptor& d = gFields[n_++];
        d = PropertyDescriptor{};
        d.name = gNames[n_ - 1].c_str();
        d.type = type;
        d.offset = uint32_t(static_cast<const char*>(field) - reinterpret_cast<const char*>(&layout_));
        d.count = 1;
        d.flags = kAttribute;
        addProperty(record_, &d);
    }
    const cShaderTestParam& layout() const { return layout_; }

private:
    ClassDescriptor* record_;
    size_t n_ = 0;
    cShaderTestParam layout_;
};

void build(ClassDescriptor* record)
{
    Builder b(record);
    const cShaderTestParam& o = b.layout();
    for (int s = 0; s < cShaderTestParam::kSets; ++s) {
        const cShaderTestParam::Set& set = o.m_data[s];
        const std::string p = "m_data[" + std::to_string(s) + "].";
        b.add(p + "m_OutLineColPl1", kTypeVector, set.m_OutLineColPl1);
        b.add(p + "m_OutLineColPl2", kTypeVector, set.m_OutLineColPl2);
        b.add(p + "m_OutLineColEm1", kTypeVector, set.m_OutLineColEm1);
        b.add(p + "m_OutLineColEm2", kTypeVector, set.m_OutLineColEm2);
        b.add(p + "m_OutLineColEtc1", kTypeVector, set.m_OutLineColEtc1);
        b.add(p + "m_OutLineColEtc2", kTypeVector, set.m_OutLineColEtc2);
        b.add(p + "m_OutLineColScr1", kTypeVector, set.m_OutLineColScr1);
        b.add(p + "m_OutLineColScr2", kTypeVector, set.m_OutLineColScr2);
        b.add(p + "m_specialShadowPow", kTypeVector, set.m_specialShadowPow);
        b.add(p + "m_edgeDetectionParam", kTypeVector, set.m_edgeDetectionParam);
        b.add(p + "m_edgeDetectionParam2", kTypeVector, set.m_edgeDetectionParam2);
        for (int i = 0; i < 4; ++i)
            b.add(p + "m_HalfLambert[" + std::to_string(i) + "]", kTypeInt, &set.m_HalfLambert[i]);
        for (int i = 0; i < 4; ++i)
            b.add(p + "m_specialShadow[" + std::to_string(i) + "]", kTypeInt, &set.m_specialShadow[i]);
        b.add(p + "m_shadowMaskReverse", kTypeInt, &set.m_shadowMaskReverse);
        b.add(p + "m_shadowMaskOutLineUse", kTypeInt, &set.m_shadowMaskOutLineUse);
        b.add(p + "m_toonLightUse", kTypeInt, &set.m_toonLightUse);
        b.add(p + "m_bEdgeDetection", kTypeInt, &set.m_bEdgeDetection);
        b.add(p + "m_bEdgeDetectionNormal", kTypeInt, &set.m_bEdgeDetectionNormal);
    }
    b.add("m_bOilPaint", kTypeInt, &o.m_bOilPaint);
    b.add("m_bWaterColor", kTypeInt, &o.m_bWaterColor);
    b.add("m_opParam", kTypeVector, o.m_opParam);
    b.add("m_wcParam", kTypeVector, o.m_wcParam);
    b.add("m_bKuwahara", kTypeInt, &o.m_bKuwahara);
    b.add("m_kuwaharaLv", kTypeInt, &o.m_kuwaharaLv);
    b.add("m_bShadowMaskShow", kTypeInt, &o.m_bShadowMaskShow);
    b.add("m_bShadowMaskBlend", kTypeInt, &o.m_bShadowMaskBlend);
    b.add("m_bShadowMaskBlendAll", kTypeInt, &o.m_bShadowMaskBlendAll);
    b.add("m_shadowMaskCol", kTypeVector, o.m_shadowMaskCol);
    b.add("m_bOLC_DiffUse", kTypeInt, &o.m_bOLC_DiffUse);
    b.add("m_bOLC_AlbedoUse", kTypeInt, &o.m_bOLC_AlbedoUse);
    b.add("m_shadowAlbedoRate", kTypeFloat, &o.m_shadowAlbedoRate);
    b.add("m_hatchUvType", kTypeInt, &o.m_hatchUvType);
}

void set4(float (&v)[4], float x, float y, float z, float w)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

// The program's static initialisation links the record into the registry.
const bool gRegistered = [] {
    ::registerClass(cShaderTestParam::getClassInfo());
    return true;
}();

}  // namespace

void cShaderTestParam::registerClass(ClassDescriptor* record)
{
    if (record == &gClass) std::call_once(gBuilt, [] { build(&gClass); });
    else if (record) build(record);
}

ClassDescriptor* cShaderTestParam::getClassInfo()
{
    registerClass(&gClass);
    return &gClass;
}

const ClassDescriptor* cShaderTestParam::getClassDescriptor() const { return getClassInfo(); }

void cShaderTestParam::setDefaults()
{
    for (Set& s : m_data) {
        s = Set{};
        set4(s.m_specialShadowPow, 1, 1, 1, 1);
        set4(s.m_edgeDetectionParam, 1, 1, 1, 1);
        set4(s.m_edgeDetectionParam2, 1, 2, 2, 1);
    }
    set4(m_opParam, 10, 1.5f, 1, 1);
    set4(m_wcParam, 2, 2, 1, 2);
    m_bOilPaint = m_bWaterColor = m_bKuwahara = m_kuwaharaLv = 0;
    m_bShadowMaskShow = m_bShadowMaskBlend = m_bShadowMaskBlendAll = 0;
    set4(m_shadowMaskCol, 2, 8, 1, 1);
    m_bOLC_DiffUse = m_bOLC_AlbedoUse = 0;
    m_shadowAlbedoRate = 1.0f;
    m_hatchUvType = 0;
    m_extra[0] = 255.0f;
    m_extra[1] = 2.0f;
    for (int i = 2; i < kExtraFloats; ++i) m_extra[i] = 1.0f;
}
