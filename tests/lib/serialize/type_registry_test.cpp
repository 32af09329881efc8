#include "lib/serialize/TypeRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lib::sany_detail::TypeNameAndId;
using lib::sany_detail::TypeRecord;
using lib::sany_detail::TypeRecordVisitor;
using lib::sany_detail::TypeRegistry;

struct Collect : TypeRecordVisitor {
    std::vector<std::string> names;
    std::vector<uint32_t> ids;
    void visit(const TypeNameAndId* e) override
    {
        names.push_back(e->name ? e->name : "(null)");
        ids.push_back(e->typeId);
    }
};

TEST(TypeRegistry, NameHashIsCrc32OfTheBytes)
{
    // Known CRC-32 values (zlib's crc32).
    EXPECT_EQ(lib::sany_detail::typeNameHash("int"), 0x1451DAB1u);
    EXPECT_EQ(lib::sany_detail::typeNameHash("123456789"), 0xCBF43926u);
    EXPECT_EQ(lib::sany_detail::typeNameHash(""), 0u);
    EXPECT_EQ(lib::sany_detail::typeNameHash(nullptr), 0u);
    EXPECT_NE(lib::sany_detail::typeNameHash("Int"), lib::sany_detail::typeNameHash("int"));
}

TEST(TypeRegistry, EmptyRegistryAnswersNothing)
{
    TypeRegistry reg;
    Collect c;
    EXPECT_TRUE(reg.empty());
    EXPECT_EQ(reg.findTypeById(7), nullptr);
    EXPECT_EQ(reg.findTypeByHash(123), nullptr);
    EXPECT_EQ(reg.typeNameOf(7), nullptr);
    EXPECT_EQ(reg.typeHashOf(7), 0u);
    EXPECT_EQ(reg.typeIdOf(123), 0u);
    EXPECT_EQ(reg.forEachType(c), 0u);
}

TEST(TypeRegistry, PushesAtTheFrontAndLaterRecordsWin)
{
    TypeRegistry reg;
    TypeRecord a(20, "A", 12, nullptr);
    TypeRecord b(21, "B", 16, nullptr);
    TypeRecord a2(20, "A2", 12, nullptr);  // same id as a
    reg.registerType(&a);
    reg.registerType(&b);
    Collect c;
    EXPECT_EQ(reg.forEachType(c), 2u);
    EXPECT_EQ(c.names, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(reg.findTypeByHash(b.nameHash), &b);
    EXPECT_EQ(reg.typeIdOf(a.nameHash), 20u);
    EXPECT_STREQ(reg.typeNameOf(21), "B");
    EXPECT_EQ(reg.typeHashOf(21), lib::sany_detail::typeNameHash("B"));

    reg.registerType(&a2);
    EXPECT_STREQ(reg.typeNameOf(20), "A2");

    // Registering twice changes nothing.
    reg.registerType(&b);
    Collect c2;
    EXPECT_EQ(reg.forEachType(c2), 3u);
    EXPECT_EQ(c2.names, (std::vector<std::string>{"A2", "B", "A"}));

    reg.unregisterType(&b);
    EXPECT_EQ(b.next, nullptr);
    Collect c3;
    EXPECT_EQ(reg.forEachType(c3), 2u);
    EXPECT_EQ(c3.names, (std::vector<std::string>{"A2", "A"}));
    reg.unregisterType(&a2);
    reg.unregisterType(&a);
}

TEST(TypeRegistry, UnregisterOnlyRecordAndRegisterAgain)
{
    TypeRegistry reg;
    TypeRecord a(30, "only", 8, nullptr);
    reg.registerType(&a);
    EXPECT_NE(a.next, nullptr);  // the end marker
    reg.unregisterType(&a);
    EXPECT_TRUE(reg.empty());
    EXPECT_EQ(a.next, nullptr);
    reg.unregisterType(&a);  // not registered: nothing
    reg.registerType(&a);
    EXPECT_EQ(reg.findTypeById(30), &a);
    reg.unregisterType(&a);
}

TEST(TypeRegistry, RecordsOfAnotherListAreNotUnlinked)
{
    TypeRegistry one, two;
    TypeRecord a(40, "a", 8, nullptr);
    TypeRecord b(41, "b", 8, nullptr);
    one.registerType(&a);
    two.registerType(&b);
    one.unregisterType(&b);  // b is not in `one`
    EXPECT_NE(b.next, nullptr);
    EXPECT_EQ(two.findTypeById(41), &b);
    two.unregisterType(&b);
    one.unregisterType(&a);
}

TEST(TypeRegistry, NullNameHasHashZeroAndIsFoundById)
{
    TypeRegistry reg;
    TypeRecord n(50, nullptr, 8, nullptr);
    EXPECT_EQ(n.nameHash, 0u);
    reg.registerType(&n);
    EXPECT_EQ(reg.findTypeById(50), &n);
    EXPECT_EQ(reg.typeNameOf(50), nullptr);
    Collect c;
    EXPECT_EQ(reg.forEachType(c), 1u);
    reg.unregisterType(&n);
}

}  // namespace
