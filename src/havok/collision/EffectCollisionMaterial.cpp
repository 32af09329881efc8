#include "havok/collision/EffectCollisionMaterial.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "havok/collision/RigidBodyUserData.h"
#include "lib/archive/InputBxmArchive.h"
#include "system/file/FilePackage.h"
#include "system/mem/ResourceHeaps.h"

namespace {
using Materials = EffectCollisionMaterialImplement::Materials;
using Unit = Materials::Unit;
using Other = Unit::Other;

EffectCollisionMaterial* g_instance = nullptr;

template <class T>
void readMember(sys::InputBxmArchive& a, const char* name, T& value)
{
    if (a.beginNode(name, lib::getTypeId<T>())) {
        a.serialize(value);
        a.endNode(name, lib::getTypeId<T>());
    }
}

// The children of the current node with the name.
int32_t countChildren(const sys::InputBxmArchive& a, const char* name)
{
    const cXmlBinary& r = a.reader();
    const int32_t node = a.currentElement();
    if (node < 0) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < r.getChildCount(node); ++i) {
        const char* child = r.getNodeNameText(r.getChild(node, i));
        if (child && std::strcmp(child, name) == 0) ++n;
    }
    return n;
}

// The six size classes, in file order.
constexpr const char* kSizeNames[6] = {"mostsmall", "small", "middle", "large", "mostlarge", "zero"};
template <class T>
void readSizes(sys::InputBxmArchive& a, T& mostsmall, T& small, T& middle, T& large, T& mostlarge, T& zero)
{
    T* values[6] = {&mostsmall, &small, &middle, &large, &mostlarge, &zero};
    for (int i = 0; i < 6; ++i) readMember(a, kSizeNames[i], *values[i]);
}

int32_t clampCount(int32_t given, int32_t present)
{
    if (given < 0) return 0;
    return given < present ? given : present;
}

void readUnit(sys::InputBxmArchive& a, Unit& u)
{
    readMember(a, "material", u.material);
    readSizes(a, u.mostsmall, u.small, u.middle, u.large, u.mostlarge, u.zero);
    int32_t others = 0;
    readMember(a, "countOfOthers", others);
    others = clampCount(others, countChildren(a, "others"));
    if (others == 0) return;
    u.others = new (&g_SceneWorkHeap) lib::AllocatedArray<Other>;
    if (!u.others) return;
    if (!u.others->allocate(static_cast<uint32_t>(others), &g_SceneWorkHeap)) {
        delete u.others;
        u.others = nullptr;
        return;
    }
    for (int32_t i = 0; i < others; ++i) {
        if (!a.beginNode("others", lib::getTypeId<Other>())) break;
        Other o;
        readMember(a, "objid", o.objid);
        readMember(a, "effect", o.effect);
        a.endNode("others", lib::getTypeId<Other>());
        u.others->pushBack(o);
    }
}
}  // namespace

// ------------------------------------------------------------- singleton --

bool EffectCollisionMaterial::create(const Hw::cFilePackage* package)
{
    if (!package) return createFromImage(nullptr, 0);
    return createFromImage(package->findFileDataAny(kFileName), package->findFileSizeAny(kFileName));
}

bool EffectCollisionMaterial::createFromImage(const void* image, uint32_t size)
{
    if (g_instance) return true;
    auto* table = new (&g_SceneWorkHeap) EffectCollisionMaterialImplement;
    if (!table) return false;
    if (image && !table->load(image, size))
        std::fprintf(stderr, "EffectCollisionMaterial: \"%s\" is damaged; the table is empty\n", kFileName);
    std::fprintf(stderr, "EffectCollisionMaterial: %d units\n", table->getMaterials().countOf);
    g_instance = table;
    return true;
}

EffectCollisionMaterial* EffectCollisionMaterial::getInstance() { return g_instance; }

void EffectCollisionMaterial::destroy()
{
    EffectCollisionMaterial* table = g_instance;
    g_instance = nullptr;
    delete table;
}

int32_t EffectCollisionMaterial::materialOfShapeKey(uint32_t shapeKey, const phys::Shape* shape)
{
    if (!shape || shape->getKind() != phys::ShapeKind::kMesh) return -1;
    if (shapeKey == phys::Shape::kNoShapeKey) return -1;
    const uint32_t part = shapeKey >> phys::Shape::kTriangleBits;
    const uint32_t triangle = shapeKey & ((1u << phys::Shape::kTriangleBits) - 1u);
    phys::Shape::MeshPartView view;
    if (!shape->getMeshPartView(part, &view) || triangle >= view.triangleCount) return -1;
    return static_cast<int32_t>(shape->getMaterial(shapeKey));
}

int32_t EffectCollisionMaterial::materialOfContact(const phys::WorldObject* object, uint32_t shapeKey)
{
    if (!object) return -1;
    const int32_t material = materialOfShapeKey(shapeKey, object->getShape());
    if (material != -1 || !object->isEntity()) return material;
    const RigidBodyUserData* r = RigidBodyUtil::getUserData(object);
    return r ? static_cast<int32_t>(r->getField(RigidBodyUserData::kMainAttrValue)) : 0;
}

// ------------------------------------------------------------------ table --

EffectCollisionMaterialImplement::~EffectCollisionMaterialImplement() { clear(); }

void EffectCollisionMaterialImplement::clear()
{
    if (materials_.units) {
        for (Unit* u : *materials_.units) {
            delete u->others;
            delete u;
        }
        delete materials_.units;
    }
    materials_ = Materials{};
}

bool EffectCollisionMaterialImplement::load(const void* image, uint32_t size)
{
    clear();
    sys::InputBxmArchive a;
    if (!a.open(image, size) || !a.beginNode("root", 0)) return false;
    if (!a.beginNode("effectCollision", lib::getTypeId<Materials>())) return true;
    Materials& m = materials_;
    readSizes(a, m.mostsmall, m.small, m.middle, m.large, m.mostlarge, m.zero);
    int32_t count = 0;
    readMember(a, "countOf", count);
    count = clampCount(count, countChildren(a, "unit"));
    if (count == 0) return true;
    m.units = new (&g_SceneWorkHeap) lib::AllocatedArray<Unit*>;
    if (!m.units) return false;
    if (!m.units->allocate(static_cast<uint32_t>(count), &g_SceneWorkHeap)) {
        delete m.units;
        m.units = nullptr;
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        auto* u = new (&g_SceneWorkHeap) Unit;
        if (!u) break;
        if (a.beginNode("unit", lib::getTypeId<Unit>())) {
            readUnit(a, *u);
            a.endNode("unit", lib::getTypeId<Unit>());
        }
        m.units->pushBack(u);
    }
    m.countOf = static_cast<int32_t>(m.units->size());
    return true;
}

uint32_t EffectCollisionMaterialImplement::findEffect(uint32_t* high, uint32_t* low, int32_t material, float size,
                                                      uint32_t objId, bool fallBack) const
{
    const Materials& m = materials_;
    const Unit* unit = nullptr;
    if (m.units)
        for (const Unit* u : *m.units)
            if (u->material == material) {
                unit = u;
                break;
            }
    if (!unit) return fallBack ? findEffect(high, low, -1, size, objId, false) : 0;
    uint32_t word;
    bool excepted = false;
    if (unit->others)
        for (const Other& o : *unit->others)
            if (o.objid == objId) {
                word = o.effect;
                excepted = true;
                break;
            }
    if (!excepted) {
        if (size <= m.zero) word = unit->zero;
        else if (size <= m.mostsmall) word = unit->mostsmall;
        else if (size <= m.small) word = unit->small;
        else if (size <= m.middle) word = unit->middle;
        else if (size <= m.large) word = unit->large;
        else word = unit->mostlarge;
    }
    if (high) *high = word & 0xFFFF0000u;
    if (low) *low = word & 0xFFFFu;
    return 1;
}
