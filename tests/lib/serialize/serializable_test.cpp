#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/hash/Crc32.h"
#include "lib/serialize/Serializable.h"
#include "lib/serialize/serial_env.h"

namespace {

using lib::StaticArray;
using lib::sany_detail::SerializableAnyImplT;
using serialtest::SerialTest;
using serialtest::textOf;
using Any = lib::SerializableAny<sys::MetaParamSystem::Allocator>;

template <class T>
std::string printed(T value)
{
    SerializableAnyImplT<T> holder(value);
    StaticArray<char, 256> out;
    EXPECT_TRUE(holder.writeText(out));
    EXPECT_EQ(out.size() == 0 ? 'x' : out[out.size() - 1], '\0');
    return textOf(out);
}

TEST_F(SerialTest, ScalarsPrint)
{
    EXPECT_EQ(printed<char>(-1), "-1");
    EXPECT_EQ(printed<signed char>(-128), "-128");
    EXPECT_EQ(printed<unsigned char>(255), "0xff");
    EXPECT_EQ(printed<short>(-300), "-300");
    EXPECT_EQ(printed<unsigned short>(4096), "0x1000");
    EXPECT_EQ(printed<int>(-5), "-5");
    EXPECT_EQ(printed<unsigned int>(10), "0xa");
    EXPECT_EQ(printed<long long>(-1234567890123ll), "-1234567890123");
    EXPECT_EQ(printed<unsigned long long>(0x1234567890ull), "0x1234567890");
    EXPECT_EQ(printed<float>(0.5f), "0.5");
    EXPECT_EQ(printed<double>(3.0), "3");
    EXPECT_EQ(printed<double>(0.0000001), "0");
    EXPECT_EQ(printed<bool>(true), "1");
}

template <class T>
void expectRead(const char* text, bool ok, T start, T expected)
{
    SCOPED_TRACE(text);
    SerializableAnyImplT<T> holder(start);
    EXPECT_EQ(holder.readText(text), ok);
    EXPECT_EQ(holder.value(), expected);
    T free = start;
    EXPECT_EQ(lib::fromText(free, text), ok);
    EXPECT_EQ(free, expected);
}

TEST_F(SerialTest, ScalarsRead)
{
    expectRead<int>("0x10", true, 0, 16);
    expectRead<unsigned short>("-1", true, 0, 65535);
    expectRead<unsigned char>("300", true, 0, 44);
    expectRead<bool>("2", true, false, true);
    expectRead<int>("5 6", true, 0, 5);
    expectRead<int>("5x", false, 9, 9);
    expectRead<int>("", false, 9, 9);
    expectRead<unsigned int>("4294967296", true, 1, 0);
    expectRead<long long>("-0x10", false, 3, 3);
    expectRead<char>("65", true, 0, 'A');
    expectRead<signed char>("-129", true, 0, 127);
    expectRead<short>("0xffff", true, 0, -1);
    expectRead<unsigned long long>("-1", true, 0, ~0ull);
    expectRead<float>("0.5", true, 0.f, 0.5f);
    expectRead<double>(".25", true, 0.0, 0.25);
    expectRead<double>("1e3", false, 7.0, 7.0);

    // A bool read from 2 prints as 1.
    SerializableAnyImplT<bool> b(false);
    ASSERT_TRUE(b.readText("2"));
    StaticArray<char, 8> out;
    ASSERT_TRUE(b.writeText(out));
    EXPECT_EQ(textOf(out), "1");
}

TEST_F(SerialTest, FreeScalarFunctions)
{
    // The serialization function reports true whatever the archive answered.
    lib::TextInputArchive in("x");
    int v = 3;
    EXPECT_TRUE(lib::serialize(in, v));
    EXPECT_EQ(v, 3);
    unsigned short u = 0;
    lib::TextInputArchive in2("0x10");
    EXPECT_TRUE(lib::serialize(in2, u));
    EXPECT_EQ(u, 16);
    // The text writer appends the token and a zero byte.
    StaticArray<char, 16> out;
    double d = 0.75;
    EXPECT_TRUE(lib::toText(d, out));
    char c = -2;
    EXPECT_TRUE(lib::toText(c, out));
    EXPECT_EQ(std::string(out.data(), out.size()), std::string("0.75\0 -2\0", 9));
}

TEST_F(SerialTest, WriteTextFailsWithoutRoom)
{
    SerializableAnyImplT<int> v(12345);
    StaticArray<char, 5> exact;  // the digits fit, the zero does not
    EXPECT_FALSE(v.writeText(exact));
    StaticArray<char, 3> tooSmall;
    EXPECT_FALSE(v.writeText(tooSmall));
    // writeText appends after a separating space.
    StaticArray<char, 16> out;
    out.pushBack('x');
    EXPECT_TRUE(v.writeText(out));
    EXPECT_EQ(std::string(out.data(), out.size()), std::string("x 12345\0", 8));
}

TEST_F(SerialTest, HolderSizesAndClones)
{
    SerializableAnyImplT<long long> ll(1);
    SerializableAnyImplT<int> i(1);
    EXPECT_EQ(ll.getSize(), sizeof(SerializableAnyImplT<long long>));
    EXPECT_EQ(i.getSize(), sizeof(SerializableAnyImplT<int>));
    EXPECT_EQ(i.cloneTo(nullptr), nullptr);

    SerializableAnyImplT<Hw::cVec4> v(Hw::cVec4{{1, 2, 3}, 4});
    alignas(32) unsigned char memory[sizeof(SerializableAnyImplT<Hw::cVec4>)];
    auto* clone = static_cast<lib::sany_detail::SerializableAnyImpl*>(v.cloneTo(memory));
    ASSERT_EQ(static_cast<void*>(clone), static_cast<void*>(memory));
    EXPECT_EQ(clone->getSize(), v.getSize());
    EXPECT_EQ(clone->getTypeId(), lib::getTypeId<Hw::cVec4>());
    const auto* c = static_cast<const Hw::cVec4*>(clone->getValuePtr());
    EXPECT_EQ(c->x, 1);
    EXPECT_EQ(c->w, 4);
    clone->~SerializableAnyImpl();
}

const char* const kRegisteredNames[] = {
    "bool",          "char",         "signed char",    "unsigned char",  "short",
    "unsigned short", "int",         "unsigned int",   "long long",      "unsigned long long",
    "float",         "double",       "sys::String",    "sys::StdString", "sys::MetaParam",
    "cVec3",         "cVec4",        "sys::Vec4w",     "sys::Angle",     "sys::AngleVec3",
    "sys::AngleVec4", "eObjId",      "DynamicIntArray", "DynamicVec3Array", "DynamicStringArray",
};

TEST_F(SerialTest, RegistryHoldsEveryTypeNewestFirst)
{
    struct Names : lib::sany_detail::TypeRecordVisitor {
        std::vector<std::string> names;
        void visit(const lib::sany_detail::TypeNameAndId* e) override { names.push_back(e->name); }
    } visitor;
    const uint32_t count = lib::sany_detail::forEachType(visitor);
    const std::vector<std::string> expected(std::rbegin(kRegisteredNames), std::rend(kRegisteredNames));
    EXPECT_EQ(count, 25u);
    EXPECT_EQ(visitor.names, expected);

    for (uint32_t id = 1; id <= 12; ++id) {
        SCOPED_TRACE(id);
        const auto* r = lib::sany_detail::findTypeById(id);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, kRegisteredNames[id - 1]);
        EXPECT_EQ(r->nameHash, CalcCrc32String(kRegisteredNames[id - 1]));
        EXPECT_EQ(lib::sany_detail::typeIdOf(r->nameHash), id);
    }
    EXPECT_EQ(lib::sany_detail::typeIdOf(CalcCrc32String("int")), 7u);
    EXPECT_EQ(lib::sany_detail::typeHashOf(7), CalcCrc32String("int"));
    EXPECT_STREQ(lib::sany_detail::typeNameOf(lib::getTypeId<Hw::cVec3>()), "cVec3");
    EXPECT_EQ(lib::sany_detail::findTypeByHash(CalcCrc32String("cVec3"))->holderSize,
              sizeof(SerializableAnyImplT<Hw::cVec3>));
    EXPECT_EQ(lib::sany_detail::findTypeByHash(CalcCrc32String("sys::MetaParam"))->holderSize,
              sizeof(SerializableAnyImplT<lib::MetaParam>));
    EXPECT_EQ(lib::sany_detail::findTypeByHash(CalcCrc32String("nothing")), nullptr);
}

// Writes the holder through a text archive and reads it into a fresh one.
std::string throughText(Any& value, Any& back)
{
    StaticArray<char, 4096> out;
    lib::TextOutputArchive o(&out);
    EXPECT_TRUE(value.serialize(o));
    const std::string t = textOf(out);
    lib::TextInputArchive in(t.data(), t.data() + t.size());
    EXPECT_TRUE(back.serialize(in));
    return t;
}

template <class T>
void roundTrip(T value)
{
    Any a, b;
    ASSERT_TRUE(a.set(value));
    const std::string t = throughText(a, b);
    SCOPED_TRACE(t);
    ASSERT_EQ(b.getTypeId(), lib::getTypeId<T>());
    ASSERT_NE(b.get<T>(), nullptr);
    EXPECT_EQ(*b.get<T>(), value);
    char code[16];
    std::snprintf(code, sizeof code, "0x%x", CalcCrc32String(lib::sany_detail::ValueKind<T>::kName));
    EXPECT_EQ(t.substr(0, t.find(' ')), code);
}

TEST_F(SerialTest, EveryScalarThroughTheRegistryByStoredCode)
{
    roundTrip<bool>(true);
    roundTrip<char>(-7);
    roundTrip<signed char>(-128);
    roundTrip<unsigned char>(200);
    roundTrip<short>(-32768);
    roundTrip<unsigned short>(65535);
    roundTrip<int>(-2147483647);
    roundTrip<unsigned int>(0xDEADBEEFu);
    roundTrip<long long>(-4611686018427387904ll);
    roundTrip<unsigned long long>(0xFEDCBA9876543210ull);
    roundTrip<float>(-1.25f);
    roundTrip<double>(12345.5);
}

TEST_F(SerialTest, HolderFormAndCodes)
{
    Any empty;
    StaticArray<char, 32> out;
    lib::TextOutputArchive o(&out);
    EXPECT_TRUE(empty.serialize(o));
    EXPECT_EQ(textOf(out), "0x0");

    // Code 0 keeps the value held before.
    Any held;
    ASSERT_TRUE(held.set(5));
    lib::TextInputArchive zero("0x0");
    EXPECT_TRUE(held.serialize(zero));
    ASSERT_NE(held.get<int>(), nullptr);
    EXPECT_EQ(*held.get<int>(), 5);

    // An unregistered code fails and keeps the value.
    lib::TextInputArchive unknown("0x12345 7");
    EXPECT_FALSE(held.serialize(unknown));
    EXPECT_EQ(*held.get<int>(), 5);

    // A missing code fails.
    lib::TextInputArchive none("");
    EXPECT_FALSE(held.serialize(none));

    // A failed body still gives a new value (create succeeds): the value is
    // the value-initialised one.
    char text[32];
    std::snprintf(text, sizeof text, "0x%x zz", CalcCrc32String("int"));
    lib::TextInputArchive badBody(text);
    Any fresh;
    EXPECT_TRUE(fresh.serialize(badBody));
    ASSERT_NE(fresh.get<int>(), nullptr);
    EXPECT_EQ(*fresh.get<int>(), 0);
}

TEST_F(SerialTest, CopiesAreIndependent)
{
    Any a;
    ASSERT_TRUE(a.set(Hw::cVec3{1, 2, 3}));
    Any b(a);
    ASSERT_NE(b.get<Hw::cVec3>(), nullptr);
    b.get<Hw::cVec3>()->x = 9;
    EXPECT_EQ(a.get<Hw::cVec3>()->x, 1);
    EXPECT_EQ(b.get<float>(), nullptr);
    Any e;
    Any e2(e);
    EXPECT_TRUE(e2.empty());
    a = e;
    EXPECT_TRUE(a.empty());
}

TEST_F(SerialTest, NoHeapGivesEmptyHolders)
{
    sys::StringSystem::instance().shutdownMetaParam();
    Any a;
    EXPECT_FALSE(a.set(1));
    EXPECT_TRUE(a.empty());
    char text[32];
    std::snprintf(text, sizeof text, "0x%x 5", CalcCrc32String("int"));
    lib::TextInputArchive in(text);
    EXPECT_FALSE(a.serialize(in));
    EXPECT_TRUE(a.empty());
}

template <class T>
std::string textOfValue(const T& value)
{
    SerializableAnyImplT<T> holder(value);
    StaticArray<char, 256> out;
    EXPECT_TRUE(holder.writeText(out));
    return textOf(out);
}

TEST_F(SerialTest, VectorKinds)
{
    EXPECT_EQ(textOfValue(Hw::cVec3{1, 0.5f, -2}), "1 0.5 -2");
    EXPECT_EQ(textOfValue(Hw::cVec4{{1, 2, 3}, 4}), "1 2 3");
    EXPECT_EQ(textOfValue(sys::Vec4w{1, 2, 3, 4}), "1 2 3 4");
    EXPECT_EQ(textOfValue(sys::Angle{0.5f}), "0.5");
    EXPECT_EQ(textOfValue(sys::AngleVec3{1, 2, 3}), "1 2 3");
    EXPECT_EQ(textOfValue(sys::AngleVec4{1, 2, 3, 4}), "1 2 3");

    SerializableAnyImplT<sys::Vec4w> w(sys::Vec4w{9, 9, 9, 9});
    EXPECT_TRUE(w.readText("1 2 3"));
    EXPECT_EQ(w.value().w, 1.0f);
    EXPECT_EQ(w.value().z, 3.0f);
    SerializableAnyImplT<Hw::cVec4> v4(Hw::cVec4{{9, 9, 9}, 9});
    EXPECT_TRUE(v4.readText("1 2 3"));
    EXPECT_EQ(v4.value().w, 1.0f);
    SerializableAnyImplT<Hw::cVec3> v3(Hw::cVec3{9, 9, 9});
    EXPECT_FALSE(v3.readText("1 x"));
    EXPECT_EQ(v3.value().x, 1.0f);  // reset, then x read before the failure
    EXPECT_EQ(v3.value().y, 0.0f);
    SerializableAnyImplT<sys::AngleVec3> a3(sys::AngleVec3{9, 9, 9});
    EXPECT_FALSE(a3.readText("1 2"));
    EXPECT_EQ(a3.value().z, 9.0f);  // no reset for angles
}

TEST_F(SerialTest, StringKinds)
{
    SerializableAnyImplT<lib::HashedString<>> s(lib::HashedString<>("a b"));
    StaticArray<char, 16> out;
    EXPECT_TRUE(s.writeText(out));
    EXPECT_EQ(std::string(out.data(), out.size()), std::string("a b\0", 4));
    EXPECT_TRUE(s.readText("x y z"));
    EXPECT_STREQ(s.value().c_str(), "x y z");
    SerializableAnyImplT<lib::HashedString<>> null(lib::HashedString<>{});
    StaticArray<char, 4> nullOut;
    EXPECT_TRUE(null.writeText(nullOut));
    EXPECT_EQ(nullOut.size(), 1u);
    StaticArray<char, 3> small;
    EXPECT_FALSE(s.writeText(small));

    SerializableAnyImplT<sys::StdString> std(sys::StdString("q \"r\""));
    StaticArray<char, 16> out2;
    EXPECT_TRUE(std.writeText(out2));
    EXPECT_EQ(textOf(out2), "q \"r\"");

    // Through an archive strings are tokens, quoted where needed.
    Any a, b;
    ASSERT_TRUE(a.set(lib::HashedString<>("two words")));
    const std::string t = throughText(a, b);
    EXPECT_NE(t.find("\"two words\""), std::string::npos);
    ASSERT_NE(b.get<lib::HashedString<>>(), nullptr);
    EXPECT_STREQ(b.get<lib::HashedString<>>()->c_str(), "two words");
    Any c, d;
    ASSERT_TRUE(c.set(sys::StdString(2000, 'x')));
    throughText(c, d);
    ASSERT_NE(d.get<sys::StdString>(), nullptr);
    EXPECT_EQ(d.get<sys::StdString>()->size(), 2000u) << "long strings are read whole";
}

TEST_F(SerialTest, ObjIdKind)
{
    sys::setObjIdNameTable(
        [](const char* t) -> eObjId { return std::strcmp(t, "em0010") == 0 ? 0x20010u : 0xFFFFFFFFu; },
        [](char* b, uint32_t n, eObjId id, int) {
            if (id != 0x20010u) return false;
            std::snprintf(b, n, "em0010");
            return true;
        });
    EXPECT_EQ(textOfValue(sys::ObjIdValue{0x20010u}), "em0010");
    EXPECT_EQ(textOfValue(sys::ObjIdValue{5}), "eObjInvalid");
    SerializableAnyImplT<sys::ObjIdValue> v(sys::ObjIdValue{0});
    EXPECT_TRUE(v.readText("em0010"));
    EXPECT_EQ(v.value().id, 0x20010u);
    EXPECT_TRUE(v.readText("eObjInvalid"));
    EXPECT_EQ(v.value().id, 0xFFFFFFFFu);
    EXPECT_TRUE(v.readText("nothing"));
    EXPECT_EQ(v.value().id, 0xFFFFFFFFu);
    sys::setObjIdNameTable(nullptr, nullptr);
}

TEST_F(SerialTest, ArrayKinds)
{
    lib::DynamicIntArray ints;
    for (int x : {10, 20, 30}) ints.pushBack(x);
    EXPECT_EQ(textOfValue(ints), "3 10 20 30");

    SerializableAnyImplT<lib::DynamicIntArray> a(ints);
    EXPECT_TRUE(a.readText("2 7"));
    ASSERT_EQ(a.value().size(), 2u);
    EXPECT_EQ(a.value()[0], 7);
    EXPECT_EQ(a.value()[1], 0) << "a missing element is value-initialised";
    EXPECT_EQ(ints.size(), 3u) << "the holder copied the source";

    SerializableAnyImplT<lib::DynamicVec3Array> v(lib::DynamicVec3Array{});
    EXPECT_TRUE(v.readText("2 1 2 3"));
    ASSERT_EQ(v.value().size(), 2u);
    EXPECT_EQ(v.value()[0].z, 3.0f);
    EXPECT_EQ(v.value()[1].x, 0.0f);

    lib::DynamicStringArray strings;
    strings.pushBack(lib::HashedString<>("a"));
    strings.pushBack(lib::HashedString<>("b c"));
    SerializableAnyImplT<lib::DynamicStringArray> s(strings);
    StaticArray<char, 64> out;
    EXPECT_TRUE(s.writeText(out));
    EXPECT_EQ(textOf(out), "2 a \"b c\"");
    EXPECT_TRUE(s.readText("3 x"));
    ASSERT_EQ(s.value().size(), 3u);
    EXPECT_STREQ(s.value()[0].c_str(), "x");
    // In text, the strings after the last token read as empty strings.
    EXPECT_STREQ(s.value()[1].c_str(), "");
    EXPECT_STREQ(s.value()[2].c_str(), "");

    // Through the holder form.
    Any h, back;
    ASSERT_TRUE(h.set(strings));
    throughText(h, back);
    ASSERT_NE(back.get<lib::DynamicStringArray>(), nullptr);
    EXPECT_EQ((*back.get<lib::DynamicStringArray>())[1], strings[1]);
}

TEST_F(SerialTest, DamagedArrayCountIsRefused)
{
    // Missing elements are appended as defaults, so a count of 0xffffffff
    // with no elements behind it would make billions of them: refused, and
    // the array stays empty.
    lib::DynamicIntArray some;
    some.pushBack(1);
    SerializableAnyImplT<lib::DynamicIntArray> a(some);
    EXPECT_FALSE(a.readText("0xffffffff"));
    EXPECT_EQ(a.value().size(), 0u);
    SerializableAnyImplT<lib::DynamicStringArray> s(lib::DynamicStringArray{});
    EXPECT_FALSE(s.readText("0x100001 a b"));
    EXPECT_EQ(s.value().size(), 0u);
}

}  // namespace
