#include "hw/device/LinearBuffer.h"
#include "hw/device/OtManager.h"
#include "hw/device/OtWork.h"
#include "hw/device/Texture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

void put32(std::string& s, size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); }

// A 32-bit DDS image of w x h pixels with the given channel masks.
std::string dds(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels, uint32_t r = 0x00FF0000,
                uint32_t g = 0x0000FF00, uint32_t b = 0x000000FF, uint32_t a = 0xFF000000)
{
    std::string s(128 + pixels.size() * 4, '\0');
    std::memcpy(&s[0], "DDS ", 4);
    put32(s, 4, 124);
    put32(s, 12, h);
    put32(s, 16, w);
    put32(s, 80, 0x41);
    put32(s, 88, 32);
    put32(s, 92, r);
    put32(s, 96, g);
    put32(s, 100, b);
    put32(s, 104, a);
    for (size_t i = 0; i < pixels.size(); ++i) put32(s, 128 + 4 * i, pixels[i]);
    return s;
}

// A ".wtb" of images with their row flags.
std::string wtb(const std::vector<std::string>& images, const std::vector<uint32_t>& flags)
{
    const uint32_t n = uint32_t(images.size());
    std::string s(28 + 16 * n, '\0');
    std::memcpy(&s[0], "WTB", 4);
    put32(s, 8, n);
    put32(s, 12, 28);
    put32(s, 16, 28 + 4 * n);
    put32(s, 20, 28 + 8 * n);
    put32(s, 24, 28 + 12 * n);
    for (uint32_t i = 0; i < n; ++i) {
        put32(s, 28 + 4 * i, uint32_t(s.size()));
        put32(s, 28 + 4 * n + 4 * i, uint32_t(images[i].size()));
        put32(s, 28 + 8 * n + 4 * i, flags[i]);
        s += images[i];
    }
    return s;
}

uint32_t pixel(const Hw::cTexture& t, uint32_t x, uint32_t y)
{
    const Hw::DeviceTexture* d = t.getEntry(0)->texture;
    uint32_t v;
    std::memcpy(&v, &d->pixels[size_t(y) * d->pitch + x * 4], 4);
    return v;
}

}  // namespace

TEST(TexturePackage, TheFirstRowBecomesTheTexture)
{
    std::string image = wtb({dds(2, 1, {0xFF102030u, 0x80405060u}), dds(1, 1, {0})}, {0x08000000u, 0});
    Hw::cTexture t;
    ASSERT_TRUE(t.createFromWtb(image.data(), image.size()));
    EXPECT_EQ(t.getEntry(0)->width, 2u);
    EXPECT_EQ(t.getEntry(0)->flags, 0x08000000u);
    EXPECT_EQ(pixel(t, 0, 0), 0xFF102030u);
    EXPECT_EQ(pixel(t, 1, 0), 0x80405060u);
    // A handle that holds a texture takes no second one.
    EXPECT_FALSE(t.createFromWtb(image.data(), image.size()));
    // Other channel orders are turned into A8R8G8B8.
    std::string abgr = wtb({dds(1, 1, {0xFF302010u}, 0xFF, 0xFF00, 0xFF0000)}, {0});
    Hw::cTexture u;
    ASSERT_TRUE(u.createFromWtb(abgr.data(), abgr.size()));
    EXPECT_EQ(pixel(u, 0, 0), 0xFF102030u);
}

TEST(TexturePackage, RowFlagsSkipOrRefuse)
{
    std::string skipped = wtb({dds(1, 1, {0})}, {Hw::kTextureRowSkipped});
    Hw::cTexture t;
    EXPECT_TRUE(t.createFromWtb(skipped.data(), skipped.size()));
    EXPECT_EQ(t.getEntry(0)->texture, nullptr);
    std::string invalid = wtb({dds(1, 1, {0}), dds(1, 1, {0})}, {0, Hw::kTextureRowInvalid});
    Hw::cTexture u;
    EXPECT_FALSE(u.createFromWtb(invalid.data(), invalid.size()));
    EXPECT_EQ(u.getEntry(0)->texture, nullptr);
    std::string empty = wtb({}, {});
    Hw::cTexture v;
    EXPECT_TRUE(v.createFromWtb(empty.data(), empty.size()));
    EXPECT_EQ(v.getEntry(0)->texture, nullptr);
}

TEST(TexturePackage, TruncatedOrHostileImagesAreRefused)
{
    const std::string good = wtb({dds(4, 4, std::vector<uint32_t>(16, 1))}, {0});
    auto refused = [](std::string image) {
        Hw::cTexture t;
        return !t.createFromWtb(image.data(), image.size()) && t.getEntry(0)->texture == nullptr;
    };
    for (size_t cut : {size_t(0), size_t(20), size_t(40), good.size() - 1}) EXPECT_TRUE(refused(good.substr(0, cut))) << cut;
    std::string count = good;
    put32(count, 8, 0x40000000);  // tables far beyond the image
    EXPECT_TRUE(refused(count));
    std::string offset = good;
    put32(offset, 28, 0xFFFFFFF0u);
    EXPECT_TRUE(refused(offset));
    std::string size = good;
    put32(size, 32, 0x7FFFFFFF);
    EXPECT_TRUE(refused(size));
    std::string magic = good;
    magic[44] = 'X';  // the image's "DDS " tag
    EXPECT_TRUE(refused(magic));
    std::string huge = good;
    put32(huge, 44 + 16, 100000);  // width beyond the limit
    EXPECT_TRUE(refused(huge));
    Hw::cTexture t;
    EXPECT_FALSE(t.createFromWtb(nullptr, 100));
}

namespace {

// A DDS header of w x h with a four-cc or an RGB bit count, followed by
// `dataBytes` bytes.
std::string ddsOf(uint32_t w, uint32_t h, const char* fourCc, uint32_t bits, size_t dataBytes)
{
    std::string s(128 + dataBytes, '\0');
    std::memcpy(&s[0], "DDS ", 4);
    put32(s, 4, 124);
    put32(s, 12, h);
    put32(s, 16, w);
    if (fourCc) {
        put32(s, 80, 0x4);
        std::memcpy(&s[84], fourCc, 4);
    } else {
        put32(s, 80, 0x41);
        put32(s, 88, bits);
    }
    return s;
}

}  // namespace

TEST(TexturePackage, PixelsAreCountedAgainstTheImageBeforeAnythingIsAllocated)
{
    const struct {
        const char* what;
        std::string image;
        bool accepted;
        const char* why;
    } cases[] = {
        {"DXT1 8x8 whole", ddsOf(8, 8, "DXT1", 0, 32), true, ""},
        {"DXT1 8x8 short", ddsOf(8, 8, "DXT1", 0, 31), false, "more pixels than the file holds"},
        {"DXT1 5x5 rounds up to 4 blocks", ddsOf(5, 5, "DXT1", 0, 32), true, ""},
        {"DXT5 8x8 whole", ddsOf(8, 8, "DXT5", 0, 64), true, ""},
        {"DXT3 8x8 short", ddsOf(8, 8, "DXT3", 0, 63), false, "more pixels than the file holds"},
        {"24-bit 4x4 whole", ddsOf(4, 4, nullptr, 24, 48), true, ""},
        {"32-bit 16384x16384 in 48 bytes", ddsOf(16384, 16384, nullptr, 32, 48), false, "more pixels"},
        {"DXT1 16384x16384 in 48 bytes", ddsOf(16384, 16384, "DXT1", 0, 48), false, "more pixels"},
        {"unknown four-cc", ddsOf(4, 4, "ABCD", 0, 4096), false, "unknown pixel format"},
        {"odd bit count", ddsOf(4, 4, nullptr, 12, 4096), false, "unknown pixel format"},
    };
    for (const auto& c : cases) {
        const std::string image = wtb({c.image}, {0});
        Hw::cTexture t;
        std::string why;
        EXPECT_EQ(t.createFromWtb(image.data(), image.size(), &why), c.accepted) << c.what;
        EXPECT_EQ(t.getEntry(0)->texture != nullptr, c.accepted) << c.what;
        if (!c.accepted) EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
}

TEST(TexturePackage, AHugeClaimAllocatesNothingLarge)
{
    // In a child whose address space may grow by 256 MiB only: the 176-byte
    // package claiming a 16384x16384 image must be refused, not allocated.
    const std::string image = wtb({ddsOf(16384, 16384, nullptr, 32, 4)}, {0});
    ASSERT_EQ(image.size(), 176u);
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
        const bool made = t.createFromWtb(image.data(), image.size(), &why);
        ::_exit(!made && why.find("more pixels") != std::string::npos ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LinearBuffer, AlignsAndRefusesWhenFull)
{
    Hw::LinearBuffer buffer;
    EXPECT_EQ(buffer.alloc(8, 8), nullptr);
    buffer.create(100);
    void* a = buffer.alloc(10, 4);
    void* b = buffer.alloc(10, 32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u);
    EXPECT_EQ(buffer.alloc(80, 4), nullptr);
    EXPECT_EQ(buffer.alloc(8, 3), nullptr);  // not a power of two
    buffer.reset();
    EXPECT_EQ(buffer.alloc(100, 4), a);
}

namespace {
struct RecordingWork : Hw::cOtWork {
    RecordingWork(std::vector<int>* log, int id, int* ended) : log_(log), id_(id), ended_(ended) {}
    ~RecordingWork() override { ++*ended_; }
    void draw() override { log_->push_back(id_); }
    std::vector<int>* log_;
    int id_;
    int* ended_;
};
}  // namespace

TEST(OrderingTables, DrawTheBuiltSetByPriorityAndEndItsWorksAtTheNextFlip)
{
    Hw::OtManager tables;
    std::vector<int> drawn;
    int ended = 0;
    RecordingWork outside(&drawn, 0, &ended);
    EXPECT_FALSE(tables.registerWork(&outside, 5, 0));  // no work memory yet
    ASSERT_TRUE(Hw::OtManager::initialize(&tables, 1024));
    // Works are built in the current set's work memory.
    auto make = [&](int id) {
        void* block = tables.workMemory()->alloc(sizeof(RecordingWork), 32);
        return new (block) RecordingWork(&drawn, id, &ended);
    };
    EXPECT_TRUE(tables.registerWork(make(1), 103, 0));
    EXPECT_TRUE(tables.registerWork(make(2), 7, 0));
    EXPECT_TRUE(tables.registerWork(make(3), 103, 0));
    Hw::OtManager::flip(&tables);
    EXPECT_TRUE(tables.currentEntries().empty());
    Hw::OtManager::draw(&tables);
    EXPECT_EQ(drawn, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(ended, 0);
    Hw::OtManager::flip(&tables);
    EXPECT_EQ(ended, 3);
    EXPECT_TRUE(tables.builtEntries().empty());
    Hw::OtManager::terminate(&tables);
}
