#include "render/TitleScene.h"

#include <cmath>
#include <new>

#include "camera/CameraGame.h"
#include "model/Obj.h"
#include "model/ObjDataLoader.h"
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
float gAngle = 0.0f;
float gTime = 0.0f;

void fail(const char* what)
{
    Hw::cErrorLog::instance().warning("title scene: %s", what);
    gState = State::kFailed;
}

// The game camera looks at the object from in front and above.
void placeCamera()
{
    cCameraGame* game = cCameraGame::instance();
    const Hw::cVec4 eye{{0.0f, 1.5f, 4.0f}, 1.0f}, target{{0.0f, 0.5f, 0.0f}, 1.0f}, up{{0.0f, 1.0f, 0.0f}, 0.0f};
    game->setLookAt(eye, target, up);
    game->updateMatrices();
    game->selectCamera(0);
}

bool makeObject()
{
    Hw::cFilePackage package;
    if (!cObjDataLoader::getObjDataPackage(package, kObjectId)) return false;
    void* memory = g_SceneWorkHeap.allocate(sizeof(cObj), 16);
    if (!memory) return false;
    gObject = new (memory) cObj();
    gObject->bindObject(kObjectId, 0, kObjectId, 0, package);
    if (!gObject->setupModel() || gObject->meshCount == 0) return false;
    return SceneModelSystem::instance().registerModel(gObject);
}

void destroyObject()
{
    if (!gObject) return;
    // Out of the model system's list first: marked released and freed at
    // once (this runs between frames, outside the passes).
    gObject->releaseFlags |= cObj::kReleaseRequested;
    SceneModelSystem& models = SceneModelSystem::instance();
    models.markReleased(gObject, models.entryOf(gObject));
    models.freeReleased();
    gObject->unbindObject();
    gObject->releaseMeshesAndMaterials();
    gObject->~cObj();
    Hw::deallocate(gObject);
    gObject = nullptr;
}

}  // namespace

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
        if (!makeObject()) {
            destroyObject();
            return fail("the title object could not be set up");
        }
        placeCamera();
        gState = State::kLive;
        return;
    case State::kLive: {
        gTime += timeStep;
        gAngle = std::fmod(gAngle + kTurnPerSecond * timeStep, 6.2831853f);
        gObject->angles.y = gAngle;
        // The strip's bone bends to and fro.
        if (gObject->partsCount() > 1) gObject->parts()[1].angles.x = kBendAngle * std::sin(gTime * kBendPerSecond);
        gObject->requestPartsUpdate();
        return;
    }
    case State::kFailed: return;
    }
}

void release()
{
    const bool requested = gState == State::kRequested || gState == State::kLive;
    destroyObject();
    if (requested) cObjDataLoader::releaseData(kObjectId, 0);
    gState = State::kIdle;
    gAngle = gTime = 0.0f;
}

State state() { return gState; }
cObj* object() { return gObject; }
float turnAngle() { return gAngle; }

}  // namespace TitleScene
