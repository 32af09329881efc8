// Garbled texture packages and DDS images: thousands of mutations of valid
// packages are either loaded whole or refused, and nothing reads outside
// the bytes (run it under AddressSanitizer to see that).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hw/device/Dds.h"
#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
#include "lib/qtxtools/TextureWriter.h"

namespace {

using qtxtools::DdsFormat;

std::vector<qtxtools::WtbTexture> seedRows()
{
    std::vector<uint32_t> px(64, 0x80FF4020u);
    std::vector<std::vector<uint32_t>> faces(6, std::vector<uint32_t>(16, 0xFF00FF00u));
    return {{qtxtools::makeDds(DdsFormat::Argb, 8, 8, {px}, 0), 0x20, 0x11},
            {qtxtools::makeDds(DdsFormat::Dxt5, 8, 8, {px}, 0), 0x60, 0x12},
            {qtxtools::makeDds(DdsFormat::Dxt1, 8, 8, {px}, 1), 0x2, 0},
            {qtxtools::makeDds(DdsFormat::L8, 8, 8, {px}, 2), 0, 0},
            {qtxtools::makeDds(DdsFormat::Argb, 4, 4, faces, 0, true), 0x80000020u, 0x13}};
}

// One mutation: a byte, a word set to a boundary value, or a cut.
void mutate(std::string& s, std::mt19937& rng)
{
    std::uniform_int_distribution<size_t> at(0, s.size() - 1);
    static const uint32_t kWords[] = {0, 1, 2, 3, 0x7F, 0x80, 0xFF, 0x100, 0x1000, 0x4000, 0x4001, 0xFFFF,
                                      0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x40000000u, 0xFFFFFFF0u};
    switch (rng() % 4) {
    case 0: s[at(rng)] = char(rng()); break;
    case 1: {
        const size_t i = at(rng) & ~size_t(3);
        if (i + 4 <= s.size()) {
            const uint32_t v = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
            std::memcpy(&s[i], &v, 4);
        }
        break;
    }
    case 2: s.resize(at(rng)); break;
    default: {
        // A header word of the package or of an image.
        const size_t i = (rng() % 2 ? 0 : at(rng) & ~size_t(127)) + 4 * (rng() % 32);
        if (i + 4 <= s.size()) {
            const uint32_t v = uint32_t(rng());
            std::memcpy(&s[i], &v, 4);
        }
        break;
    }
    }
}

TEST(TextureFuzz, GarbledPackagesAreLoadedWholeOrRefused)
{
    Hw::TextureInfoManager::initialize();
    Hw::TextureManager::initialize();
    const std::vector<qtxtools::WtbTexture> rows = seedRows();
    const std::string seed = qtxtools::makeWtb(rows, true);
    const qtxtools::WtaWtp pair = qtxtools::makeWtaWtp(rows);
    std::mt19937 rng(20261218);
    uint32_t accepted = 0, refused = 0;
    for (int round = 0; round < 4000; ++round) {
        const bool usePair = round % 3 == 0;
        std::string table = usePair ? pair.wta : seed, pixels = pair.wtp;
        std::string& target = usePair && rng() % 2 ? pixels : table;
        const int mutations = 1 + int(rng() % 3);
        for (int m = 0; m < mutations && !target.empty(); ++m) mutate(target, rng);
        // Exact-size copies, so any read past the end is caught.
        std::vector<char> t(table.begin(), table.end()), p(pixels.begin(), pixels.end());
        Hw::cTexture texture;
        std::string why;
        const bool ok = usePair ? texture.createFromWtaWtp(t.data(), t.size(), p.data(), p.size(), &why)
                                : texture.createFromWtb(t.data(), t.size(), &why);
        if (ok) {
            ++accepted;
            for (uint32_t i = 0; i < texture.count(); ++i) {
                const Hw::cTextureInstance* e = texture.entries() + i;
                if (!e->texture) continue;
                size_t bytes = 0;
                for (const Hw::DdsLevel& l : e->texture->level) bytes += l.size;
                ASSERT_EQ(bytes, e->texture->image.size());
                ASSERT_LE(bytes, usePair ? p.size() : t.size());
            }
            Hw::TextureManager::releaseSet(Hw::TextureManager::findSet(t.data()));
            texture.reset();
        } else {
            ++refused;
            ASSERT_FALSE(why.empty());
        }
        ASSERT_EQ(Hw::TextureManager::setCount(), 0u);
        ASSERT_EQ(Hw::TextureInfoManager::recordCount(), 0u) << "round " << round << ": " << why;
    }
    EXPECT_GT(accepted, 100u);
    EXPECT_GT(refused, 1000u);
    Hw::TextureManager::finalize();
    Hw::TextureInfoManager::finalize();
}

TEST(TextureFuzz, GarbledDdsImagesAreReadWithinTheirBytes)
{
    std::mt19937 rng(7);
    const std::vector<qtxtools::WtbTexture> rows = seedRows();
    for (int round = 0; round < 4000; ++round) {
        std::string image = rows[rng() % rows.size()].dds;
        for (int m = 0; m < 2 && !image.empty(); ++m) mutate(image, rng);
        std::vector<char> bytes(image.begin(), image.end());
        Hw::DdsImage out;
        if (!Hw::parseDds(bytes.data(), bytes.size(), rng() % 3, rng() % 2, out, nullptr)) continue;
        for (const Hw::DdsLevel& l : out.level) ASSERT_LE(l.offset + l.size, bytes.size());
        ASSERT_EQ(out.level.size(), size_t(out.faces) * out.levels);
    }
}

}  // namespace
