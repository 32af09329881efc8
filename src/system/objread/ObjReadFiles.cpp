// The object read system's default binding to the file layer, and the
// file-read front end of the application.
#include "system/file/Dvd.h"
#include "system/file/DvdRead.h"
#include "system/mem/Heap.h"
#include "system/file/PackageRegistry.h"
#include "system/objread/ObjReadSystem.h"

namespace {

uint32_t readInto(void* buffer, uint32_t size, const char* name, int32_t priority)
{
    if (!Hw::Dvd::hasFreeRequest()) return 0;
    return Hw::Dvd::readFileIntoAsync(nullptr, buffer, size, name, priority);
}

void cancel(uint32_t id)
{
    Hw::Dvd::cancelRead(id);
}

// Buffers are device memory (alignment 4096), placed top-down when asked.
void* allocateBuffer(Hw::cHeap* heap, uint32_t size, uint32_t alignment, bool high)
{
    if (heap == nullptr) return nullptr;
    return heap->allocate(size, alignment, high ? Hw::kMemoryTopDown : Hw::kMemoryDevice);
}

void releaseBuffer(void* block)
{
    Hw::deallocate(block);
}

void registerPackage(const void* data, uint32_t size, const char* name)
{
    Hw::PackageRegistry::registerPackage(data, size, name);
}

void unregisterPackage(const void* data)
{
    Hw::PackageRegistry::unregisterPackage(data);
}

}  // namespace

ObjReadSystem::FileAccess ObjReadSystem::defaultFileAccess()
{
    FileAccess a{};
    a.getFileSize = Hw::Dvd::getFileSize;
    a.fileExists = Hw::Dvd::fileExists;
    a.readFileIntoAsync = readInto;
    a.isReading = Hw::Dvd::isReading;
    a.cancelRead = cancel;
    a.update = Hw::Dvd::update;
    a.allocate = allocateBuffer;
    a.release = releaseBuffer;
    a.registerPackage = registerPackage;
    a.unregisterPackage = unregisterPackage;
    return a;
}

namespace FileRead {

void update()
{
    Hw::Dvd::update();
}

}  // namespace FileRead
