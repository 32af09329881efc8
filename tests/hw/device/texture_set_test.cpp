// Texture packages as texture sets: DDS layouts, the set table, rows and
// their flags, id mode, and refusal of malformed packages and images.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "hw/device/Dds.h"
#include "hw/device/Device.h"
#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
#include "lib/qtxtools/TextureWriter.h"
#include "system/mem/HeapVariable.h"
#include "system/objread/ObjReadRelease.h"

namespace {

namespace tim = Hw::TextureInfoManager;
namespace tm = Hw::TextureManager;
using qtxtools::DdsFormat;
using qtxtools::WtbTexture;

void put32(std::string& s, size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); }

std::vector<uint32_t> solid(uint32_t w, uint32_t h, uint32_t argb) { return std::vector<uint32_t>(size_t(w) * h, argb); }

std::string dds2d(uint32_t w, uint32_t h, uint32_t levels = 0, DdsFormat f = DdsFormat::Argb)
{
    return qtxtools::makeDds(f, w, h, {solid(w, h, 0xFF336699u)}, levels);
}

std::string cube(uint32_t side, uint32_t levels)
{
    std::vector<std::vector<uint32_t>> faces;
    for (uint32_t i = 0; i < 6; ++i) faces.push_back(solid(side, side, 0xFF000000u | (i * 40)));
    return qtxtools::makeDds(DdsFormat::Argb, side, side, faces, levels, true);
}

// Every set is released and the registry emptied between tests.
class TextureSets : public ::testing::Test {
protected:
    void SetUp() override
    {
        tim::initialize();
        tm::initialize();
        Hw::setFrameCounter(100);
        tim::resetFrameCache();
    }
    void TearDown() override
    {
        tm::finalize();
        tim::finalize();
    }
    void release(Hw::cTexture& t)
    {
        tm::releaseSet(tm::findSet(t.tableImage() ? t.tableImage() : t.image()));
        t.reset();
    }
};

TEST(Dds, LayoutsAreReadAndEveryLevelIsCheckedAgainstTheImage)
{
    const std::string full = dds2d(16, 8);  // 5 levels: 16x8 .. 1x1
    const std::string dxt = dds2d(8, 8, 0, DdsFormat::Dxt5);
    struct Case {
        const char* what;
        std::string image;
        uint32_t want;
        bool cube, ok;
        uint32_t levels, lastW, lastH;
        const char* why;
    };
    std::string tooMany = full;
    put32(tooMany, 28, 6);
    std::string fewer = full;  // a header that claims more levels than the bytes hold
    fewer.resize(fewer.size() - 4);
    std::string notCube = cube(4, 1);
    put32(notCube, 112, 0x200 | 0x400);  // one face only
    std::string huge = full;
    put32(huge, 16, 16385);
    std::string tag = full;
    tag[0] = 'X';
    std::string rgb24 = full;
    put32(rgb24, 88, 24);
    const Case cases[] = {
        {"2D with its chain", full, 0, false, true, 5, 1, 1, ""},
        {"one level of a chain", full, 1, false, true, 1, 16, 8, ""},
        {"DXT5 chain, blocks of 1x1 levels", dxt, 0, false, true, 4, 1, 1, ""},
        {"cube with 3 levels", cube(4, 3), 0, true, true, 3, 1, 1, ""},
        {"more levels than the size allows", tooMany, 0, false, false, 0, 0, 0, "more mip levels"},
        {"last level cut", fewer, 0, false, false, 0, 0, 0, "past the end"},
        {"asks for more levels than stored", dds2d(16, 8, 2), 3, false, false, 0, 0, 0, "fewer mip levels"},
        {"cube without all faces", notCube, 0, true, false, 0, 0, 0, "six faces"},
        {"2D read as a cube", full, 0, true, false, 0, 0, 0, "six faces"},
        {"side beyond the limit", huge, 0, false, false, 0, 0, 0, "out of range"},
        {"bad tag", tag, 0, false, false, 0, 0, 0, "not a DDS"},
        {"24-bit colour", rgb24, 0, false, false, 0, 0, 0, "unknown pixel format"},
        {"header only", full.substr(0, 127), 0, false, false, 0, 0, 0, "not a DDS"},
    };
    for (const Case& c : cases) {
        Hw::DdsImage out;
        std::string why;
        ASSERT_EQ(Hw::parseDds(c.image.data(), c.image.size(), c.want, c.cube, out, &why), c.ok) << c.what << ": " << why;
        if (!c.ok) {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
            continue;
        }
        EXPECT_EQ(out.levels, c.levels) << c.what;
        EXPECT_EQ(out.level.size(), size_t(out.faces) * c.levels) << c.what;
        EXPECT_EQ(out.level.back().width, c.lastW) << c.what;
        EXPECT_EQ(out.level.back().height, c.lastH) << c.what;
        EXPECT_LE(out.level.back().offset + out.level.back().size, c.image.size()) << c.what;
    }
}

TEST_F(TextureSets, PackagesLoadWithTheirSizesLevelsAndKinds)
{
    const std::string odd = dds2d(8, 4, 1);  // an image whose size is no multiple of 4 once cut
    const std::vector<WtbTexture> rows = {
        {dds2d(16, 8), 0, 0},
        {dds2d(16, 8), Hw::kTextureRowOneLevel, 0},
        {cube(8, 4), Hw::kTextureRowCube, 0},
        {dds2d(4, 4, 0, DdsFormat::Dxt1), 0, 0},
        {dds2d(4, 4, 1, DdsFormat::A8), 0, 0},
        {dds2d(4, 4, 1, DdsFormat::L8), 0, 0},
    };
    const std::string wtb = qtxtools::makeWtb(rows);
    const qtxtools::WtaWtp pair = qtxtools::makeWtaWtp(rows);
    Hw::cTexture a, b;
    ASSERT_TRUE(a.createFromWtb(wtb.data(), wtb.size()));
    ASSERT_TRUE(b.createFromWtaWtp(pair.wta.data(), pair.wta.size(), pair.wtp.data(), pair.wtp.size()));
    EXPECT_EQ(a.image(), wtb.data());
    EXPECT_EQ(a.tableImage(), nullptr);
    EXPECT_EQ(b.image(), pair.wtp.data());
    EXPECT_EQ(b.tableImage(), pair.wta.data());
    struct Want {
        uint32_t w, h, levels, type, format;
    };
    const Want want[] = {{16, 8, 5, 1, Hw::kFormatA8R8G8B8}, {16, 8, 1, 1, Hw::kFormatA8R8G8B8},
                         {8, 8, 4, 3, Hw::kFormatA8R8G8B8}, {4, 4, 3, 1, Hw::kFormatDxt1},
                         {4, 4, 1, 1, Hw::kFormatA8},       {4, 4, 1, 1, Hw::kFormatL8}};
    for (Hw::cTexture* t : {&a, &b}) {
        ASSERT_EQ(t->count(), 6u);
        for (uint32_t i = 0; i < 6; ++i) {
            const Hw::cTextureInstance* e = t->getEntry(i);
            ASSERT_NE(e, nullptr);
            ASSERT_NE(e->texture, nullptr) << i;
            EXPECT_EQ(e->width, want[i].w) << i;
            EXPECT_EQ(e->height, want[i].h) << i;
            EXPECT_EQ(e->mipLevels, want[i].levels) << i;
            EXPECT_EQ(e->type, want[i].type) << i;
            EXPECT_EQ(e->texture->format, want[i].format) << i;
            EXPECT_EQ(e->dataSize, rows[i].dds.size()) << "the exact image size, not rounded up";
            EXPECT_EQ(e->owned, 1u);
            EXPECT_EQ(e->texture->faces, want[i].type == 3 ? 6u : 1u);
        }
        EXPECT_EQ(t->getEntry(6), nullptr);
    }
    EXPECT_EQ(tm::setCount(), 2u);
    (void)odd;
    release(a);
    release(b);
    EXPECT_EQ(tm::setCount(), 0u);
    EXPECT_EQ(tm::heapUsed(), 0u);
}

TEST_F(TextureSets, SetsAreSharedPerImageAndEmptyPackagesGiveEmptySets)
{
    const std::string wtb = qtxtools::makeWtb({{dds2d(4, 4), 0, 0}});
    const std::string copy = wtb;
    Hw::cTexture a, b, c;
    ASSERT_TRUE(a.createFromWtb(wtb.data(), wtb.size()));
    EXPECT_FALSE(a.createFromWtb(wtb.data(), wtb.size())) << "a handle that refers to a set takes no other";
    ASSERT_TRUE(b.createFromWtb(wtb.data(), wtb.size()));
    ASSERT_TRUE(c.createFromWtb(copy.data(), copy.size()));
    EXPECT_EQ(a.getEntry(0), b.getEntry(0));
    EXPECT_NE(a.getEntry(0), c.getEntry(0));
    EXPECT_EQ(tm::setCount(), 2u);

    const std::string empty = qtxtools::makeWtb({});
    Hw::cTexture e;
    ASSERT_TRUE(e.createFromWtb(empty.data(), empty.size()));
    EXPECT_EQ(e.count(), 0u);
    EXPECT_EQ(e.getEntry(0), nullptr);
    EXPECT_NE(tm::findSet(empty.data()), nullptr);
    release(a);
    b.reset();  // the set went with a's release: no reference count
    EXPECT_EQ(tm::findSet(wtb.data()), nullptr);
    release(c);
    release(e);
}

TEST_F(TextureSets, SkippedRowsStayEmptyAndAnInvalidRowFailsTheLoadWithoutIds)
{
    const std::string skipped = qtxtools::makeWtb({{dds2d(4, 4), Hw::kTextureRowSkipped | 0x20, 0x51}});
    Hw::cTexture t;
    ASSERT_TRUE(t.createFromWtb(skipped.data(), skipped.size()));
    EXPECT_EQ(t.getEntry(0)->texture, nullptr);
    EXPECT_EQ(t.getEntry(0)->id, 0u);
    EXPECT_EQ(tim::find(0x51), nullptr);

    // An earlier set holds id 0x52; the failing set's first row registers it
    // too, and must withdraw it again.
    const std::string first = qtxtools::makeWtb({{dds2d(4, 4), 0x20, 0x52}});
    Hw::cTexture keep;
    ASSERT_TRUE(keep.createFromWtb(first.data(), first.size()));
    const std::string invalid =
        qtxtools::makeWtb({{dds2d(4, 4), 0x20, 0x52}, {dds2d(4, 4), 0x20, 0x53}, {dds2d(4, 4), Hw::kTextureRowInvalid, 0}});
    const uint32_t sets = tm::setCount();
    Hw::cTexture u;
    std::string why;
    EXPECT_FALSE(u.createFromWtb(invalid.data(), invalid.size(), &why));
    EXPECT_NE(why.find("invalid"), std::string::npos) << why;
    EXPECT_EQ(u.count(), 0u);
    EXPECT_EQ(tm::setCount(), sets);
    EXPECT_EQ(tim::find(0x53), nullptr);
    ASSERT_NE(tim::find(0x52), nullptr);
    EXPECT_EQ(tim::find(0x52)->count, 1);
    EXPECT_EQ(tim::resolve(0x52), keep.getEntry(0));
    release(t);
    release(keep);
    EXPECT_EQ(tim::recordCount(), 0u);
}

TEST_F(TextureSets, IdModeAlternatesBetweenTheRegistryAndTheSetsOwnEntries)
{
    const std::string wtb = qtxtools::makeWtb({{dds2d(4, 4), 0x20, 0x700}, {dds2d(2, 2), 0x20, 0x701}}, true);
    Hw::cTexture t;
    ASSERT_TRUE(t.createFromWtb(wtb.data(), wtb.size()));
    ASSERT_TRUE(t.idMode());
    const Hw::cTextureInstance* own = t.entries() + 1;
    EXPECT_EQ(t.getEntry(0x701), own);
    EXPECT_EQ(t.lastLookupFrame(), 100u) << "a registry answer stamps the frame";
    Hw::setFrameCounter(101);
    tim::resetFrameCache();
    EXPECT_EQ(t.getEntry(0x701), own);
    EXPECT_EQ(t.lastLookupFrame(), 100u) << "the frame after searches the set itself";
    Hw::setFrameCounter(102);
    tim::resetFrameCache();
    EXPECT_EQ(t.getEntry(0x701), own);
    EXPECT_EQ(t.lastLookupFrame(), 102u);
    EXPECT_EQ(t.getEntry(0x999), nullptr);

    // A lookup caches the entry; after the release nothing of this frame
    // hands the destroyed entry out.
    EXPECT_EQ(tim::lookup(0x700, 102), t.entries());
    release(t);
    EXPECT_EQ(tim::lookup(0x700, 102), nullptr);
    EXPECT_EQ(tim::lookup(0x701, 102), nullptr);
}

TEST_F(TextureSets, TheChangedFlagRangesAndWithdrawnIds)
{
    std::string block = qtxtools::makeWtb({{dds2d(4, 4), 0x20, 0x900}}) + std::string(64, '\0');
    const size_t second = block.size();
    block += qtxtools::makeWtb({{dds2d(4, 4), 0x20, 0x901}});
    const std::string outside = qtxtools::makeWtb({{dds2d(4, 4), 0, 0}});
    tm::clearChanged();
    EXPECT_FALSE(tm::isChanged());
    Hw::cTexture a, b, c;
    ASSERT_TRUE(a.createFromWtb(block.data(), second));
    EXPECT_TRUE(tm::isChanged());
    ASSERT_TRUE(b.createFromWtb(block.data() + second, block.size() - second));
    ASSERT_TRUE(c.createFromWtb(outside.data(), outside.size()));

    Hw::TextureSetRecord* record = tm::findSet(block.data() + second);
    ASSERT_NE(record, nullptr);
    tm::unregisterSetIds(record);
    EXPECT_EQ(tim::find(0x901), nullptr);
    EXPECT_NE(b.getEntry(0)->texture, nullptr) << "the textures stay";
    tm::unregisterSetIds(record);  // once only

    // The object read system's free step reaches the manager through its
    // release hook before it frees a buffer.
    tm::clearChanged();
    Hw::ObjReadRelease::releaseRange(block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_TRUE(tm::isChanged());
    EXPECT_EQ(tm::findSet(block.data()), nullptr);
    EXPECT_EQ(tm::findSet(block.data() + second), nullptr);
    EXPECT_NE(tm::findSet(outside.data()), nullptr);
    EXPECT_EQ(tim::recordCount(), 0u);
    release(c);
    tm::releaseSet(nullptr);  // a free record does nothing harmful
}

TEST_F(TextureSets, FullTablesAndHeapsRefuseNewSets)
{
    const std::string empty = qtxtools::makeWtb({});
    std::vector<std::string> copies(tm::kSetCount + 1, empty);
    std::vector<Hw::cTexture> handles(tm::kSetCount + 1);
    for (uint32_t i = 0; i < tm::kSetCount; ++i) ASSERT_TRUE(handles[i].createFromWtb(copies[i].data(), copies[i].size()));
    std::string why;
    EXPECT_FALSE(handles.back().createFromWtb(copies.back().data(), copies.back().size(), &why));
    EXPECT_NE(why.find("every texture set"), std::string::npos) << why;
    tm::finalize();
    tm::initialize();

    const uint32_t tooMany = uint32_t(tm::kHeapBytes / sizeof(Hw::cTextureInstance)) + 1;
    std::vector<WtbTexture> rows(tooMany, WtbTexture{std::string(), Hw::kTextureRowSkipped, 0});
    const std::string big = qtxtools::makeWtb(rows);
    Hw::cTexture t;
    EXPECT_FALSE(t.createFromWtb(big.data(), big.size(), &why));
    EXPECT_NE(why.find("no memory"), std::string::npos) << why;
    rows.pop_back();
    const std::string fits = qtxtools::makeWtb(rows);
    EXPECT_TRUE(t.createFromWtb(fits.data(), fits.size()));
    release(t);
}

TEST_F(TextureSets, TruncatedOrGarbledPackagesAreRefusedWithNothingRegistered)
{
    const std::string good = qtxtools::makeWtb({{dds2d(8, 8), 0x20, 0x31}, {dds2d(8, 8), 0x20, 0x32}});
    const uint32_t n = 2, tables = 28;
    auto garble = [&](size_t at, uint32_t v) {
        std::string s = good;
        put32(s, at, v);
        return s;
    };
    const uint32_t firstImage = [&] {
        uint32_t v;
        std::memcpy(&v, &good[tables + 4], 4);  // the second image's offset
        return v;
    }();
    const struct {
        const char* what;
        std::string image;
    } cases[] = {
        {"no header", good.substr(0, 20)},
        {"tables cut", good.substr(0, 40)},
        {"second image cut", good.substr(0, good.size() - 1)},
        {"absurd count", garble(8, 0x40000000)},
        {"offset table past the end", garble(12, uint32_t(good.size()))},
        {"id table past the end", garble(24, uint32_t(good.size()) - 4)},
        {"image offset past the end", garble(tables + 4, 0xFFFFFFF0u)},
        {"image size past the end", garble(tables + 4 * n + 4, 0x7FFFFFFF)},
        {"image size short of its levels", garble(tables + 4 * n + 4, 200)},
        {"second image's tag", garble(firstImage, 0x58585858)},
        {"second image's mip count", garble(firstImage + 28, 30)},
        {"second image's width", garble(firstImage + 16, 1u << 20)},
    };
    for (const auto& c : cases) {
        Hw::cTexture t;
        std::string why;
        EXPECT_FALSE(t.createFromWtb(c.image.data(), c.image.size(), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(t.count(), 0u) << c.what;
        EXPECT_EQ(tm::setCount(), 0u) << c.what;
        EXPECT_EQ(tim::recordCount(), 0u) << c.what;
    }
    Hw::cTexture t;
    EXPECT_FALSE(t.createFromWtb(nullptr, 100));
    // A pair's data offsets count from the ".wtp": its images are checked
    // against it.
    const qtxtools::WtaWtp pair = qtxtools::makeWtaWtp({{dds2d(8, 8), 0, 0}});
    EXPECT_FALSE(t.createFromWtaWtp(pair.wta.data(), pair.wta.size(), pair.wtp.data(), pair.wtp.size() - 1));
    EXPECT_TRUE(t.createFromWtaWtp(pair.wta.data(), pair.wta.size(), pair.wtp.data(), pair.wtp.size()));
    release(t);
}

TEST(TexturePackage, AHugeClaimAllocatesNothingLarge)
{
    // In a child whose address space may grow by 256 MiB only: a small
    // package claiming a 16384x16384 image must be refused, not allocated.
    std::string image = dds2d(4, 4, 1);
    put32(image, 12, 16384);
    put32(image, 16, 16384);
    const std::string wtb = qtxtools::makeWtb({{image, 0, 0}});
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        struct rlimit r {limit, limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(3);
        Hw::cTexture t;
        std::string why;
        const bool made = t.createFromWtb(wtb.data(), wtb.size(), &why);
        ::_exit(!made && why.find("past the end") != std::string::npos ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// Given a heap, the two managers carve their own from it; entry arrays,
// and registry elements past the pools, live there.
TEST(TextureHeaps, TheManagersCarveTheirHeapsFromTheOneGiven)
{
    Hw::cHeapGlobal::GetInstance().destroy();
    ASSERT_TRUE(Hw::cHeapGlobal::create(std::size_t(16) << 20, "ALL RESOURCE"));
    Hw::cHeapVariable parent, unset;
    ASSERT_TRUE(parent.create(std::size_t(4) << 20, &Hw::cHeapGlobal::GetInstance(), "PARENT"));
    EXPECT_FALSE(tm::initialize(&unset)) << "the parent cannot supply the area";
    EXPECT_FALSE(tim::initialize(&unset));
    ASSERT_TRUE(tm::initialize(&parent));
    ASSERT_TRUE(tim::initialize(&parent));
    EXPECT_FALSE(tm::initialize(&parent)) << "set up already";
    const size_t before = parent.getChildHeapsSize();
    EXPECT_GT(before, tm::kHeapBytes);

    const std::string wtb = qtxtools::makeWtb({{dds2d(4, 4), 0x20, 0x41}, {dds2d(4, 4), 0x20, 0x42}});
    Hw::cTexture t;
    ASSERT_TRUE(t.createFromWtb(wtb.data(), wtb.size()));
    EXPECT_EQ(tm::heapUsed(), 2 * sizeof(Hw::cTextureInstance));
    EXPECT_EQ(tim::resolve(0x42), t.getEntry(1));
    tm::releaseSet(tm::findSet(wtb.data()));
    t.reset();
    tm::finalize();
    tim::finalize();
    EXPECT_LT(parent.getChildHeapsSize(), before) << "both heaps go back";
    parent.destroy();
    Hw::cHeapGlobal::GetInstance().destroy();
}

}  // namespace
