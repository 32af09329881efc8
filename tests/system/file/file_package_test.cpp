#include "system/file/FilePackage.h"

#include "lib/qtxtools/PackageWriter.h"
#include "system/hash/NameHash.h"
#include "support/package_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Hw::cFilePackage;
using Bytes = std::vector<uint8_t>;

Bytes makePackage(const testsupport::PackageFiles& files, qtxtools::PackageOptions options = {})
{
    return testsupport::packageBytes(files, options);
}

std::string text(const void* data, uint32_t size) { return std::string(static_cast<const char*>(data), size); }

uint32_t rd32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void wr32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

class FilePackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dat = makePackage({{"em0010.wmb", "model-0"},
                           {"em0010_1.wmb", "model-1"},
                           {"em0010.bxm", "params"},
                           {"Em0010.eff", "effect"}});
        dtt = makePackage({{"em0010.wtb", "texture-0"},
                           {"extra.wmb", "model-2"},
                           {"shadow.wtb", "texture-1"},
                           {"last.wtp", "texture-2"}});
        ASSERT_TRUE(package.setArchive(0, dat.data(), dat.size()));
        ASSERT_TRUE(package.setArchive(1, dtt.data(), dtt.size()));
    }

    Bytes dat, dtt;
    cFilePackage package;
};

TEST_F(FilePackageTest, ByIndex)
{
    EXPECT_EQ(package.fileCount(0), 4u);
    EXPECT_EQ(text(package.getFileData(2), package.getFileSize(2)), "params");
    EXPECT_STREQ(package.getFileName(2), "em0010.bxm");
    // Archive 1 in the top 4 bits, position 3.
    EXPECT_EQ(268435459u, cFilePackage::makeIndex(1, 3));
    EXPECT_EQ(text(package.getFileData(268435459u), package.getFileSize(268435459u)), "texture-2");
    EXPECT_STREQ(package.getFileName(268435459u), "last.wtp");
    char ext[4];
    ASSERT_TRUE(package.getExtension(ext, 3));
    EXPECT_STREQ(ext, "eff");

    for (uint32_t bad : {cFilePackage::kNoFile, 4u, cFilePackage::makeIndex(1, 4), cFilePackage::makeIndex(2, 0),
                         cFilePackage::makeIndex(15, 1)}) {
        EXPECT_EQ(package.getFileData(bad), nullptr) << bad;
        EXPECT_EQ(package.getFileSize(bad), 0u) << bad;
        EXPECT_EQ(package.getFileName(bad), nullptr) << bad;
    }
    EXPECT_FALSE(package.getExtension(ext, 4));
}

TEST_F(FilePackageTest, DataAndSizeNeedArchiveZero)
{
    cFilePackage onlyOne;
    ASSERT_TRUE(onlyOne.setArchive(1, dtt.data(), dtt.size()));
    const uint32_t index = cFilePackage::makeIndex(1, 0);
    EXPECT_EQ(onlyOne.getFileData(index), nullptr);
    EXPECT_EQ(onlyOne.getFileSize(index), 0u);
    EXPECT_STREQ(onlyOne.getFileName(index), "em0010.wtb");
    EXPECT_EQ(onlyOne.findFileData("wtb", 0), nullptr);
    EXPECT_EQ(onlyOne.findFileSizeBySubstring("wtb", 0), 0u);
    EXPECT_EQ(onlyOne.findFileDataAny(""), nullptr);
}

TEST_F(FilePackageTest, NameRules)
{
    // Exact names ignore case; substrings do not.
    EXPECT_EQ(package.findFileIndexExact("EM0010.BXM"), 2u);
    EXPECT_EQ(package.findFileIndexExact(0, "em0010.eff"), 3u);
    EXPECT_EQ(package.findFileIndexExact(1, "em0010.eff"), cFilePackage::kNoFile);
    EXPECT_EQ(package.findFileIndexExact("SHADOW.wtb"), cFilePackage::makeIndex(1, 2));
    EXPECT_EQ(package.findFileIndexExact("em0010"), cFilePackage::kNoFile);
    EXPECT_EQ(package.findNthFileIndex("Em0010", 0), 3u);
    EXPECT_EQ(package.findNthFileIndex("EM0010", 0), cFilePackage::kNoFile);

    // The n-th substring match counts across both archives.
    EXPECT_EQ(text(package.findFileData("wmb", 0), 7), "model-0");
    EXPECT_EQ(text(package.findFileData("wmb", 1), 7), "model-1");
    EXPECT_EQ(text(package.findFileData("wmb", 2), 7), "model-2");
    EXPECT_EQ(package.findFileData("wmb", 3), nullptr);
    EXPECT_EQ(package.findFileData("wmb", -1), nullptr);
    EXPECT_EQ(package.findNthFileIndex(1, "wmb", 0), cFilePackage::makeIndex(1, 1));
    EXPECT_EQ(package.findFileSizeBySubstring("em0010_1", 0), 7u);
    EXPECT_EQ(package.findFileSizeBySubstring("", 0), 0u);

    EXPECT_EQ(text(package.findFileDataAny("Em0010.WTB"), 9), "texture-0");
    EXPECT_EQ(text(package.findFileDataInArchive(1, "SHADOW.WTB"), 9), "texture-1");
    EXPECT_EQ(package.findFileDataInArchive(0, "shadow.wtb"), nullptr);
    EXPECT_EQ(package.findFileSizeAny("LAST.wtp"), 9u);
    EXPECT_EQ(package.findFileSizeInArchive(0, "last.wtp"), 0u);
}

TEST_F(FilePackageTest, EmptyNameGivesArchiveZero)
{
    EXPECT_EQ(package.findFileData("", 0), dat.data());
    EXPECT_EQ(package.findFileData(nullptr, 0), dat.data());
    EXPECT_EQ(package.findFileDataAny(""), dat.data());
    EXPECT_EQ(package.findFileDataByName(""), dat.data());
    EXPECT_EQ(package.findFileDataInArchive(1, ""), dat.data());
    EXPECT_EQ(package.findFileSizeAny(""), 0u);
    EXPECT_EQ(package.findFileSizeByName(""), 0u);
}

TEST_F(FilePackageTest, Extensions)
{
    EXPECT_EQ(package.findNthFileIndexByExtension("wtb", 0), cFilePackage::makeIndex(1, 0));
    EXPECT_EQ(package.findNthFileIndexByExtension("wtb", 1), cFilePackage::makeIndex(1, 2));
    EXPECT_EQ(package.findNthFileIndexByExtension("wmb", 2), cFilePackage::makeIndex(1, 1));
    EXPECT_EQ(package.findNthFileIndexByExtension(0, "wmb", 2), cFilePackage::kNoFile);
    // Extensions compare exactly.
    EXPECT_EQ(package.findNthFileIndexByExtension("WTB", 0), cFilePackage::kNoFile);
    EXPECT_EQ(package.findNthFileIndexByExtension("wtbx", 0), cFilePackage::kNoFile);
    EXPECT_EQ(text(package.findFileDataByExtension("bxm", 0), 6), "params");
    EXPECT_EQ(package.findFileSizeByExtension("wtp", 0), 9u);
    EXPECT_EQ(package.findFileSizeByExtensionInArchive(0, "wtp", 0), 0u);

    struct Seen {
        std::vector<uint32_t> indices;
    } seen;
    int last = package.forEachExtension(1, "wtb", [](uint32_t index, void* user) {
        static_cast<Seen*>(user)->indices.push_back(index);
        return int(index & 0xFF) + 100;
    }, &seen);
    EXPECT_EQ(seen.indices, (std::vector<uint32_t>{cFilePackage::makeIndex(1, 0), cFilePackage::makeIndex(1, 2)}));
    EXPECT_EQ(last, 102);
    EXPECT_EQ(package.forEachExtension(0, "wtb", [](uint32_t, void*) { return 7; }, nullptr), 0);
}

TEST_F(FilePackageTest, HashLookups)
{
    EXPECT_EQ(text(package.findFileDataByName("EM0010_1.wmb"), 7), "model-1");
    EXPECT_EQ(text(package.findFileDataByHash(NameHash("shadow.wtb")), 9), "texture-1");
    EXPECT_EQ(package.findFileIndexByHash(NameHash("last.wtp")), cFilePackage::makeIndex(1, 3));
    EXPECT_EQ(package.findFileSizeByName("em0010.bxm"), 6u);
    EXPECT_EQ(package.findFileSizeByHashInArchive(0, NameHash("last.wtp")), 0u);
    EXPECT_EQ(package.findFileDataByName("missing.wmb"), nullptr);
    // Hashes above 31 bits index no bucket.
    EXPECT_EQ(package.findFileIndexByHash(0x80000000u | NameHash("last.wtp")), cFilePackage::kNoFile);

    // Read the hash map of archive 0 to aim at an empty bucket and at a
    // bucket that holds other hashes only.
    const uint32_t map = rd32(dat, 24);
    const uint32_t shift = rd32(dat, map) & 31;
    const uint32_t buckets = (0x7FFFFFFFu >> shift) + 1;
    const uint8_t* table = dat.data() + map + rd32(dat, map + 4);
    uint32_t emptyBucket = buckets, usedBucket = buckets;
    for (uint32_t b = 0; b < buckets; ++b) {
        uint16_t v;
        std::memcpy(&v, table + b * 2, 2);
        (v == 0xFFFF ? emptyBucket : usedBucket) = b;
    }
    ASSERT_LT(emptyBucket, buckets);
    ASSERT_LT(usedBucket, buckets);
    EXPECT_EQ(package.findFileIndexByHash(0, emptyBucket << shift), cFilePackage::kNoFile);
    // Same bucket as a stored hash, but a value no name has.
    const uint32_t stored = rd32(dat, map + rd32(dat, map + 8));
    EXPECT_NE(package.findFileIndexByHash(0, stored), cFilePackage::kNoFile);
    EXPECT_EQ(package.findFileIndexByHash(0, stored ^ 1u), cFilePackage::kNoFile);
}

TEST_F(FilePackageTest, NamesAndAddresses)
{
    char name[32];
    ASSERT_TRUE(package.copyFileName(0, "_1", name, sizeof(name)));
    EXPECT_STREQ(name, "em0010_1.wmb");
    EXPECT_FALSE(package.copyFileName(0, "_1", name, 12));  // 12 characters need 13 bytes
    EXPECT_TRUE(package.copyFileName(0, "_1", name, 13));
    EXPECT_FALSE(package.copyFileName(0, "nothing", name, sizeof(name)));

    const void* data = package.findFileDataAny("shadow.wtb");
    ASSERT_TRUE(package.copyFileNameOfData(data, name, sizeof(name)));
    EXPECT_STREQ(name, "shadow.wtb");
    EXPECT_FALSE(package.copyFileNameOfData(0, data, name, sizeof(name)));
    EXPECT_FALSE(package.copyFileNameOfData(static_cast<const char*>(data) + 1, name, sizeof(name)));

    const auto* last = static_cast<const uint8_t*>(package.findFileDataAny("last.wtp"));
    EXPECT_TRUE(package.containsAddress(1, dtt.data()));
    EXPECT_TRUE(package.containsAddress(last + 8));
    EXPECT_FALSE(package.containsAddress(1, last + 9));
    EXPECT_FALSE(package.containsAddress(1, dtt.data() - 1));
    EXPECT_TRUE(package.containsAddress(package.findFileDataAny("em0010.eff")));
    EXPECT_FALSE(package.containsAddress(0, last));
}

TEST(FilePackage, AbsentTablesFindNothing)
{
    qtxtools::PackageOptions options;
    options.sizeTable = false;
    options.hashMap = false;
    options.extensionTable = false;
    options.nameTable = false;
    Bytes bare = makePackage({{"a.wmb", "x"}, {"b.wtb", "y"}}, options);
    cFilePackage package;
    ASSERT_TRUE(package.setArchive(0, bare.data(), bare.size()));
    EXPECT_NE(package.getFileData(0), nullptr);
    EXPECT_EQ(package.getFileSize(0), 0u);
    EXPECT_EQ(package.getFileName(0), nullptr);
    EXPECT_EQ(package.findFileIndexExact("a.wmb"), cFilePackage::kNoFile);
    EXPECT_EQ(package.findNthFileIndexByExtension("wmb", 0), cFilePackage::kNoFile);
    EXPECT_EQ(package.findFileDataByName("a.wmb"), nullptr);
    EXPECT_FALSE(package.containsAddress(bare.data()));
    char ext[4];
    EXPECT_FALSE(package.getExtension(ext, 0));

    // A file without data has a data offset of 0.
    qtxtools::PackageWriter writer;
    ASSERT_TRUE(writer.addWithoutData("empty.bxm"));
    ASSERT_TRUE(writer.add("full.bxm", "z"));
    Bytes withHole;
    ASSERT_TRUE(writer.build(withHole));
    ASSERT_TRUE(package.setArchive(0, withHole.data(), withHole.size()));
    EXPECT_EQ(package.findFileDataAny("empty.bxm"), nullptr);
    EXPECT_EQ(package.findFileIndexExact("empty.bxm"), 0u);
    EXPECT_EQ(text(package.findFileDataAny("full.bxm"), 1), "z");
}

// Runs every lookup; under AddressSanitizer any read outside the block fails.
void exerciseAll(const cFilePackage& p)
{
    const char* names[] = {"a.wmb", "b.wtb", "", "c", "A.WMB"};
    char out[64];
    for (const char* n : names) {
        (void)p.findFileDataAny(n);
        (void)p.findFileDataByName(n);
        (void)p.findFileData(n, 0);
        (void)p.findFileData(n, 1);
        (void)p.findFileSizeAny(n);
        (void)p.copyFileName(0, n, out, sizeof(out));
    }
    for (const char* e : {"wmb", "wtb", ""}) {
        (void)p.findFileDataByExtension(e, 0);
        (void)p.forEachExtension(0, e, [](uint32_t, void*) { return 1; }, nullptr);
    }
    for (uint32_t i = 0; i < 8; ++i) {
        (void)p.getFileData(i);
        (void)p.getFileSize(i);
        if (const char* name = p.getFileName(i)) (void)std::strlen(name);
        (void)p.getExtension(out, i);
        (void)p.findFileIndexByHash(0, i * 0x10000001u);
    }
    (void)p.containsAddress(p.archive(0));
    (void)p.copyFileNameOfData(p.getFileData(0), out, sizeof(out));
}

Bytes sample()
{
    return makePackage({{"a.wmb", "first file"}, {"b.wtb", "second"}, {"c.bxm", std::string(40, 'c')}});
}

TEST(FilePackage, TruncatedPackagesAreRefusedOrStayInside)
{
    const Bytes full = sample();
    // The data tables end at the last file: cutting into a table or a file
    // must be refused.
    const uint32_t lastData = rd32(full, rd32(full, 8) + 8) + 40;
    for (size_t len = 0; len < full.size(); ++len) {
        Bytes cut(full.begin(), full.begin() + len);  // exact-size heap block
        cFilePackage p;
        std::string why;
        const bool ok = p.setArchive(0, cut.empty() ? nullptr : cut.data(), len, &why);
        if (len > 0 && len < lastData) {
            EXPECT_FALSE(ok) << "length " << len;
            EXPECT_FALSE(why.empty());
        }
        if (ok) exerciseAll(p);
    }
}

TEST(FilePackage, CorruptFieldsAreRefused)
{
    const Bytes full = sample();
    const uint32_t names = rd32(full, 16), map = rd32(full, 24), ext = rd32(full, 12);
    struct Case {
        const char* what;
        void (*apply)(Bytes&, uint32_t names, uint32_t map, uint32_t ext);
    };
    const Case cases[] = {
        {"huge count", [](Bytes& b, uint32_t, uint32_t, uint32_t) { wr32(b, 4, 0x0FFFFFFF); }},
        {"count beyond 28 bits", [](Bytes& b, uint32_t, uint32_t, uint32_t) { wr32(b, 4, 0x10000000); }},
        {"data table outside", [](Bytes& b, uint32_t, uint32_t, uint32_t) { wr32(b, 8, uint32_t(b.size() - 4)); }},
        {"size table outside", [](Bytes& b, uint32_t, uint32_t, uint32_t) { wr32(b, 20, 0xFFFFFFF0u); }},
        {"name width zero", [](Bytes& b, uint32_t n, uint32_t, uint32_t) { wr32(b, n, 0); }},
        {"name width huge", [](Bytes& b, uint32_t n, uint32_t, uint32_t) { wr32(b, n, 0x40000000); }},
        {"name unterminated",
         [](Bytes& b, uint32_t n, uint32_t, uint32_t) {
             const uint32_t w = rd32(b, n);
             std::memset(b.data() + n + 4 + w, 'x', w);
         }},
        {"extension unterminated", [](Bytes& b, uint32_t, uint32_t, uint32_t e) { wr32(b, e + 4, 0x61616161); }},
        {"file data outside",
         [](Bytes& b, uint32_t, uint32_t, uint32_t) { wr32(b, rd32(b, 8) + 4, uint32_t(b.size() - 2)); }},
        {"file size outside", [](Bytes& b, uint32_t, uint32_t, uint32_t) { wr32(b, rd32(b, 20), 0x7FFFFFFF); }},
        {"hash map outside", [](Bytes& b, uint32_t, uint32_t, uint32_t) { wr32(b, 24, uint32_t(b.size() - 8)); }},
        {"bucket table too small for shift 0", [](Bytes& b, uint32_t, uint32_t m, uint32_t) { wr32(b, m, 0); }},
        {"bucket out of range",
         [](Bytes& b, uint32_t, uint32_t m, uint32_t) {
             const uint32_t table = m + rd32(b, m + 4);
             b[table] = 3;
             b[table + 1] = 0;
         }},
        {"index out of range",
         [](Bytes& b, uint32_t, uint32_t m, uint32_t) {
             const uint32_t list = m + rd32(b, m + 12);
             b[list + 2] = 9;
         }},
        {"hash list outside", [](Bytes& b, uint32_t, uint32_t m, uint32_t) { wr32(b, m + 8, 0xFFFFFF00u); }},
    };
    for (const Case& c : cases) {
        Bytes b = full;
        c.apply(b, names, map, ext);
        cFilePackage p;
        std::string why;
        EXPECT_FALSE(p.setArchive(0, b.data(), b.size(), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(p.archive(0), nullptr) << c.what;
    }
}

TEST(FilePackage, TheFileCountIsBoundedByThePackagesSize)
{
    // A bare header claiming files: no table holds a row for them.
    Bytes bare(28, 0);
    std::memcpy(bare.data(), "DAT", 4);
    for (uint32_t count : {1u, 0x0FFFFFFFu}) {
        wr32(bare, 4, count);
        cFilePackage p;
        std::string why;
        EXPECT_FALSE(p.setArchive(0, bare.data(), bare.size(), &why)) << count;
        EXPECT_EQ(why, "file count without any table");
    }
    wr32(bare, 4, 0);
    cFilePackage empty;
    EXPECT_TRUE(empty.setArchive(0, bare.data(), bare.size()));
    // Only a hash map, whose rows are the smallest: 2 bytes of index and 4 of
    // hash per file, so a count past what the package holds is refused.
    const Bytes full = sample();
    Bytes onlyMap = full;
    for (uint32_t field : {8u, 12u, 16u, 20u}) wr32(onlyMap, field, 0);
    wr32(onlyMap, 4, uint32_t(onlyMap.size()));
    cFilePackage p;
    std::string why;
    EXPECT_FALSE(p.setArchive(0, onlyMap.data(), onlyMap.size(), &why));
    EXPECT_EQ(why, "file count larger than the package can hold");
}

TEST(FilePackage, RandomCorruptionNeverReadsOutside)
{
    const Bytes full = sample();
    std::mt19937 rng(1234);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes b = full;
        const int flips = 1 + int(rng() % 6);
        for (int i = 0; i < flips; ++i) {
            const size_t at = rng() % b.size();
            switch (rng() % 3) {
            case 0: b[at] = uint8_t(rng()); break;
            case 1: b[at] ^= uint8_t(1u << (rng() % 8)); break;
            default:
                if (at + 4 <= b.size()) wr32(b, at & ~size_t(3), uint32_t(rng()) % uint32_t(b.size() * 2));
            }
        }
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        cFilePackage p;
        if (p.setArchive(0, b.empty() ? nullptr : b.data(), b.size()) && !b.empty()) {
            ++accepted;
            exerciseAll(p);
        }
    }
    EXPECT_GT(accepted, 0);
}

}  // namespace

TEST_F(FilePackageTest, SizeReturningLookupsGiveTheWrittenSizes)
{
    // Every member of archive 0, by part of its name.
    struct Case {
        const char* name;
        const char* data;
    } cases[] = {{"em0010.wmb", "model-0"}, {"_1.wmb", "model-1"}, {"em0010.bxm", "params"}, {".eff", "effect"}};
    for (const Case& c : cases) {
        uint32_t size = 0xDEADu;
        const void* data = getPackageFileData(&size, &package, c.name);
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(size, std::strlen(c.data)) << c.name;
        EXPECT_EQ(text(data, size), c.data);
    }
    // Absent (archive 1 is not searched), empty, or no package: null, size untouched.
    for (const char* name : {"shadow.wtb", "nothing", ""}) {
        uint32_t size = 0xDEADu;
        EXPECT_EQ(getPackageFileData(&size, &package, name), nullptr) << name;
        EXPECT_EQ(size, 0xDEADu);
    }
    uint32_t size = 0xDEADu;
    EXPECT_EQ(getPackageFileData(&size, nullptr, "em0010.wmb"), nullptr);
    EXPECT_EQ(getPackageFileData(&size, &package, nullptr), nullptr);
    EXPECT_EQ(size, 0xDEADu);
    EXPECT_NE(getPackageFileData(nullptr, &package, "em0010.wmb"), nullptr);

    // By extension across both archives, with the size.
    struct ByExtension {
        const char* extension;
        int n;
        const char* data;
    } byExtension[] = {{"wmb", 0, "model-0"}, {"wmb", 1, "model-1"}, {"wmb", 2, "model-2"},
                       {"wtb", 1, "texture-1"}, {"wtp", 0, "texture-2"}};
    for (const ByExtension& c : byExtension) {
        uint32_t got = 0;
        const void* data = package.findFileDataByExtension(c.extension, c.n, &got);
        ASSERT_NE(data, nullptr) << c.extension << c.n;
        EXPECT_EQ(text(data, got), c.data);
        EXPECT_EQ(got, package.findFileSizeByExtension(c.extension, c.n));
    }
    size = 0xDEADu;
    EXPECT_EQ(package.findFileDataByExtension("wmb", 3, &size), nullptr);
    EXPECT_EQ(package.findFileDataByExtension("dds", 0, &size), nullptr);
    EXPECT_EQ(package.findFileDataByExtension("wmb", -1, &size), nullptr);
    EXPECT_EQ(size, 0xDEADu);
}
