#include "behavior/ModelCollisionHooks.h"

#include "havok/collision/RigidBodyList.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/collision/RigidMaterialTable.h"
#include "model/ModelHooks.h"

void installModelCollisionHooks(ModelHooks& hooks)
{
    hooks.applyRigidMaterial = RigidMaterialTable::applyMaterial;
    hooks.getRigidPresetValue = RigidMaterialTable::getPresetValue;
    hooks.createHullFromVertices = [](phys::RigidBodyInfo& info, const Hw::cMatrix& matrix,
                                      const Hw::cVec4* vertices, const uint16_t* indices, uint32_t triangleCount,
                                      uint32_t vertexCount, bool addToWorld) -> phys::RigidBody* {
        RigidBodyManager* manager = RigidBodyManager::getInstance();
        if (manager == nullptr) return nullptr;
        RigidBody out;
        return manager->createHullFromVertices(out, info, matrix, vertices, indices, triangleCount, vertexCount,
                                               addToWorld)
            ->get();
    };
    hooks.clearBodyList = [](RigidBodyList* list) { list->clear(); };
    hooks.addBodyToList = [](RigidBodyList* list, phys::RigidBody* body, const ModelBodyInfo& info) {
        RigidBodyList::ConnectWords words;
        words.ownerKey = info.dataId;
        words.partIndex = info.partIndex;
        words.connectedPartIndex = info.ancestorPart;
        words.word4 = info.materialId;
        words.word5 = info.presetValue;
        if (list->connect(body, words)) return true;
        // A full list: the body is given back rather than left in the world
        // without an owner.
        if (RigidBodyManager* manager = RigidBodyManager::getInstance()) {
            RigidBody holder(body);
            manager->releaseAndClear(holder);
        }
        return false;
    };
}
