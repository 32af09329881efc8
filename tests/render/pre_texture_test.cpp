// The core package's start-up texture becomes a texture set of the texture
// manager, from a ".wta"/".wtp" pair before a ".wtb", and goes with release.
#include <gtest/gtest.h>

#include "hw/device/Texture.h"
#include "lib/qtxtools/TextureWriter.h"
#include "render/SceneServices.h"
#include "support/package_fixture.h"
#include "system/file/FilePackage.h"

namespace {

TEST(PreTexture, LoadsThePackagesTextureSet)
{
    Hw::TextureManager::initialize();
    const std::string dds = qtxtools::makeDdsArgb(2, 2, {1, 2, 3, 4});
    const qtxtools::WtaWtp pair = qtxtools::makeWtaWtp({{dds, 0, 0}, {dds, 0, 0}});
    const std::string wtb = qtxtools::makeWtb({{dds, 0, 0}});
    struct Case {
        const char* what;
        testsupport::PackageFiles files;
        bool loaded;
        uint32_t count;
    };
    const Case cases[] = {
        {"pair", {{"pre_texture.wta", pair.wta}, {"pre_texture.wtp", pair.wtp}, {"pre_texture.wtb", wtb}}, true, 2},
        {"single file", {{"pre_texture.wtb", wtb}}, true, 1},
        {"garbled", {{"pre_texture.wtb", wtb.substr(0, 40)}}, false, 0},
        {"none", {{"other.bin", "x"}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = testsupport::packageBytes(c.files);
        Hw::cFilePackage package(bytes.data(), bytes.size());
        EXPECT_EQ(PreTexture::load(package), c.loaded ? 1u : 0u);
        EXPECT_EQ(PreTexture::isLoaded(), c.loaded);
        ASSERT_EQ(PreTexture::get() != nullptr, c.loaded);
        if (c.loaded) {
            EXPECT_EQ(PreTexture::get()->count(), c.count);
            EXPECT_EQ(PreTexture::get()->getEntry(0)->width, 2u);
        }
        EXPECT_EQ(Hw::TextureManager::setCount(), c.loaded ? 1u : 0u);
        PreTexture::release();
        EXPECT_EQ(Hw::TextureManager::setCount(), 0u);
        EXPECT_FALSE(PreTexture::isLoaded());
    }
    Hw::TextureManager::finalize();
}

}  // namespace
