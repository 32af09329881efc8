#include "system/objread/ObjReadSystem.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "system/file/FilePackage.h"
#include "system/mem/ResourceHeaps.h"
#include "system/objread/ObjReadRelease.h"

namespace {

// The 32-byte key of a name: A-Z lowered, zero bytes after it. False for a
// null, empty or too long name (a cut name could name another file).
bool makeKey(const char* name, char (&key)[ObjReadSystem::kMaxNameLength + 1])
{
    std::memset(key, 0, sizeof(key));
    if (name == nullptr || name[0] == 0) return false;
    const size_t length = std::strlen(name);
    if (length > ObjReadSystem::kMaxNameLength) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        key[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return true;
}

FileRead::Info infoOf(const ObjReadSystem::FileReadWork& r, const void* data)
{
    return FileRead::Info{data, r.size, r.id, r.kind, r.name};
}

}  // namespace

ObjReadSystem& ObjReadSystem::instance()
{
    static ObjReadSystem system;
    return system;
}

ObjReadSystem::~ObjReadSystem()
{
    destroyWorkHeap();
    finalize();
}

void ObjReadSystem::defaultObjDataHeap(ObjDataHeap* out, uint32_t, uint32_t which)
{
    out->heap = which == 1 ? static_cast<Hw::cHeap*>(&g_CoreVHeap) : static_cast<Hw::cHeap*>(&g_CoreFileHeap);
    out->flags = 0;
}

// ---- pool and list ---------------------------------------------------------------

bool ObjReadSystem::initialize(Hw::cHeap* heap)
{
    if (list_ != nullptr) return false;
    if (heap == nullptr) heap = &g_GlobalHeap;
    if (!pool_.create(sizeof(FileReadWork), kCapacity, alignof(FileReadWork), heap, "FileReadWork")) return false;
    list_ = static_cast<FileReadWork**>(heap->allocate(kCapacity * sizeof(FileReadWork*), 32));
    if (list_ == nullptr) {
        pool_.destroy();
        return false;
    }
    count_ = 0;
    lastId_ = 0;
    urgentFlags_ = 0;
    pressureFrames_ = 0;
    return true;
}

void ObjReadSystem::finalize()
{
    if (list_ == nullptr) return;
    FileReadWork** list = list_;
    const uint32_t count = count_;
    list_ = nullptr;
    count_ = 0;
    for (uint32_t i = count; i-- > 0;) {
        FileReadWork& r = *list[i];
        // A buffer the file layer cannot let go of is left to it rather
        // than freed under its reader.
        if (!settleRead(r)) r.data = nullptr;
        freeBuffer(r);
        r.refCount = 0;
        r.holdCount = 0;
        if (r.listener != nullptr) r.listener->onRemoved(infoOf(r, nullptr));
        Hw::deallocate(&r);
    }
    Hw::deallocate(list);
    pool_.destroy();
}

ObjReadSystem::FileReadWork* ObjReadSystem::find(uint32_t id) const
{
    if (id == 0) return nullptr;
    for (uint32_t i = 0; i < count_; ++i)
        if (list_[i]->state != kFree && list_[i]->id == id) return list_[i];
    return nullptr;
}

ObjReadSystem::FileReadWork* ObjReadSystem::findByName(const char* name) const
{
    char key[kMaxNameLength + 1];
    if (!makeKey(name, key)) return nullptr;
    for (uint32_t i = 0; i < count_; ++i)
        if (list_[i]->state != kFree && std::memcmp(list_[i]->name, key, sizeof(key)) == 0) return list_[i];
    return nullptr;
}

const ObjReadSystem::FileReadWork* ObjReadSystem::findRecord(uint32_t id) const
{
    return find(id);
}

const ObjReadSystem::FileReadWork* ObjReadSystem::findRecordByName(const char* name) const
{
    return findByName(name);
}

ObjReadSystem::FileReadWork* ObjReadSystem::createOrFind(uint32_t kind, const char* name, Hw::cHeap* heap,
                                                       uint32_t flagsWord, FileRead::Listener* listener)
{
    char key[kMaxNameLength + 1];
    if (list_ == nullptr || !makeKey(name, key)) return nullptr;
    if (FileReadWork* r = findByName(name)) return r;
    const int32_t priority = kind == kInterfacePackage ? 1 : kind == kTexture ? -1 : 0;
    if (kind == kTextureNormal) kind = kTexture;
    if (++lastId_ == 0) lastId_ = 1;
    auto* r = static_cast<FileReadWork*>(pool_.allocateBlock());
    if (r == nullptr) return nullptr;
    std::memset(r, 0, sizeof(*r));
    list_[count_++] = r;
    r->kind = kind;
    r->heap = heap;
    r->id = lastId_;
    r->readPriority = priority;
    r->listener = listener;
    std::memcpy(r->name, key, sizeof(key));
    if (flagsWord & 1) r->flags |= kFlagHighAllocation;
    return r;
}

// ---- requests ------------------------------------------------------------------

uint32_t ObjReadSystem::request(uint32_t kind, const char* name, Hw::cHeap* heap, uint32_t flagsWord,
                                FileRead::Listener* listener)
{
    FileReadWork* r = createOrFind(kind, name, heap, flagsWord, listener);
    if (r == nullptr) return 0;
    if (r->state == kFree) r->state = kAllocate;
    ++r->refCount;
    return r->id;
}

void ObjReadSystem::release(uint32_t id)
{
    if (FileReadWork* r = find(id); r != nullptr && r->refCount > 0) --r->refCount;
}

void ObjReadSystem::hold(uint32_t id)
{
    if (FileReadWork* r = find(id)) ++r->holdCount;
}

void ObjReadSystem::unhold(uint32_t id)
{
    if (FileReadWork* r = find(id); r != nullptr && r->holdCount > 0) --r->holdCount;
}

bool ObjReadSystem::loading(const FileReadWork& r)
{
    switch (r.state) {
    case kAllocate:
    case kStartRead:
    case kReading:
    case kCancel:
    case kWaitCancel:
    case kUnloadRequested:
    case kUnload: return true;
    default: return false;
    }
}

bool ObjReadSystem::isLoaded(uint32_t id) const
{
    const FileReadWork* r = find(id);
    return r == nullptr || !loading(*r);
}

bool ObjReadSystem::isReady(uint32_t id) const
{
    const FileReadWork* r = find(id);
    return r != nullptr && r->state == kLoaded;
}

bool ObjReadSystem::isWaitingForMemory(uint32_t id) const
{
    const FileReadWork* r = find(id);
    return r != nullptr && r->state == kAllocate && (r->flags & kFlagWaitingForMemory);
}

void* ObjReadSystem::getData(uint32_t id) const
{
    const FileReadWork* r = find(id);
    return r != nullptr && r->state == kLoaded ? r->data : nullptr;
}

bool ObjReadSystem::isReadyByName(const char* name) const
{
    const FileReadWork* r = findByName(name);
    return r != nullptr && r->state == kLoaded;
}

void* ObjReadSystem::getDataByName(const char* name) const
{
    const FileReadWork* r = findByName(name);
    return r != nullptr && r->state == kLoaded ? r->data : nullptr;
}

void ObjReadSystem::releaseByName(const char* name)
{
    if (FileReadWork* r = findByName(name); r != nullptr && r->refCount > 0) --r->refCount;
}

void ObjReadSystem::unholdByName(const char* name)
{
    if (FileReadWork* r = findByName(name); r != nullptr && r->holdCount > 0) --r->holdCount;
}

bool ObjReadSystem::isLoadedByName(const char* name) const
{
    const FileReadWork* r = findByName(name);
    return r == nullptr || !loading(*r);
}

Hw::cHeap* ObjReadSystem::heapByName(const char* name) const
{
    const FileReadWork* r = findByName(name);
    return r != nullptr ? r->heap : nullptr;
}

void ObjReadSystem::clearListener(uint32_t id, FileRead::Listener* listener)
{
    if (FileReadWork* r = find(id); r != nullptr && r->listener == listener) r->listener = nullptr;
}

bool ObjReadSystem::addRef(uint32_t id)
{
    FileReadWork* r = find(id);
    if (r == nullptr) return false;
    if (r->state == kFree) r->state = kAllocate;
    ++r->refCount;
    return true;
}

// ---- publishing ----------------------------------------------------------------

void ObjReadSystem::publish(FileReadWork& r)
{
    if (r.flags & kFlagPublished) return;
    r.flags |= kFlagPublished;
    if (r.data == nullptr) return;
    const FileRead::Info info = infoOf(r, r.data);
    if (isPackageKind(r.kind) && files_.registerPackage) files_.registerPackage(r.data, r.size, r.name);
    if (r.listener != nullptr) r.listener->onLoaded(info);
    if (services_.publishDatPackage) services_.publishDatPackage(info);
}

void ObjReadSystem::withdraw(FileReadWork& r)
{
    if (!(r.flags & kFlagPublished)) return;
    r.flags &= ~kFlagPublished;
    if (r.data == nullptr) return;
    const FileRead::Info info = infoOf(r, r.data);
    if (services_.withdrawDatPackage) services_.withdrawDatPackage(info);
    if (r.listener != nullptr) r.listener->onUnloaded(info);
    if (isPackageKind(r.kind)) {
        if (files_.unregisterPackage) files_.unregisterPackage(r.data);
        if (services_.stopEffectsInRange) services_.stopEffectsInRange(r.data, r.size);
    }
}

bool ObjReadSystem::settleRead(FileReadWork& r)
{
    if (r.state != kReading && r.state != kCancel && r.state != kWaitCancel) return true;
    if (files_.isReading == nullptr || !files_.isReading(r.readHandle)) return true;
    if (r.state == kReading && files_.cancelRead) files_.cancelRead(r.readHandle);
    // The reader thread writes into the buffer until the file layer has
    // retired the request: step it until then (a few frames at most).
    for (int i = 0; i < 5000; ++i) {
        if (files_.update) files_.update();
        if (!files_.isReading(r.readHandle)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void ObjReadSystem::freeBuffer(FileReadWork& r)
{
    if (r.data == nullptr) return;
    withdraw(r);
    // Cached model data and texture sets made from the buffer go first.
    Hw::ObjReadRelease::releaseRange(r.data, r.size);
    if (files_.release) files_.release(r.data);
    r.data = nullptr;
}

void ObjReadSystem::discard(FileReadWork& r)
{
    freeBuffer(r);
    r.refCount = 0;
    r.holdCount = 0;
    r.state = kFree;
    r.delay = 0;
}

// ---- stepping ------------------------------------------------------------------

void ObjReadSystem::step(FileReadWork& r)
{
    auto enter = [&r](uint32_t state) {
        r.state = state;
        r.delay = 0;
    };
    for (;;) {
        switch (r.state) {
        case kAllocate: {
            if (!referenced(r)) return discard(r);
            if (r.delay > 0) {
                --r.delay;
                return;
            }
            if (r.flags & kFlagEvict) return;
            r.size = files_.getFileSize ? files_.getFileSize(r.name) : 0;
            if (r.size == 0) return enter(kMissing);
            r.data = files_.allocate ? files_.allocate(r.heap, r.size, kBufferAlignment,
                                                       (r.flags & kFlagHighAllocation) != 0)
                                     : nullptr;
            if (r.data == nullptr) {
                r.flags |= kFlagWaitingForMemory;
                r.delay = kRetrySteps;
                return;
            }
            r.flags &= ~kFlagWaitingForMemory;
            enter(kStartRead);
            continue;
        }
        case kStartRead: {
            if (!referenced(r)) return discard(r);
            if (r.delay > 0) {
                --r.delay;
                return;
            }
            const uint32_t handle =
                files_.readFileIntoAsync ? files_.readFileIntoAsync(r.data, r.size, r.name, r.readPriority) : 0;
            if (handle == 0) {
                r.delay = kRetrySteps;
                return;
            }
            r.readHandle = handle;
            enter(kReading);
            continue;
        }
        case kReading:
            if (!referenced(r)) {
                enter(kCancel);
                continue;
            }
            if (files_.isReading && files_.isReading(r.readHandle)) return;
            publish(r);
            enter(kLoaded);
            continue;
        case kCancel:
            if (files_.cancelRead) files_.cancelRead(r.readHandle);
            enter(kWaitCancel);
            continue;
        case kWaitCancel:
            if (files_.isReading && files_.isReading(r.readHandle)) return;
            if (!referenced(r)) return discard(r);
            enter(kStartRead);
            continue;
        case kLoaded:
            if (!(r.flags & kFlagEvict) && referenced(r)) return;
            enter(kUnloadRequested);
            continue;
        case kMissing:
            if (referenced(r)) return;
            return discard(r);
        case kUnloadRequested:
            enter(kUnload);
            continue;
        case kUnload:
            if (r.flags & kFlagEvict) {
                // The counts stay: the file is read again once eviction ends.
                freeBuffer(r);
                enter(kAllocate);
                return;
            }
            if (referenced(r)) {
                enter(kLoaded);
                continue;
            }
            return discard(r);
        default: return;
        }
    }
}

void ObjReadSystem::removeAt(uint32_t index)
{
    FileReadWork& r = *list_[index];
    freeBuffer(r);
    r.refCount = 0;
    r.holdCount = 0;
    FileRead::Listener* listener = r.listener;
    const FileRead::Info info = infoOf(r, nullptr);
    // The record leaves the list before its listener hears of it, so that a
    // listener may request again at once.
    list_[index] = list_[--count_];
    if (listener != nullptr) listener->onRemoved(info);
    Hw::deallocate(&r);
}

void ObjReadSystem::stepAll()
{
    uint32_t i = 0;
    while (i < count_) {
        FileReadWork& r = *list_[i];
        if (r.state == kFree) {
            removeAt(i);  // the last record moved into slot i: handle it next
            continue;
        }
        if (r.holdCount > 0) r.flags &= ~kFlagEvict;
        step(r);
        if (r.kind == kObjectData && r.state == kLoaded && r.holdCount <= 0 && r.refCount != 0)
            ++r.idleFrames;
        else
            r.idleFrames = 0;
        ++i;
    }
}

void ObjReadSystem::pressureCheck()
{
    if (urgentFlags_ == 0) {
        clearEvictionMarks();
        return;
    }
    bool waiting = false;
    FileReadWork* victim = nullptr;
    for (uint32_t i = 0; i < count_; ++i) {
        FileReadWork* r = list_[i];
        if (r->state == kFree) continue;
        if (!waiting && r->state == kAllocate && (r->flags & kFlagWaitingForMemory)) waiting = true;
        if (r->idleFrames > 0 && (victim == nullptr || r->idleFrames > victim->idleFrames)) victim = r;
    }
    if (!waiting) {
        clearEvictionMarks();
        return;
    }
    pressureFrames_ = victim != nullptr ? pressureFrames_ + 1 : 0;
    if (pressureFrames_ >= kFirstEvictionFrames && victim != nullptr) {
        victim->flags |= kFlagEvict;
        pressureFrames_ -= kEvictionIntervalFrames;
    }
}

void ObjReadSystem::update()
{
    if (list_ == nullptr) return;
    stepAll();
    pressureCheck();
}

void ObjReadSystem::clearEvictionMarks()
{
    for (uint32_t i = 0; i < count_; ++i)
        if (list_[i]->state != kFree) list_[i]->flags &= ~kFlagEvict;
    pressureFrames_ = 0;
}

void ObjReadSystem::unloadHeap(Hw::cHeap* heap)
{
    for (uint32_t i = 0; i < count_; ++i) {
        FileReadWork& r = *list_[i];
        if (r.state == kFree || r.heap != heap) continue;
        r.refCount = 0;
        r.holdCount = 0;
        while (r.state != kFree) {
            step(r);
            if (files_.update) files_.update();
        }
    }
}

void ObjReadSystem::markHeapForDiscard(Hw::cHeap* heap)
{
    for (uint32_t i = 0; i < count_; ++i)
        if (list_[i]->state != kFree && list_[i]->heap == heap) list_[i]->flags |= kFlagDiscard;
}

bool ObjReadSystem::isHeapSettled(Hw::cHeap* heap) const
{
    for (uint32_t i = 0; i < count_; ++i)
        if (list_[i]->state != kFree && list_[i]->heap == heap && loading(*list_[i])) return false;
    return true;
}

void* ObjReadSystem::requestAndWait(uint32_t kind, const char* name, Hw::cHeap* heap, uint32_t flagsWord,
                                    FileRead::Listener* listener)
{
    const uint32_t id = request(kind, name, heap, flagsWord, listener);
    if (id == 0) return nullptr;
    // Nothing else steps the requests while the caller waits here, so the
    // wait drives the file layer and the records itself; it ends when the
    // file is in, missing, or cannot get its memory.
    while (!isLoaded(id) && !isWaitingForMemory(id)) {
        if (files_.update) files_.update();
        stepAll();
        if (!isLoaded(id) && !isWaitingForMemory(id)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return getData(id);
}

// ---- works -----------------------------------------------------------------------

bool ObjReadSystem::createWorkHeap(Hw::cHeap* heap)
{
    if (heap == nullptr) heap = &g_GlobalHeap;
    return workHeap_.create(sizeof(Work), kWorkCapacity, alignof(Work), heap, "ObjReadSystemWork");
}

void ObjReadSystem::destroyWorkHeap()
{
    if (!workHeap_.isCreated()) return;
    // Every remaining Work goes through its destructor.
    Work* works[kWorkCapacity];
    uint32_t n = 0;
    for (void* b = workHeap_.getNextBlock(nullptr); b != nullptr && n < kWorkCapacity; b = workHeap_.getNextBlock(b))
        works[n++] = static_cast<Work*>(b);
    for (uint32_t i = 0; i < n; ++i) deleteWork(works[i]);
    workHeap_.destroy();
}

uint32_t ObjReadSystem::workCount() const
{
    return workHeap_.isCreated() ? workHeap_.getUsedBlockCount() : 0;
}

void ObjReadSystem::dumpWorks() const
{
    static const char* const kCategories[16] = {"00", "Pl", "Em", "Wp", "Et", "Ef", "Es", "It",
                                                "Db", "Sc", "Ui", "08", "Bg", "Bm", "Bh", "Ba"};
    auto& heap = const_cast<Hw::cHeapFixed&>(workHeap_);
    if (!heap.isCreated()) return;
    for (void* b = heap.getNextBlock(nullptr); b != nullptr; b = heap.getNextBlock(b)) {
        const Work* w = static_cast<const Work*>(b);
        char line[256];
        std::snprintf(line, sizeof(line), "OBJ %s%04X DAT:%d DTT:%d", kCategories[(w->objId >> 16) & 0xF],
                      w->objId & 0xFFFF, w->refCount(0), w->refCount(1));
        (void)line;  // a diagnostic text with nowhere to go
    }
}

bool ObjReadSystem::requestObjDataSync(uint32_t objId)
{
    Work* work = findWork(objId);
    if (work == nullptr) {
        if (!requestObjData(objId)) return false;
    } else {
        work->request();
    }
    for (;;) {
        work = findWork(objId);
        if (work == nullptr) return true;
        const bool datLoaded = isLoaded(work->datRequestId);
        const bool dttLoaded = !(work->flags & Work::kHasDtt) || isLoaded(work->dttRequestId);
        if (datLoaded && dttLoaded) return true;
        if (isWaitingForMemory(work->datRequestId) ||
            ((work->flags & Work::kHasDtt) && isWaitingForMemory(work->dttRequestId)))
            return true;
        if (files_.update) files_.update();
        stepAll();
        if (urgentFlags_ != 0)
            pressureCheck();
        else
            clearEvictionMarks();
    }
}

ObjReadSystem::Work* ObjReadSystem::newWork(uint32_t objId)
{
    if (!workHeap_.isCreated()) return nullptr;
    void* block = workHeap_.allocateBlock();
    if (block == nullptr) return nullptr;
    Work* work = new (block) Work();
    work->objId = objId;
    return work;
}

void ObjReadSystem::deleteWork(Work* work)
{
    work->~Work();
    Hw::deallocate(work);
}

ObjReadSystem::Work* ObjReadSystem::findWork(uint32_t objId) const
{
    auto& heap = const_cast<Hw::cHeapFixed&>(workHeap_);
    if (!heap.isCreated()) return nullptr;
    for (void* b = heap.getNextBlock(nullptr); b != nullptr; b = heap.getNextBlock(b))
        if (static_cast<Work*>(b)->objId == objId) return static_cast<Work*>(b);
    return nullptr;
}

ObjReadSystem::Work* ObjReadSystem::findWorkByAddress(const void* address) const
{
    auto& heap = const_cast<Hw::cHeapFixed&>(workHeap_);
    if (!heap.isCreated()) return nullptr;
    for (void* b = heap.getNextBlock(nullptr); b != nullptr; b = heap.getNextBlock(b))
        if (static_cast<Work*>(b)->ownsAddress(address)) return static_cast<Work*>(b);
    return nullptr;
}

// ---- Work ------------------------------------------------------------------------

ObjReadSystem::Work::~Work()
{
    ObjReadSystem& sys = ObjReadSystem::instance();
    withdrawDelivery();
    sys.clearListener(datRequestId, this);
    sys.clearListener(dttRequestId, this);
}

bool ObjReadSystem::Work::request()
{
    ObjReadSystem& sys = ObjReadSystem::instance();
    const Services& services = sys.services_;
    auto heapFor = [&](uint32_t which) {
        ObjDataHeap h;
        (services.getObjDataHeap ? services.getObjDataHeap : defaultObjDataHeap)(&h, objId, which);
        return h;
    };
    char name[20];
    if (datRequestId != 0) {
        if (FileReadWork* r = sys.find(datRequestId)) ++r->refCount;
    } else {
        if (!services.buildObjDataFileName || !services.buildObjDataFileName(name, sizeof(name), objId, 0))
            return false;
        const ObjDataHeap h = heapFor(0);
        if (h.heap == nullptr) return false;
        datRequestId = sys.request(kObjectData, name, h.heap, h.flags, this);
        if (datRequestId == 0) return false;
    }
    if (flags & kNoDtt) return true;
    if (dttRequestId != 0) {
        if (FileReadWork* r = sys.find(dttRequestId)) ++r->refCount;
        return true;
    }
    if (!services.buildObjDataFileName(name, sizeof(name), objId, 1)) return false;
    if (!sys.files_.fileExists || !sys.files_.fileExists(name)) {
        flags |= kNoDtt;
        return true;
    }
    flags |= kHasDtt;
    const ObjDataHeap h = heapFor(1);
    if (h.heap != nullptr) {
        dttRequestId = sys.request(kObjectData, name, h.heap, h.flags, this);
        if (dttRequestId != 0) return true;
    }
    // The ".dtt" could not be requested: give the ".dat" request back.
    sys.clearListener(datRequestId, this);
    sys.release(datRequestId);
    datRequestId = 0;
    return false;
}

bool ObjReadSystem::Work::isComplete() const
{
    return (flags & kDatLoaded) && (!(flags & kHasDtt) || (flags & kDttLoaded));
}

void ObjReadSystem::Work::fillPackage(Hw::cFilePackage& package) const
{
    package.clear();
    package.setArchive(0, dat_, datSize_);
    package.setArchive(1, dtt_, dttSize_);
}

void ObjReadSystem::Work::deliver()
{
    if (!isComplete()) return;
    const Services& services = ObjReadSystem::instance().services_;
    Hw::cFilePackage package;
    fillPackage(package);
    if (services.registerObjSound) services.registerObjSound(package, objId);
    if (services.registerObjEffects) services.registerObjEffects(package, objId);
    if (services.registerObjLightProbes) services.registerObjLightProbes(package, objId);
    flags |= kDelivered;
}

void ObjReadSystem::Work::withdrawDelivery()
{
    if (!isComplete()) return;
    const Services& services = ObjReadSystem::instance().services_;
    Hw::cFilePackage package;
    fillPackage(package);
    if (services.unregisterObjSound) services.unregisterObjSound(package, objId);
    if (services.unregisterObjEffects) services.unregisterObjEffects(package, objId);
    if (services.unregisterObjLightProbes) services.unregisterObjLightProbes(objId);
    flags &= ~kDelivered;
}

void ObjReadSystem::Work::onLoaded(const FileRead::Info& info)
{
    if (info.id == datRequestId) {
        flags |= kDatLoaded;
        dat_ = info.data;
        datSize_ = info.size;
    } else if (info.id == dttRequestId) {
        flags |= kDttLoaded;
        dtt_ = info.data;
        dttSize_ = info.size;
    }
    deliver();
}

void ObjReadSystem::Work::onUnloaded(const FileRead::Info& info)
{
    withdrawDelivery();
    if (info.id == datRequestId) {
        flags &= ~kDatLoaded;
        dat_ = nullptr;
        datSize_ = 0;
    } else if (info.id == dttRequestId) {
        flags &= ~kDttLoaded;
        dtt_ = nullptr;
        dttSize_ = 0;
    }
}

void ObjReadSystem::Work::onRemoved(const FileRead::Info& info)
{
    if (info.id == datRequestId)
        datRequestId = 0;
    else if (info.id == dttRequestId)
        dttRequestId = 0;
    if (datRequestId == 0 && dttRequestId == 0) ObjReadSystem::instance().deleteWork(this);
}

bool ObjReadSystem::Work::ownsAddress(const void* address) const
{
    const auto p = reinterpret_cast<uintptr_t>(address);
    const auto in = [p](const void* base, uint32_t size) {
        const auto b = reinterpret_cast<uintptr_t>(base);
        return base != nullptr && p >= b && p - b < size;
    };
    return in(dat_, datSize_) || in(dtt_, dttSize_);
}

int32_t ObjReadSystem::Work::refCount(int which) const
{
    const ObjReadSystem& sys = ObjReadSystem::instance();
    const uint32_t id = which == 0 ? datRequestId : which == 1 ? dttRequestId : 0;
    const FileReadWork* r = sys.find(id);
    return r != nullptr ? r->refCount : 0;
}

// ---- object-data operations ----------------------------------------------------------

bool requestObjData(uint32_t objId)
{
    ObjReadSystem& sys = ObjReadSystem::instance();
    ObjReadSystem::Work* work = sys.findWork(objId);
    if (work == nullptr) work = sys.newWork(objId);
    if (work == nullptr) return false;
    work->request();
    return true;
}

void releaseObjData(uint32_t objId)
{
    ObjReadSystem& sys = ObjReadSystem::instance();
    if (ObjReadSystem::Work* work = sys.findWork(objId)) {
        sys.release(work->datRequestId);
        if (work->flags & ObjReadSystem::Work::kHasDtt) sys.release(work->dttRequestId);
    }
}

void holdObjData(uint32_t objId)
{
    ObjReadSystem& sys = ObjReadSystem::instance();
    if (ObjReadSystem::Work* work = sys.findWork(objId)) {
        sys.hold(work->datRequestId);
        if (work->flags & ObjReadSystem::Work::kHasDtt) sys.hold(work->dttRequestId);
    }
}

void unholdObjData(uint32_t objId)
{
    ObjReadSystem& sys = ObjReadSystem::instance();
    if (ObjReadSystem::Work* work = sys.findWork(objId)) {
        sys.unhold(work->datRequestId);
        if (work->flags & ObjReadSystem::Work::kHasDtt) sys.unhold(work->dttRequestId);
    }
}

bool isObjDataLoaded(uint32_t objId)
{
    ObjReadSystem& sys = ObjReadSystem::instance();
    const ObjReadSystem::Work* work = sys.findWork(objId);
    if (work == nullptr) return true;
    if (!sys.isLoaded(work->datRequestId)) return false;
    if (work->flags & ObjReadSystem::Work::kHasDtt) return sys.isLoaded(work->dttRequestId);
    return true;
}

bool isObjDataReady(uint32_t objId)
{
    const ObjReadSystem::Work* work = ObjReadSystem::instance().findWork(objId);
    return work != nullptr && work->isComplete();
}

bool isObjDataUnrequested(uint32_t objId)
{
    return ObjReadSystem::instance().findWork(objId) == nullptr;
}

bool isObjDataWaitingForMemory(uint32_t objId)
{
    ObjReadSystem& sys = ObjReadSystem::instance();
    const ObjReadSystem::Work* work = sys.findWork(objId);
    if (work == nullptr) return false;
    if (sys.isWaitingForMemory(work->datRequestId)) return true;
    return (work->flags & ObjReadSystem::Work::kHasDtt) && sys.isWaitingForMemory(work->dttRequestId);
}

bool hasObjDataFailed(uint32_t objId)
{
    const ObjReadSystem& sys = ObjReadSystem::instance();
    const ObjReadSystem::Work* work = sys.findWork(objId);
    if (work == nullptr) return false;
    if (work->datRequestId == 0) return true;
    const auto missing = [&sys](uint32_t id) {
        const ObjReadSystem::FileReadWork* r = sys.findRecord(id);
        return r == nullptr || r->state == ObjReadSystem::kMissing;
    };
    if (missing(work->datRequestId)) return true;
    return (work->flags & ObjReadSystem::Work::kHasDtt) && missing(work->dttRequestId);
}

bool getObjData(Hw::cFilePackage& package, uint32_t objId)
{
    const ObjReadSystem::Work* work = ObjReadSystem::instance().findWork(objId);
    if (work == nullptr) {
        package.clear();
        return false;
    }
    if (!work->isComplete()) return false;
    work->fillPackage(package);
    return true;
}

int32_t getObjDataRefCount(uint32_t objId, uint32_t which)
{
    const ObjReadSystem::Work* work = ObjReadSystem::instance().findWork(objId);
    return work != nullptr ? work->refCount(int(which)) : 0;
}

ObjReadSystem::Work* findObjReadWorkByAddress(const void* address)
{
    return ObjReadSystem::instance().findWorkByAddress(address);
}

uint32_t findObjIdByAddress(const void* address)
{
    const ObjReadSystem::Work* work = findObjReadWorkByAddress(address);
    return work != nullptr ? work->objId : 0xFFFFFFFFu;
}
