// The generated title object end to end: the default data tree's archive
// mounted by the file layer, the object's data loaded by id through the
// object read system, and its model built from the package.
#include <gtest/gtest.h>

#include "lib/qtxtools/GameDataWriter.h"
#include "hw/device/Texture.h"
#include "model/ModelHooks.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"
#include "model/ObjDataLoader.h"
#include "model/ModelDraw.h"
#include "model/SceneModelSystem.h"
#include "model/ModelGeometry.h"
#include "hw/device/Device.h"
#include "platform/gfx.h"
#include <vector>
#include "model_test_support.h"
#include "system/file/Dvd.h"
#include "system/file/FilePackage.h"
#include "system/file/PackageRegistry.h"
#include "system/file/dvd_fixture.h"
#include "system/objread/ObjReadSystem.h"
#include "texture_registry_scope.h"

namespace {

Hw::cHeap* gObjHeap = nullptr;

class TitleObjectTest : public dvdtest::DvdTest {
protected:
    void SetUp() override
    {
        if (!Hw::Device::isCreated()) {
            ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        }
        ASSERT_TRUE(cModelDataManager::initialize(64, modeltest::modelHeap()));
        textures_.start();
        ASSERT_TRUE(heap_.create(std::size_t(8) << 20, &Hw::cHeapGlobal::GetInstance(), "TITLE OBJ"));
        gObjHeap = &heap_;
        ASSERT_TRUE(Hw::PackageRegistry::create(Hw::PackageRegistry::kStartupCount));
        sys.setFileAccess(ObjReadSystem::defaultFileAccess());
        ASSERT_TRUE(sys.initialize(&heap_));
        ASSERT_TRUE(sys.createWorkHeap(&heap_));
        // The loader's names; the program's object heaps are not made here:
        // one heap serves.
        ObjReadSystem::Services services = sys.services();
        services.buildObjDataFileName = cObjDataLoader::makeDataFileName;
        services.getObjDataHeap = [](ObjDataHeap* out, uint32_t, uint32_t) { out->heap = gObjHeap; };
        sys.setServices(services);
    }
    void TearDown() override
    {
        sys.destroyWorkHeap();
        sys.finalize();
        sys.setServices({});
        Hw::PackageRegistry::destroy();
        dvdtest::DvdTest::TearDown();
        heap_.destroy();
        textures_.stop();
        cModelDataManager::finalize();
    }
    // Writes the default data, mounts its archive and loads the title
    // object's data by id.
    void loadTitleData()
    {
        std::string error;
        ASSERT_TRUE(qtxtools::writeDefaultGameData(root.path(), &error)) << error;
        ASSERT_TRUE(start());
        ASSERT_NE(Hw::Dvd::bindArchive("data000.cpk", 0), nullptr);
        ASSERT_TRUE(cObjDataLoader::dataFileExists(0xF0001));
        ASSERT_TRUE(cObjDataLoader::requestData(0xF0001, 0));
        for (int i = 0; i < 300 && !cObjDataLoader::isDataAvailable(0xF0001, 0); ++i) {
            frame();
            sys.update();
        }
    }
    // The object's model and package given back, then its data released.
    void releaseTitle(cObj& obj)
    {
        obj.releaseMeshesAndMaterials();
        obj.releaseTextureSet();
        obj.setFilePackage(Hw::cFilePackage{});
        cObjDataLoader::releaseData(0xF0001, 0);
        for (int i = 0; i < 2; ++i) {
            frame();
            sys.update();
        }
    }
    Hw::cHeapVariable heap_;
    modeltest::TextureRegistryScope textures_;
    ObjReadSystem& sys = ObjReadSystem::instance();
};

}  // namespace

TEST_F(TitleObjectTest, LoadsByIdAndBuildsItsModel)
{
    loadTitleData();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(cObjDataLoader::isDataAvailable(0xF0001, 0));
    EXPECT_FALSE(cObjDataLoader::hasDataError(0xF0001, 0));
    Hw::cFilePackage package;
    ASSERT_TRUE(cObjDataLoader::getObjDataPackage(package, 0xF0001));
    ASSERT_NE(package.archive(1), nullptr);  // the ".dtt"

    const bool ownTextures = Hw::TextureManager::initialize();
    const uint32_t sets = Hw::TextureManager::setCount();
    cObj obj;
    obj.objectId = obj.dataId = 0xF0001;
    obj.setFilePackage(package);
    ASSERT_TRUE(obj.setupModel());
    // Its materials draw with the ".dtt"'s own textures.
    ASSERT_NE(obj.textureSet, nullptr);
    EXPECT_EQ(Hw::TextureManager::setCount(), sets + 1);
    ASSERT_GT(obj.materialCount, 0u);
    EXPECT_EQ(obj.materials[0].block.samplers[0], &obj.textureSet->entries()[0]);
    ASSERT_NE(obj.modelData, nullptr);
    EXPECT_GT(obj.meshCount, 0u);
    EXPECT_GT(obj.materialCount, 0u);
    EXPECT_EQ(obj.textureImage, package.findFileDataAny("ba0001.wtb"));
    EXPECT_EQ(obj.objectFlags & cObj::kObjNoModel, 0u);
    EXPECT_TRUE(obj.modelData->hasSlicing);
    releaseTitle(obj);
    EXPECT_EQ(Hw::TextureManager::setCount(), sets);
    if (ownTextures) Hw::TextureManager::finalize();
}

namespace {
struct TitleDraw {
    uint32_t subLayer;
    Hw::OtCallback callback;
    void* item;
};
std::vector<TitleDraw> gTitleDraws;
}  // namespace

TEST_F(TitleObjectTest, DrawnThroughTheSceneModelSystem)
{
    loadTitleData();
    if (HasFatalFailure()) return;
    Hw::cFilePackage package;
    ASSERT_TRUE(cObjDataLoader::getObjDataPackage(package, 0xF0001));
    const bool ownTextures = Hw::TextureManager::initialize();
    {
        cObj obj;
        obj.objectId = obj.dataId = 0xF0001;
        obj.setFilePackage(package);
        ASSERT_TRUE(obj.setupModel());

        ModelHooks hooks = modelHooks();
        hooks.getCurrentCamera = [](ModelCameraView* out) {
            *out = ModelCameraView{};
            out->position = {{0.0f, 1.0f, -5.0f}, 1.0f};
            return true;
        };
        hooks.testFrustumSphere = [](const void*, const float*, float) { return true; };
        hooks.testFrustumBox = [](const void*, const float*, const float*) { return true; };
        hooks.registerDrawWork = [](uint32_t, uint32_t subLayer, uint32_t, Hw::OtCallback callback, void* item) {
            gTitleDraws.push_back({subLayer, callback, item});
            return true;
        };
        setModelHooks(hooks);
        gTitleDraws.clear();
        SceneModelSystem system(16, modeltest::modelHeap());
        system.initialize();
        system.setWorkers(nullptr);
        ASSERT_TRUE(system.registerModel(&obj));
        ASSERT_TRUE(system.rebuildViewContext());
        system.runFrame(1, true);
        EXPECT_EQ(system.lastDrawCount(), 1u);
        ASSERT_FALSE(gTitleDraws.empty());
        bool main = false;
        for (const TitleDraw& d : gTitleDraws) main = main || d.callback == &ModelDraw::mainCallback;
        EXPECT_TRUE(main);
        // The callbacks run on the device (the null backend): the run's batch
        // reaches it as one indexed draw (refused there only because this test
        // loads no shader programs).
        const platform::GraphicsStats& stats = Hw::Device::backend()->stats();
        const uint64_t before = stats.draws + stats.skippedDraws;
        for (const TitleDraw& d : gTitleDraws) d.callback(nullptr, d.item);
        EXPECT_GT(stats.draws + stats.skippedDraws, before);
        system.finalize();
        setModelHooks(ModelHooks{});
        releaseTitle(obj);
    }
    if (ownTextures) Hw::TextureManager::finalize();
}
