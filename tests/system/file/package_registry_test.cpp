#include "system/file/PackageRegistry.h"
#include "support/package_fixture.h"


#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Registry = Hw::PackageRegistry;
using Bytes = std::vector<uint8_t>;

Bytes makePackage(const testsupport::PackageFiles& files) { return testsupport::packageBytes(files); }

class PackageRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Registry::create(4)); }
    void TearDown() override { Registry::destroy(); }
};

TEST_F(PackageRegistryTest, CreateOnceAndDestroy)
{
    EXPECT_TRUE(Registry::isCreated());
    EXPECT_EQ(Registry::capacity(), 4u);
    EXPECT_FALSE(Registry::create(8));
    Registry::destroy();
    EXPECT_FALSE(Registry::isCreated());
    EXPECT_FALSE(Registry::create(0));
    EXPECT_TRUE(Registry::create(Registry::kStartupCount));
    EXPECT_EQ(Registry::capacity(), 448u);
}

TEST_F(PackageRegistryTest, FindByPathWithEitherSeparator)
{
    Bytes em = makePackage({{"em0010.wmb", "model"}, {"em0010.bxm", "params"}});
    Bytes other = makePackage({{"x.bin", "other"}});
    ASSERT_TRUE(Registry::registerPackage(other.data(), other.size(), "ui\\other"));
    ASSERT_TRUE(Registry::registerPackage(em.data(), em.size(), "em\\em0010"));

    // Each path resolves to the package start, to a file's data, or to nothing.
    const struct {
        const char* path;
        const char* fileData;  // expected data text; "" = package start; null = nothing
    } cases[] = {
        {"em\\em0010", ""},
        {"em/em0010", ""},
        {"em/em0010/", ""},
        {"em/em0010/em0010.wmb", "model"},
        {"em\\em0010\\EM0010.BXM", "params"},
        {"ui/other/x.bin", "other"},
        {"em\\em0010\\missing.wmb", nullptr},
        {"EM\\em0010", nullptr},   // the package name compares with case
        {"em\\em00100", nullptr},  // only a separator may follow the name
        {"em", nullptr},
    };
    for (const auto& c : cases) {
        const void* got = Registry::findByPath(c.path);
        if (!c.fileData) {
            EXPECT_EQ(got, nullptr) << c.path;
        } else if (!*c.fileData) {
            EXPECT_EQ(got, em.data()) << c.path;
        } else {
            ASSERT_NE(got, nullptr) << c.path;
            EXPECT_EQ(std::string(static_cast<const char*>(got), std::strlen(c.fileData)), c.fileData) << c.path;
        }
    }
    EXPECT_EQ(Registry::findByPath(nullptr), nullptr);
}

TEST_F(PackageRegistryTest, AddressesTraceBackToNames)
{
    Bytes em = makePackage({{"em0010.wmb", "model"}, {"em0010.bxm", "params"}});
    ASSERT_TRUE(Registry::registerPackage(em.data(), em.size(), "em\\em0010"));
    const void* params = Registry::findByPath("em\\em0010\\em0010.bxm");
    ASSERT_NE(params, nullptr);

    char name[32];
    ASSERT_TRUE(Registry::nameOfAddress(static_cast<const char*>(params) + 3, name, sizeof(name)));
    EXPECT_STREQ(name, "em\\em0010");
    EXPECT_FALSE(Registry::nameOfAddress(params, name, 9));
    EXPECT_FALSE(Registry::nameOfAddress(em.data() + em.size(), name, sizeof(name)));
    ASSERT_TRUE(Registry::fileNameOfAddress(name, sizeof(name), params));
    EXPECT_STREQ(name, "em0010.bxm");
    EXPECT_FALSE(Registry::fileNameOfAddress(name, sizeof(name), static_cast<const char*>(params) + 1));

    ASSERT_TRUE(Registry::unregisterPackage(em.data()));
    EXPECT_FALSE(Registry::unregisterPackage(em.data()));
    EXPECT_EQ(Registry::findByPath("em\\em0010"), nullptr);
    EXPECT_FALSE(Registry::nameOfAddress(params, name, sizeof(name)));
}

TEST_F(PackageRegistryTest, RefusesWhatItCannotHold)
{
    Bytes p = makePackage({{"a.bin", "a"}});
    // Names longer than the 31-character field are refused, not cut.
    EXPECT_FALSE(Registry::registerPackage(p.data(), p.size(), std::string(32, 'n').c_str()));
    EXPECT_TRUE(Registry::registerPackage(p.data(), p.size(), std::string(31, 'n').c_str()));
    EXPECT_FALSE(Registry::registerPackage(p.data(), p.size(), ""));
    // A truncated or malformed block is refused when published.
    EXPECT_FALSE(Registry::registerPackage(p.data(), 20, "short"));
    Bytes bad = p;
    bad[8] = 0xF0;  // data-offset table outside the block
    EXPECT_FALSE(Registry::registerPackage(bad.data(), bad.size(), "bad"));
    EXPECT_EQ(Registry::registeredCount(), 1u);

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Registry::registerPackage(p.data(), p.size(), "more"));
    EXPECT_FALSE(Registry::registerPackage(p.data(), p.size(), "full"));
    EXPECT_TRUE(Registry::unregisterPackage(p.data()));
    EXPECT_TRUE(Registry::registerPackage(p.data(), p.size(), "again"));

    Registry::destroy();
    EXPECT_FALSE(Registry::registerPackage(p.data(), p.size(), "none"));
    EXPECT_EQ(Registry::findByPath("again"), nullptr);
}

}  // namespace
