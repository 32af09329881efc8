#include "model/Cloth.h"

#include <cmath>
#include <cstring>
#include <new>

#include "lib/xml/XmlBinary.h"
#include "model/ClothMath.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "system/mem/ResourceHeaps.h"

using namespace cloth;

namespace {

// Scratch and node arrays: 16-byte aligned blocks of the scene work heap.
template <class T>
T* allocArray(uint32_t count)
{
    void* p = g_SceneWorkHeap.allocate(size_t(count) * sizeof(T), 16);
    if (p == nullptr) return nullptr;
    std::memset(p, 0, size_t(count) * sizeof(T));
    return static_cast<T*>(p);
}
void freeArray(void* p)
{
    if (p != nullptr) g_SceneWorkHeap.free(p);
}

// Key readers: a missing key keeps what the record holds.
struct KeyReader {
    const cXmlBinary& xml;
    int32_t node;

    int32_t find(const char* key) const { return node < 0 ? -1 : xml.findChild(node, key); }
    bool has(const char* key) const { return find(key) >= 0; }
    void u32(const char* key, uint32_t* out) const
    {
        if (const int32_t n = find(key); n >= 0) xml.getNodeValueU32(n, out);
    }
    void u16(const char* key, uint16_t* out) const
    {
        if (const int32_t n = find(key); n >= 0) xml.getNodeValueU16(n, out);
    }
    void i32(const char* key, int32_t* out) const
    {
        if (const int32_t n = find(key); n >= 0) xml.getNodeValueI32(n, out);
    }
    void f32(const char* key, float* out) const
    {
        if (const int32_t n = find(key); n >= 0) xml.getNodeValueF32(n, out);
    }
    void vec3(const char* key, Hw::cVec3* out) const
    {
        if (const int32_t n = find(key); n >= 0) xml.getNodeValueVec3(n, &out->x);
    }
};

Hw::cVec4 point(const Hw::cVec3& v)
{
    return v4(v.x, v.y, v.z, 1.0f);
}

// Reads the record list of a hit or wind file into a scratch array and
// hands the records read to `build`. The count node's value must equal the
// list node's child count, else the file is rejected; a count of 0 or a
// missing count node builds nothing. `read` fills one record from its entry
// node and answers whether the record is kept.
template <class T, class Read, class Build>
void readList(const void* image, uint32_t size, const char* countKey, const char* listKey, Read read, Build build)
{
    cXmlBinary xml;
    if (image == nullptr || xml.attach(image, size) == 0) return;
    const int32_t countNode = xml.findChild(0, countKey);
    if (countNode < 0) return;
    uint32_t count = 0;
    xml.getNodeValueU32(countNode, &count);
    if (count == 0) return;
    const int32_t list = xml.findChild(0, listKey);
    if (list < 0 || uint32_t(xml.getChildCount(list)) != count) return;
    T* records = allocArray<T>(count);
    if (records == nullptr) return;
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const KeyReader entry{xml, xml.getChild(list, int32_t(i))};
        if (entry.node < 0) {
            freeArray(records);
            return;
        }
        new (&records[used]) T();
        if (read(entry, records[used])) ++used;
    }
    build(records, used);
    freeArray(records);
}

}  // namespace

cCloth::cCloth()
{
    initSettings(0);
}

void cCloth::initSettings(int keepRates)
{
    ready = 0;
    limitSpringRate = speedRate = stretchRate = 0.0f;
    bundleNum = bundleNum2 = 0;
    thickness = 0.0f;
    gravity = v4(0.0f, 0.0f, 0.0f, 1.0f);
    gravityPartNo = 0;
    firstBundleRate = hitAdjustRate = 0.0f;
    windVec = windOffset = v4(0.0f, 0.0f, 0.0f, 0.0f);
    windPartNo = 0;
    windSin = 0.0f;
    worldWindEnable = 0;
    noStretchy = 0;
    atCenter = lateAddMode = fixAxis = 0;
    parentGravity = 0;
    groundCheck = 0;
    groundOffset = 0.1f;
    grounded = 0;
    resetRequest = 0;
    if (keepRates == 0) {
        originalRate = 0.0f;
        expandMax = 1.5f;
    }
}

void cCloth::applyHeader(const ClothHeader& h)
{
    limitSpringRate = h.m_LimitSpringRate;
    speedRate = h.m_SpdRate;
    stretchRate = h.m_Stretchy;
    bundleNum = h.m_BundleNum;
    bundleNum2 = h.m_BundleNum2;
    thickness = h.m_Thick;
    gravity = point(h.m_GravityVec);
    gravityPartNo = h.m_GravityPartsNo;
    firstBundleRate = h.m_FirstBundleRate;
    windVec = point(h.m_WindVec);
    windPartNo = h.m_WindPartsNo;
    windOffset = point(h.m_WindOffset);
    windSin = h.m_WindSin;
    hitAdjustRate = h.m_HitAdjustRate;
    originalRate = h.m_OriginalRate;
    parentGravity = h.m_ParentGravity;
    fixAxis = h.m_FixAxis;
    noStretchy = h.m_bNoStretchy;
    worldWindEnable = h.m_bWorldWindEnable;
    atCenter = h.m_bAtCenter;
    lateAddMode = h.m_bLateAddMode;
    expandMax = h.m_ExpandMax;
}

bool cCloth::loadParam(const void* image, uint32_t size, cModelBase* cloth, cModelBase* owner, float parentShare)
{
    cXmlBinary xml;
    if (image == nullptr || xml.attach(image, size) == 0) return false;
    const KeyReader header{xml, xml.findChild(0, "CLOTH_HEADER")};
    if (header.node < 0) return false;

    ClothHeader h;
    header.u32("m_Num", &h.m_Num);
    header.f32("m_LimitSpringRate", &h.m_LimitSpringRate);
    header.f32("m_SpdRate", &h.m_SpdRate);
    header.f32("m_Stretchy", &h.m_Stretchy);
    header.u16("m_BundleNum", &h.m_BundleNum);
    header.u16("m_BundleNum2", &h.m_BundleNum2);
    header.f32("m_Thick", &h.m_Thick);
    header.vec3("m_GravityVec", &h.m_GravityVec);
    header.i32("m_GravityPartsNo", &h.m_GravityPartsNo);
    header.f32("m_FirstBundleRate", &h.m_FirstBundleRate);
    header.vec3("m_WindVec", &h.m_WindVec);
    header.i32("m_WindPartsNo", &h.m_WindPartsNo);
    header.vec3("m_WindOffset", &h.m_WindOffset);
    header.f32("m_WindSin", &h.m_WindSin);
    header.f32("m_HitAdjustRate", &h.m_HitAdjustRate);
    header.f32("m_OriginalRate", &h.m_OriginalRate);
    header.u32("m_ParentGravity", &h.m_ParentGravity);
    header.i32("m_FixAxis", &h.m_FixAxis);
    header.u32("m_bNoStretchy", &h.m_bNoStretchy);
    header.i32("m_bWorldWindEnable", &h.m_bWorldWindEnable);
    header.i32("m_bAtCenter", &h.m_bAtCenter);
    header.i32("m_bLateAddMode", &h.m_bLateAddMode);
    header.f32("m_ExpandMax", &h.m_ExpandMax);
    applyHeader(h);

    freeNodes();
    const int32_t list = xml.findChild(0, "CLOTH_WK_LIST");
    if (list < 0 || h.m_Num == 0) return true;
    // A list shorter than m_Num would leave default records, whose part
    // 0xFFF names no node part: such a node list is never built, and the
    // scratch array is never sized from the count alone.
    const uint32_t children = uint32_t(xml.getChildCount(list));
    if (children < h.m_Num) return true;
    ClothWkData* records = allocArray<ClothWkData>(h.m_Num);
    if (records == nullptr) return true;
    for (uint32_t i = 0; i < h.m_Num; ++i) {
        ClothWkData& r = records[i];
        new (&r) ClothWkData();
        const KeyReader entry{xml, xml.getChild(list, int32_t(i))};
        entry.u16("no", &r.no);
        entry.u16("noUp", &r.noUp);
        entry.u16("noDown", &r.noDown);
        entry.u16("noSide", &r.noSide);
        entry.u16("noPoly", &r.noPoly);
        entry.u16("noFix", &r.noFix);
        entry.f32("rotLimit", &r.rotLimit);
        entry.vec3("offset", &r.offset);
        entry.f32("m_OriginalRate", &r.m_OriginalRate);
    }
    if (!buildNodes(cloth, owner, records, h.m_Num, parentShare)) freeNodes();
    freeArray(records);
    return true;
}

bool cCloth::buildNodes(cModelBase* cloth, cModelBase* owner, const ClothWkData* records, uint32_t count,
                        float parentShare)
{
    if (cloth == nullptr) return false;
    nodes_ = allocArray<ClothNode>(count);
    if (nodes_ == nullptr) return false;
    nodeCount_ = count;
    auto findNode = [&](uint32_t self, uint16_t number) -> ClothNode* {
        for (uint32_t j = 0; j < count; ++j)
            if (j != self && nodes_[j].partNo == number) return &nodes_[j];
        return nullptr;
    };
    auto bind = [&](uint16_t number) { return cloth->getPartsRestModelPosition(number); };

    for (uint32_t i = 0; i < count; ++i) {
        const ClothWkData& r = records[i];
        ClothNode& n = nodes_[i];
        n.partNo = r.no;
        n.parentNo = r.noUp;
        n.childNo = r.noDown;
        n.sideNo = r.noSide;
        n.polyNo = r.noPoly;
        n.pinNo = r.noFix;
        n.limit = r.rotLimit;
        n.cosLimit = r.rotLimit >= 3.1415927f ? -2.0f : r.rotLimit < 0.0f ? 2.0f : std::cos(r.rotLimit);
        n.offset = point(r.offset);
        n.origRate = r.m_OriginalRate;
        n.part = cloth->getParts(r.no & 0xFFF);
        if (!clothPartSet(r.no) || n.part == nullptr) return false;
        if (clothPartSet(r.noDown)) {
            if (cloth->getParts(r.noDown & 0xFFF) == nullptr) return false;
            n.offset = sub(bind(r.noDown), bind(r.no));
            n.offset.w = 1.0f;
        } else if (clothPartSet(r.noUp)) {
            if (cloth->getParts(r.noUp & 0xFFF) == nullptr) return false;
            n.offset = sub(bind(r.no), bind(r.noUp));
            n.offset.w = 1.0f;
        }
        n.restLength = length3(n.offset);
        n.dir = normalised3(n.offset, unitY());
        n.parent = &n.anchor;
        const Hw::cMatrix& m = n.part->worldMatrix;
        n.anchor = row3(m);
        n.pos = add(transformNormal(n.offset, m), row3(m));
        n.prev = n.pos;
        n.speed = 1.0f;
        if (clothPartSet(r.noFix)) {
            n.pinPart = owner != nullptr ? owner->getParts(r.noFix & 0xFFF) : nullptr;
            // A pin part the owner lacks: the node is not pinned.
            if (n.pinPart == nullptr) n.pinNo = kNoPart;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        ClothNode& n = nodes_[i];
        n.share = 1.0f;
        if (!clothPartSet(n.parentNo)) continue;
        if (ClothNode* p = findNode(i, n.parentNo)) {
            n.parent = &p->pos;
            n.parentAcc = &p->acc;
            n.share = parentShare;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        ClothNode& n = nodes_[i];
        n.sideShare = 1.0f;
        if (!clothPartSet(n.sideNo)) continue;
        const uint16_t number = n.sideNo & 0xFFF;
        if (cloth->getParts(number) == nullptr) return false;
        if (ClothNode* s = findNode(i, number)) {
            if (n.sideNo & 0x8000) {
                n.side = s->parent;
                n.sideAcc = s->parentAcc;
            } else {
                n.side = &s->pos;
                n.sideAcc = &s->acc;
            }
        }
        n.sideRestLength = length3(sub(bind(number), bind(n.partNo)));
        n.sideShare = 0.5f;
    }
    for (uint32_t i = 0; i < count; ++i) {
        ClothNode& n = nodes_[i];
        if (!clothPartSet(n.polyNo)) continue;
        const uint16_t number = n.polyNo & 0xFFF;
        if (cloth->getParts(number) == nullptr) return false;
        if (ClothNode* p = findNode(i, number)) {
            n.polyA = p->parent;
            n.polyB = &p->pos;
        }
    }
    clothModel = cloth;
    gravityModel = owner;
    pinModel = owner;
    ready = 1;
    return true;
}

void cCloth::loadHit(const void* image, uint32_t size, cModelBase* owner)
{
    // An entry lacking one of its six keys is skipped.
    auto read = [](const KeyReader& entry, ClothHitData& r) {
        for (const char* key : {"p1", "p2", "weight", "radius", "offset1", "offset2"})
            if (!entry.has(key)) return false;
        entry.u16("p1", &r.p1);
        entry.u16("p2", &r.p2);
        entry.f32("weight", &r.weight);
        entry.f32("radius", &r.radius);
        entry.vec3("offset1", &r.offset1);
        entry.vec3("offset2", &r.offset2);
        return true;
    };
    readList<ClothHitData>(image, size, "CLOTH_AT_NUM", "CLOTH_AT_WK_LIST", read,
                           [&](const ClothHitData* records, uint32_t count) { buildHitSpheres(records, count, owner); });
}

bool cCloth::buildHitSpheres(const ClothHitData* records, uint32_t count, cModelBase* owner)
{
    freeHits();
    if (count == 0 || owner == nullptr) return false;
    hits_ = allocArray<ClothHitSphere>(count);
    if (hits_ == nullptr) return false;
    hitCount_ = count;
    for (uint32_t i = 0; i < count; ++i) {
        const ClothHitData& r = records[i];
        ClothHitSphere& s = hits_[i];
        s.p1 = r.p1;
        s.p2 = r.p2;
        s.weight = r.weight;
        s.radius = r.radius;
        s.offset1 = point(r.offset1);
        s.offset2 = point(r.offset2);
        s.centre = v4(0.0f, 0.0f, 0.0f, 0.0f);
        if (owner->getParts(r.p1) == nullptr || owner->getParts(r.p2) == nullptr) {
            freeHits();
            return false;
        }
    }
    hitModel = owner;
    return true;
}

void cCloth::loadWind(const void* image, uint32_t size, cModelBase* owner)
{
    auto read = [](const KeyReader& entry, ClothWindData& r) {
        entry.u32("WindType", &r.WindType);
        entry.i32("PartsNo", &r.PartsNo);
        entry.vec3("Offset", &r.Offset);
        entry.vec3("Offset2", &r.Offset2);
        entry.f32("Radius", &r.Radius);
        entry.f32("Power", &r.Power);
        entry.f32("Timer", &r.Timer);
        entry.f32("SwingRate", &r.SwingRate);
        entry.f32("SwingSpd", &r.SwingSpd);
        entry.f32("DelayMax", &r.DelayMax);
        entry.f32("RotMax", &r.RotMax);
        entry.f32("RotSpd", &r.RotSpd);
        entry.i32("RotType", &r.RotType);
        return true;
    };
    readList<ClothWindData>(image, size, "CLOTH_WIND_NUM", "CLOTH_WIND_WK_LIST", read,
                            [&](const ClothWindData* records, uint32_t count) { buildWinds(records, count, owner); });
}

void cCloth::buildWinds(const ClothWindData* records, uint32_t count, cModelBase* owner)
{
    if (count > kMaxWinds) count = kMaxWinds;
    for (uint32_t i = 0; i < count; ++i) {
        const ClothWindData& r = records[i];
        ClothWind& w = winds_[i];
        w = ClothWind();
        w.type = r.WindType;
        w.partNo = r.PartsNo;
        w.offset = point(r.Offset);
        w.offset2 = point(r.Offset2);
        w.radius = r.Radius;
        w.power = r.Power;
        w.timer = r.Timer;
        w.swingRate = r.SwingRate;
        w.swingSpeed = r.SwingSpd;
        w.delay = r.DelayMax;
        w.turnAmplitude = r.RotMax;
        w.turnSpeed = r.RotSpd;
        w.turnType = r.RotType;
    }
    windCount_ = count;
    windModel = owner;
}

void cCloth::freeNodes()
{
    freeArray(nodes_);
    nodes_ = nullptr;
    nodeCount_ = 0;
}

void cCloth::freeHits()
{
    freeArray(hits_);
    hits_ = nullptr;
    hitCount_ = 0;
}

void cCloth::release()
{
    freeHits();
    freeNodes();
}

bool cCloth::isDrivenByMotion(const void* motion, uint32_t size) const
{
    if (motion == nullptr) return false;
    if (nodeCount_ == 0 || nodes_ == nullptr) return true;
    const auto hasTrack = modelHooks().motionHasPartTrack;
    return hasTrack != nullptr && hasTrack(motion, size, nodes_[0].partNo);
}
