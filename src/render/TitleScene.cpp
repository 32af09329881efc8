#include "render/TitleScene.h"

#include <cmath>
#include <new>

#include "camera/CameraGame.h"
#include "camera/CameraProjArray.h"
#include "model/Obj.h"
#include "model/ObjDataLoader.h"
#include "model/ObjSetup.h"
#include "model/SceneModelSystem.h"
#include "system/file/ErrorLog.h"
#include "system/file/FilePackage.h"
#include "system/mem/ResourceHeaps.h"

namespace TitleScene {

namespace {

constexpr float kTurnPerSecond = 0.6f;
constexpr float kBendPerSecond = 2.0f;
constexpr float kBendAngle = 0.5f;

State gState = State::kIdle;
cObj* gObject = nullptr;
cObj* gStrip = nullptr;
constexpr const char* kStripFile = "ba0001_strip.wmb";
constexpr const char* kTextureFile = "ba0001.wtb";
constexpr float kStripX = 2.2f;
float gAngle = 0.0f;
float gTime = 0.0f;

void fail(const char* what)
{
    Hw::cErrorLog::instance().warning("title scene: %s", what);
    gState = State::kFailed;
}

// An object on the scene work heap, bound to the title package; null when
// there is no memory.
cObj* newObject(const Hw::cFilePackage& package)
{
    void* memory = g_SceneWorkHeap.allocate(sizeof(cObj), 16);
    if (!memory) return nullptr;
    cObj* obj = new (memory) cObj();
    obj->bindObject(kObjectId, 0, kObjectId, 0, package);
    return obj;
}

// The cube (the package's model) and the skinned strip beside it, both
// registered with the scene model system.
bool makeObjects()
{
    Hw::cFilePackage package;
    if (!cObjDataLoader::getObjDataPackage(package, kObjectId)) return false;
    gObject = newObject(package);
    if (!gObject || !gObject->setupModel() || gObject->meshCount == 0 ||
        !SceneModelSystem::instance().registerModel(gObject))
        return false;
    const void* strip = package.findFileDataAny(kStripFile);
    if (!strip) return true;  // a package without the strip shows the cube alone
    gStrip = newObject(package);
    ModelImages images;
    images.textureImage = gObject->textureImage;
    images.textureImageSize = package.findFileSizeAny(kTextureFile);
    if (!gStrip || !gStrip->setupModelFromImage(strip, package.findFileSizeAny(kStripFile), images, nullptr, 0) ||
        gStrip->partsCount() < 2 || !SceneModelSystem::instance().registerModel(gStrip))
        return false;
    gStrip->position = {{kStripX, -1.0f, 0.0f}, 1.0f};
    gStrip->requestPartsUpdate();
    return true;
}

void destroy(cObj*& obj)
{
    if (!obj) return;
    // Out of the model system's list first: marked released and freed at
    // once (this runs between frames, outside the passes).
    obj->releaseFlags |= cObj::kReleaseRequested;
    SceneModelSystem& models = SceneModelSystem::instance();
    models.markReleased(obj, models.entryOf(obj));
    models.freeReleased();
    obj->unbindObject();
    obj->releaseMeshesAndMaterials();
    obj->releaseTextureSet();
    obj->~cObj();
    Hw::deallocate(obj);
    obj = nullptr;
}

void destroyObjects()
{
    destroy(gStrip);
    destroy(gObject);
}

}  // namespace

void lookAt(const Hw::cVec3& eye, const Hw::cVec3& target)
{
    cCameraGame* game = cCameraGame::instance();
    game->setLookAt({{eye.x, eye.y, eye.z}, 1.0f}, {{target.x, target.y, target.z}, 1.0f},
                    {{0.0f, 1.0f, 0.0f}, 0.0f});
    // View, projection, their product and the frustum follow.
    game->updateMatrices();
    CameraProjArray::instance().selectProjection(0);
}

void frame(bool active, float timeStep)
{
    if (!active) {
        if (gState != State::kIdle) release();
        return;
    }
    switch (gState) {
    case State::kIdle:
        if (!cObjDataLoader::dataFileExists(kObjectId) || !cObjDataLoader::requestData(kObjectId, 0)) {
            gState = State::kFailed;
            return;
        }
        gState = State::kRequested;
        return;
    case State::kRequested:
        if (cObjDataLoader::hasDataError(kObjectId, 0)) return fail("the title object's data failed to load");
        if (!cObjDataLoader::isDataAvailable(kObjectId, 0)) return;
        if (!makeObjects()) {
            destroyObjects();
            return fail("the title object could not be set up");
        }
        // From in front and above.
        lookAt({0.0f, 2.0f, 5.0f}, {0.0f, 0.0f, 0.0f});
        gState = State::kLive;
        return;
    case State::kLive: {
        gTime += timeStep;
        gAngle = std::fmod(gAngle + kTurnPerSecond * timeStep, 6.2831853f);
        gObject->angles.y = gAngle;
        gObject->requestPartsUpdate();
        // The strip's upper bone bends to and fro.
        if (gStrip) {
            gStrip->parts()[1].angles.z = kBendAngle * std::sin(gTime * kBendPerSecond);
            gStrip->requestPartsUpdate();
        }
        return;
    }
    case State::kFailed: return;
    }
}

void release()
{
    const bool requested = gState == State::kRequested || gState == State::kLive;
    destroyObjects();
    if (requested) cObjDataLoader::releaseData(kObjectId, 0);
    gState = State::kIdle;
    gAngle = gTime = 0.0f;
}

State state() { return gState; }
cObj* object() { return gObject; }
cObj* strip() { return gStrip; }
float turnAngle() { return gAngle; }

}  // namespace TitleScene
