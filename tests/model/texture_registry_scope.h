#pragma once
// The texture information manager with its default entry for tests that
// build materials: set up at start (unless another test did) and taken down
// again at the end.
#include <gtest/gtest.h>

#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"

namespace modeltest {

class TextureRegistryScope {
public:
    void start()
    {
        owned_ = !Hw::TextureInfoManager::isInitialized();
        if (owned_) {
            ASSERT_TRUE(Hw::TextureInfoManager::initialize());
        }
        defaultEntry_.flags = Hw::kTextureRowRegister;
        ASSERT_TRUE(Hw::TextureInfoManager::registerInstance(&defaultEntry_, Hw::kDefaultTextureId));
    }
    void stop()
    {
        Hw::TextureInfoManager::unregisterInstance(&defaultEntry_);
        if (owned_) Hw::TextureInfoManager::finalize();
    }

private:
    bool owned_ = false;
    Hw::cTextureInstance defaultEntry_;
};

}  // namespace modeltest
