// The collision filter: its layer table, the group rule, the program's pair
// rules and its ray rules.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "havok/collision/GroupFilterImplement.h"
#include "physics_test_support.h"

using namespace phystest;

namespace {

using GF = GroupFilterImplement;

// The table as written for the program: each layer and the layers it
// collides with (layer 0 with all).
const std::initializer_list<std::initializer_list<uint32_t>> kRows[32] = {
    /* 0 */ {},
    /* 1 */ {{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 19, 21, 25, 29, 30}},
    /* 2 */ {{0, 1, 11, 28}},
    /* 3 */ {{0, 1, 3, 6, 7, 8, 10, 11, 13, 17, 20}},
    /* 4 */ {{0, 1, 4, 11}},
    /* 5 */ {{0, 1, 11}},
    /* 6 */ {{0, 1, 3, 7, 8, 10, 11, 16, 17, 20, 23}},
    /* 7 */ {{0, 1, 3, 6, 7, 8, 10, 11, 17, 20, 23}},
    /* 8 */ {{0, 1, 3, 6, 7, 8, 10, 11, 20, 25}},
    /* 9 */ {{0, 1, 11, 20}},
    /* 10 */ {{0, 1, 3, 6, 7, 8, 10, 11, 20}},
    /* 11 */ {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 19, 25, 29, 30}},
    /* 12 */ {{0, 1, 11, 20}},
    /* 13 */ {{0, 1, 3, 11, 13, 20, 23}},
    /* 14 */ {{0, 1, 11, 14}},
    /* 15 */ {{0, 15}},
    /* 16 */ {{0, 6}},
    /* 17 */ {{0, 3, 6, 7, 11}},
    /* 18 */ {{0, 1}},
    /* 19 */ {{0, 1, 11}},
    /* 20 */ {{0, 3, 6, 7, 8, 9, 10, 12, 13, 20, 25}},
    /* 21 */ {{0, 1}},
    /* 22 */ {{0}},
    /* 23 */ {{0, 6, 7, 13}},
    /* 24 */ {{0}},
    /* 25 */ {{0, 1, 8, 11, 20, 25}},
    /* 26 */ {{0}},
    /* 27 */ {{0, 27}},
    /* 28 */ {{0, 2, 28}},
    /* 29 */ {{0, 1, 11}},
    /* 30 */ {{0, 1, 11}},
    /* 31 */ {{0}},
};

uint32_t expectedRow(uint32_t layer)
{
    if (layer == 0) return 0xffffffffu;
    uint32_t row = 0;
    for (const auto& list : kRows[layer])
        for (uint32_t l : list) row |= 1u << l;
    return row;
}

TEST(GroupFilter, LayerTableMatchesTheProgramsTable)
{
    GF filter;
    for (uint32_t layer = 0; layer < 32; ++layer)
        EXPECT_EQ(filter.getLayerRow(layer), expectedRow(layer)) << "layer " << layer;
    for (uint32_t a = 0; a < 32; ++a)
        for (uint32_t b = 0; b < 32; ++b)
            EXPECT_EQ(filter.isCollisionEnabled(a, b), ((expectedRow(a) >> b) & 1) != 0) << a << " vs " << b;
}

TEST(GroupFilter, GroupRuleOnFilterWords)
{
    GF filter;
    struct Case {
        const char* what;
        uint32_t a, b;
        bool collide;
    } cases[] = {
        {"sub-system 1 not colliding with 2 vs sub-system 2", GF::makeFilterInfo(11, 7, 1, 2), GF::makeFilterInfo(11, 7, 2, 0),
         false},
        {"both not-to-collide ids 0 collide whatever the layers", GF::makeFilterInfo(22, 7, 1, 0),
         GF::makeFilterInfo(24, 7, 2, 0), true},
        {"all four ids 0 never collide", GF::makeFilterInfo(11, 7), GF::makeFilterInfo(11, 7), false},
        {"other groups use the layers", GF::makeFilterInfo(11, 7), GF::makeFilterInfo(1, 8), true},
        {"group 0 on both uses the layers", GF::makeFilterInfo(22), GF::makeFilterInfo(11), false},
        {"layers 22 vs 0", GF::makeFilterInfo(22), GF::makeFilterInfo(0), true},
        {"dynamic vs static collection body", GF::makeFilterInfo(11), GF::makeFilterInfo(1), true},
        {"two layer-20 objects", GF::makeFilterInfo(20), GF::makeFilterInfo(20), true},
        {"layer 15 with itself", GF::makeFilterInfo(15), GF::makeFilterInfo(15), true},
        {"layer 15 with 11", GF::makeFilterInfo(15), GF::makeFilterInfo(11), false},
        {"layer 31 with 11", GF::makeFilterInfo(31), GF::makeFilterInfo(11), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filter.isCollisionEnabled(c.a, c.b), c.collide) << c.what;
        EXPECT_EQ(filter.isCollisionEnabled(c.b, c.a), c.collide) << c.what << " (swapped)";
    }
    for (uint32_t only0 : {22u, 24u, 26u, 31u})
        for (uint32_t other = 1; other < 32; ++other)
            EXPECT_FALSE(filter.isCollisionEnabled(GF::makeFilterInfo(only0), GF::makeFilterInfo(other)))
                << only0 << " vs " << other;
}

// One side of a pair: kind, layer and the record's fields.
struct Obj {
    bool phantom = false;
    uint32_t layer = 11;
    uint32_t group = 0;
    bool record = true;
    uint32_t flags = 0, attributes = 0, versus = 0, field6 = 0, mainAttr = 0, flagValue = 0, field40 = 0;
};

class FilterRules : public ::testing::Test {
protected:
    void SetUp() override { ensureHeaps(); }

    phys::WorldObject* make(const Obj& o)
    {
        uint32_t info = GF::makeFilterInfo(o.layer, o.group);
        phys::WorldObject* object = o.phantom ? static_cast<phys::WorldObject*>(makePhantom(info)) : makeBody(info);
        owned_.push_back(object);
        if (o.record) {
            RigidBodyUserData* r = attachRecord(object);
            r->setField(0, o.flags);
            r->setField(1, o.attributes);
            r->setField(2, o.versus);
            r->setField(6, o.field6);
            r->setField(9, o.mainAttr);
            r->setField(10, o.flagValue);
            r->setField(40, o.field40);
        }
        return object;
    }
    void TearDown() override
    {
        for (phys::WorldObject* o : owned_) o->removeReference();
    }

    ListenerScope listeners;
    GF filter;
    std::vector<phys::WorldObject*> owned_;
};

TEST_F(FilterRules, PairRules)
{
    auto phantom = [](uint32_t layer) {
        Obj o;
        o.phantom = true;
        o.layer = layer;
        return o;
    };
    auto body = [](uint32_t layer) {
        Obj o;
        o.layer = layer;
        return o;
    };
    auto with = [](Obj o, auto change) {
        change(o);
        return o;
    };
    struct Case {
        const char* what;
        Obj a, b;
        bool collide;
        bool symmetric;  // the same result with the pair given the other way
    } cases[] = {
        {"base: 11 vs 1", body(11), body(1), true, true},
        {"base: 22 vs 11", body(22), body(11), false, true},
        {"1: no-effect phantom vs entity", with(phantom(11), [](Obj& o) { o.flags = 0x100; }), body(11), false, true},
        {"1: no-effect phantom vs phantom", with(phantom(11), [](Obj& o) { o.flags = 0x100; }), phantom(11), true, true},
        {"1: 0x4100 phantom vs phantom on 11", with(phantom(2), [](Obj& o) { o.flags = 0x4100; }), phantom(11), false,
         true},
        {"1: 0x4100 phantom vs phantom on 28", with(phantom(2), [](Obj& o) { o.flags = 0x4100; }), phantom(28), true,
         true},
        {"2: FlagValue 1 vs layer 6", with(body(11), [](Obj& o) { o.flagValue = 1; }), body(6), false, true},
        {"3: FlagValue 2 vs layer 7", with(body(11), [](Obj& o) { o.flagValue = 2; }), body(7), false, true},
        {"3: FlagValue 2 with field 6 vs layer 10", with(body(11), [](Obj& o) { o.flagValue = 2, o.field6 = 1; }),
         body(10), false, true},
        {"3: FlagValue 2 without field 6 vs layer 10", with(body(11), [](Obj& o) { o.flagValue = 2; }), body(10), true,
         true},
        {"4: attribute 2 on layer 3 vs layer 20", with(body(3), [](Obj& o) { o.attributes = 2; }), body(20), false, true},
        {"4: attribute 2 on layer 9 vs layer 20", with(body(9), [](Obj& o) { o.attributes = 2; }), body(20), true, true},
        {"5: layer-28 entity vs layer 11 with 0x800000", body(28),
         with(body(11), [](Obj& o) { o.flagValue = 0x800000; }), true, true},
        {"5: layer-28 phantom vs layer 11 with 0x800000", phantom(28),
         with(body(11), [](Obj& o) { o.flagValue = 0x800000; }), true, true},
        {"5: layer-11 phantom keeps A against a layer-28 entity", with(phantom(11), [](Obj& o) { o.flagValue = 0x800000; }),
         body(28), false, true},
        {"6: attribute 8 vs flags 0x40000", with(body(22), [](Obj& o) { o.attributes = 8; }),
         with(body(24), [](Obj& o) { o.flags = 0x40000; }), true, true},
        {"7: layer 29 vs FlagValue 8", body(29), with(body(11), [](Obj& o) { o.flagValue = 8; }), false, true},
        {"8: layer 29 vs flags 0x200000", body(29), with(body(22), [](Obj& o) { o.flags = 0x200000; }), true, false},
        {"8: layer 19 vs FlagValue 1", body(19), with(body(11), [](Obj& o) { o.flagValue = 1; }), false, true},
        {"9: FlagValue 0x100 vs field 40 8", with(body(11), [](Obj& o) { o.flagValue = 0x100; }),
         with(body(11), [](Obj& o) { o.field40 = 8; }), false, true},
        {"10: FlagValue 0x80 vs field 40 0x10", with(body(11), [](Obj& o) { o.flagValue = 0x80; }),
         with(body(11), [](Obj& o) { o.field40 = 0x10; }), false, true},
        {"11: phantoms with field 40 4", with(phantom(11), [](Obj& o) { o.field40 = 4; }), phantom(11), false, true},
        {"11: entities with field 40 4", with(body(11), [](Obj& o) { o.field40 = 4; }), body(11), true, true},
        {"12: layer 17 vs FlagValue without 0x10000", body(17), body(11), false, false},
        {"12: layer 17 vs FlagValue 0x10000", body(17), with(body(11), [](Obj& o) { o.flagValue = 0x10000; }), true,
         false},
        {"12: layer 10 vs main attribute 8", body(10), with(body(22), [](Obj& o) { o.mainAttr = 8; }), true, true},
        {"12: layer 10 vs wall flag", body(10), with(body(24), [](Obj& o) { o.flags = 0x80000000u; }), true, true},
        {"13: layer-6 phantom vs layer 28 with 0x4000000", phantom(6),
         with(body(28), [](Obj& o) { o.flagValue = 0x4000000; }), true, false},
        {"14: FlagValue 0x8000 vs flags 4", with(body(11), [](Obj& o) { o.flags = 4; }),
         with(body(11), [](Obj& o) { o.flagValue = 0x8000; }), false, false},
        {"14: FlagValue 0x80000 vs flags 8", with(body(11), [](Obj& o) { o.flags = 8; }),
         with(body(11), [](Obj& o) { o.flagValue = 0x80000; }), false, false},
        {"15: versus masks 0x1 and 0x2", with(body(11), [](Obj& o) { o.flags = 0x40, o.versus = 1; }),
         with(body(11), [](Obj& o) { o.flags = 0x40, o.versus = 2; }), false, true},
        {"15: versus masks 0x3 and 0x2", with(body(11), [](Obj& o) { o.flags = 0x40, o.versus = 3; }),
         with(body(11), [](Obj& o) { o.flags = 0x40, o.versus = 2; }), true, true},
        {"15: versus off on one side", with(body(11), [](Obj& o) { o.flags = 0x40, o.versus = 1; }),
         with(body(11), [](Obj& o) { o.versus = 2; }), true, true},
        {"15: versus never opens a closed base", with(body(22), [](Obj& o) { o.flags = 0x40, o.versus = 3; }),
         with(body(11), [](Obj& o) { o.flags = 0x40, o.versus = 3; }), false, true},
        {"no records read as zero", with(body(11), [](Obj& o) { o.record = false; }),
         with(body(1), [](Obj& o) { o.record = false; }), true, true},
    };
    for (const Case& c : cases) {
        phys::WorldObject* a = make(c.a);
        phys::WorldObject* b = make(c.b);
        EXPECT_EQ(filter.isCollisionEnabled(*a, *b), c.collide) << c.what;
        if (c.symmetric) {
            EXPECT_EQ(filter.isCollisionEnabled(*b, *a), c.collide) << c.what << " (other order)";
        }
    }
}

TEST_F(FilterRules, RayRules)
{
    auto ray = [](uint32_t layer, uint32_t group = 0) {
        phys::RayInput r;
        r.filterInfo = GF::makeFilterInfo(layer, group);
        return r;
    };
    auto extended = [](uint32_t layer, uint32_t options, uint32_t versus = 0, uint32_t layerMask = 0) {
        phys::RayInput r;
        r.filterInfo = GF::makeFilterInfo(layer) | GF::kExtendedRayBit;
        r.optionBits = options;
        r.versusMask = versus;
        r.layerMask = layerMask;
        return r;
    };
    auto obj = [](uint32_t layer, uint32_t mainAttr = 0, uint32_t flagValue = 0, uint32_t flags = 0) {
        Obj o;
        o.layer = layer;
        o.mainAttr = mainAttr;
        o.flagValue = flagValue;
        o.flags = flags;
        return o;
    };
    Obj phantom20 = obj(20);
    phantom20.phantom = true;
    Obj grouped = obj(11);
    grouped.group = 9;
    Obj versus = obj(11, 0, 0, 0x40);
    versus.versus = 2;
    struct Case {
        const char* what;
        phys::RayInput ray;
        Obj target;
        bool hit;
    } cases[] = {
        {"layer 20 vs main attribute 5", ray(20), obj(20, 5), false},
        {"layer 20 vs main attribute 27", ray(20), obj(20, 27), true},
        {"layer 20 vs main attribute 27 on a layer it does not meet", ray(20), obj(11, 27), false},
        {"own system group", ray(11, 9), grouped, false},
        {"other system group", ray(11, 8), grouped, true},
        {"ray on 31", ray(31), obj(0), false},
        {"target on 31", ray(0), obj(31), false},
        {"option 2 vs layer 20", extended(20, 0x2), obj(20, 27), false},
        {"option 4 vs phantom", extended(20, 0x4), [&] { Obj o = phantom20; o.mainAttr = 27; return o; }(), false},
        {"option 8 vs FlagValue 0x100", extended(1, 0x8), obj(11, 0, 0x100), false},
        {"option 0x10 vs FlagValue 0x80", extended(1, 0x10), obj(11, 0, 0x80), false},
        {"option 0x20 vs layer 7", extended(1, 0x20), obj(7), false},
        {"option 0x40 vs layer 6", extended(1, 0x40), obj(6), false},
        {"option 0x80 vs FlagValue 1", extended(1, 0x80), obj(11, 0, 1), false},
        {"options unread without the extended bit", [] { phys::RayInput r; r.filterInfo = 1; r.optionBits = 0x20; return r; }(),
         obj(7), true},
        {"layer 29 vs FlagValue 8", ray(29), obj(11, 0, 8), false},
        {"layer 29 vs flags 0x200000", ray(29), obj(22, 0, 0, 0x200000), true},
        {"layer 19 vs FlagValue 1", ray(19), obj(11, 0, 1), false},
        {"layer 10 vs main attribute 8", ray(10), obj(22, 8), true},
        {"layer 26 vs entity", ray(26), obj(11), true},
        {"layer 26 vs phantom", ray(26), [&] { Obj o = obj(11); o.phantom = true; return o; }(), false},
        {"layer 26 vs FlagValue 0x20", ray(26), obj(11, 0, 0x20), false},
        {"layer 26 vs FlagValue 0x40000020", ray(26), obj(11, 0, 0x40000020), true},
        {"layer 26 vs FlagValue 0x4000", ray(26), obj(11, 0, 0x4000), false},
        {"layer 27 vs FlagValue 0x40000000", ray(27), obj(11, 0, 0x40000000), true},
        {"layer 27 base", ray(27), obj(11), false},
        {"layer 23 vs layer 20", ray(23), obj(20, 0, 0x80000000u), false},
        {"layer 23 vs FlagValue 0x80000000", ray(23), obj(11, 0, 0x80000000u), true},
        {"layer 23 otherwise", ray(23), obj(6), false},
        {"layer 21 vs FlagValue 0x4000", ray(21), obj(22, 0, 0x4000), true},
        {"layer 21 layer mask", extended(21, 0, 0, 1u << 22), obj(22), true},
        {"layer 21 base", ray(21), obj(22), false},
        {"versus 0x1 vs 0x2", extended(11, 0, 1), versus, false},
        {"versus 0x3 vs 0x2", extended(11, 0, 3), versus, true},
    };
    for (const Case& c : cases) {
        phys::WorldObject* target = make(c.target);
        EXPECT_EQ(filter.isRayEnabled(c.ray, *target), c.hit) << c.what;
    }
}

}  // namespace
