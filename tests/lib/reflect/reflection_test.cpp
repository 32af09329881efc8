#include "lib/reflect/Reflection.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

TEST(Reflection, RootClassHasNoProperties)
{
    cObject o;
    const ClassDescriptor* cls = o.getClassDescriptor();
    ASSERT_EQ(cls, &cObject::sClass);
    EXPECT_STREQ(cls->name, "cObject");
    EXPECT_EQ(cls->instanceSize, sizeof(cObject));
    EXPECT_EQ(cls->parent, nullptr);
    EXPECT_EQ(cls->firstProperty, nullptr);
    EXPECT_EQ(cls->construct(nullptr), nullptr);
}

TEST(Reflection, PropertiesAppendAtTheTail)
{
    ClassDescriptor cls{"cTest", 16, &cObject::sClass};
    PropertyDescriptor a{"a", kPropI32, 8, 1, kPropertySaved};
    PropertyDescriptor b{"b", kPropF32, 12, 1, 0};
    addProperty(&cls, &a);
    EXPECT_EQ(cls.firstProperty, &a);
    EXPECT_EQ(cls.lastProperty, &a);
    addProperty(&cls, &b);
    EXPECT_EQ(cls.firstProperty, &a);
    EXPECT_EQ(cls.lastProperty, &b);
    EXPECT_EQ(a.next, &b);
    EXPECT_EQ(b.next, nullptr);
}

TEST(Reflection, ClassesRegisterOnceAtTheFront)
{
    static ClassDescriptor first{"cFirstRegistered", 8};
    static ClassDescriptor second{"cSecondRegistered", 8};
    registerClass(&first);
    registerClass(&second);
    registerClass(&first);
    EXPECT_EQ(firstRegisteredClass(), &second);
    EXPECT_EQ(second.next, &first);
}

TEST(Reflection, ElementSizes)
{
    const uint32_t expected[16] = {1, 2, 4, 8, 1, 2, 4, 4, 8, 8, 12, 16, 16, 16, 4, 0};
    for (uint32_t t = 0; t < 16; ++t) EXPECT_EQ(propertyElementSize(t), expected[t]) << t;
    EXPECT_EQ(propertyElementSize(16), 0u);
}

}  // namespace
