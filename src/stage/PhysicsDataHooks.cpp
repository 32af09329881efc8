#include "stage/PhysicsDataHooks.h"

#include <cstring>

#include "havok/world/HkDataManager.h"
#include "system/file/FilePackage.h"
#include "system/objread/ObjReadSystem.h"

namespace StagePhysicsData {

namespace {

bool isDatPackage(const FileRead::Info& info)
{
    return info.data && info.size >= 4 && std::memcmp(info.data, "DAT\0", 4) == 0;
}

}  // namespace

void publishDatPackage(const FileRead::Info& info)
{
    HkDataManager* data = HkDataManager::getInstance();
    if (!data || !isDatPackage(info)) return;
    // A package whose directory does not check out carries no files.
    Hw::cFilePackage package;
    if (!package.setArchive(0, info.data, info.size)) return;
    data->registerPackage(package, 0);
}

void withdrawDatPackage(const FileRead::Info& info)
{
    HkDataManager* data = HkDataManager::getInstance();
    if (!data || !isDatPackage(info)) return;
    Hw::cFilePackage package;
    if (!package.setArchive(0, info.data, info.size)) return;
    data->unregisterPackage(package);
}

void install()
{
    ObjReadSystem& sys = ObjReadSystem::instance();
    ObjReadSystem::Services services = sys.services();
    services.publishDatPackage = publishDatPackage;
    services.withdrawDatPackage = withdrawDatPackage;
    sys.setServices(services);
}

}  // namespace StagePhysicsData
