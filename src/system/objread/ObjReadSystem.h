#pragma once
// The object read system: whole files read into memory for the rest of the
// program and kept there while somebody references them. Callers request by
// file name and kind and get a request id (0 = none); all requests of one
// name share one record, one buffer and one id. Records are stepped once per
// frame (update, right after the file layer's own update): a buffer is
// allocated on the caller's heap, the file is read through the file layer's
// read requests, the loaded file is published (package registry for package
// kinds, the record's listener, the physics data hook), and when the last
// reference goes it is withdrawn and freed. While an urgent load runs and
// memory is short, loaded object data that nobody holds is evicted.
//
// On top of the requests, one Work per object id keeps the object's ".dat"
// and, where it exists, ".dtt" package (requestObjData and the rest).
//
// No locks: the system is driven from the main thread only.
#include <cstddef>
#include <cstdint>

#include "system/mem/HeapFixed.h"

namespace Hw {
class cFilePackage;
}  // namespace Hw

namespace FileRead {

// What a listener is told about a request: {data, size, id, kind, name}.
struct Info {
    const void* data;
    uint32_t size;
    uint32_t id;
    uint32_t kind;
    const char* name;
};

class Listener {
public:
    virtual ~Listener() = default;
    virtual void onLoaded(const Info& info) = 0;
    virtual void onUnloaded(const Info& info) = 0;
    // Always with data null: the record is gone.
    virtual void onRemoved(const Info& info) = 0;
};

// The file layer's per-frame work (Hw::Dvd::update).
void update();

}  // namespace FileRead

// Where an object's file goes: the heap and a flags word (bit 0: allocate at
// the heap's high end).
struct ObjDataHeap {
    Hw::cHeap* heap = nullptr;
    uint32_t flags = 0;
};

class ObjReadSystem {
public:
    class Work;

    // Request kinds.
    enum Kind : uint32_t {
        kCorePackage = 1,
        kPhasePackage = 2,
        kObjectData = 3,
        kEventFile = 4,
        kInterfacePackage = 5,
        kTextureNormal = 6,  // stored as kTexture
        kTexture = 7,
    };
    static constexpr uint32_t kCapacity = 1024;
    static constexpr uint32_t kWorkCapacity = 512;
    // The longest name a request takes (its key holds 32 bytes).
    static constexpr uint32_t kMaxNameLength = 32;
    static constexpr int32_t kRetrySteps = 60;
    static constexpr int32_t kFirstEvictionFrames = 90;
    static constexpr int32_t kEvictionIntervalFrames = 30;
    static constexpr uint32_t kBufferAlignment = 4096;

    // Record flag bits.
    static constexpr uint32_t kFlagDiscard = 1u << 0;
    static constexpr uint32_t kFlagPublished = 1u << 1;
    static constexpr uint32_t kFlagWaitingForMemory = 1u << 2;
    static constexpr uint32_t kFlagEvict = 1u << 3;
    static constexpr uint32_t kFlagWanted = 1u << 4;
    static constexpr uint32_t kFlagHighAllocation = 1u << 5;

    // Record states.
    enum State : uint32_t {
        kFree = 0,
        kAllocate = 1,
        kStartRead = 2,
        kReading = 3,
        kCancel = 4,
        kWaitCancel = 5,
        kLoaded = 6,
        kMissing = 7,
        kUnloadRequested = 8,
        kUnload = 9,
    };

    // One read request.
    struct FileReadWork {
        uint32_t readHandle;
        uint32_t kind;
        char name[kMaxNameLength + 1];  // lowered, zero-padded, always terminated
        uint32_t id;
        void* data;
        uint32_t size;
        Hw::cHeap* heap;
        uint32_t flags;
        int32_t refCount;
        int32_t holdCount;
        int32_t idleFrames;
        uint32_t state;
        int32_t delay;
        int32_t readPriority;
        FileRead::Listener* listener;
    };

    // The file layer as this system uses it. The defaults are the file
    // layer's own calls; tests put their own in.
    struct FileAccess {
        uint32_t (*getFileSize)(const char* name);
        bool (*fileExists)(const char* name);
        // Starts an asynchronous read of `size` bytes into `buffer`: the read
        // request id, or 0 when no request slot is free or the read cannot
        // start.
        uint32_t (*readFileIntoAsync)(void* buffer, uint32_t size, const char* name, int32_t priority);
        bool (*isReading)(uint32_t readId);
        void (*cancelRead)(uint32_t readId);
        // The file layer's once-per-frame update.
        void (*update)();
        // Buffers: `size` bytes of `heap` aligned to `alignment`, at the
        // heap's high end when asked; null when the heap has no room.
        void* (*allocate)(Hw::cHeap* heap, uint32_t size, uint32_t alignment, bool high);
        void (*release)(void* block);
        // Published packages of kinds 1 to 3 (package registry).
        void (*registerPackage)(const void* data, uint32_t size, const char* name);
        void (*unregisterPackage)(const void* data);
    };
    static FileAccess defaultFileAccess();

    // What the layers above provide (installed by them at their start-up;
    // every hook may be null and then does nothing).
    struct Services {
        // Object data file name of an id (which: 0 ".dat", 1 ".dtt").
        bool (*buildObjDataFileName)(char* buffer, uint32_t size, uint32_t objId, uint32_t which);
        // The heap of an id's file; null: defaultObjDataHeap.
        void (*getObjDataHeap)(ObjDataHeap* out, uint32_t objId, uint32_t which);
        // Physics data of a published package and its withdrawal (which also
        // releases model and texture resources inside the buffer).
        void (*publishDatPackage)(const FileRead::Info& info);
        void (*withdrawDatPackage)(const FileRead::Info& info);
        // Effects whose data lies inside a withdrawn package stop.
        void (*stopEffectsInRange)(const void* data, uint32_t size);
        // A complete object pair goes to sound, then to effects; withdrawal
        // in the same order.
        void (*registerObjSound)(const Hw::cFilePackage& package, uint32_t objId);
        void (*registerObjEffects)(const Hw::cFilePackage& package, uint32_t objId);
        void (*unregisterObjSound)(const Hw::cFilePackage& package, uint32_t objId);
        void (*unregisterObjEffects)(const Hw::cFilePackage& package, uint32_t objId);
        // The package's light probes ("gil") into the device layer's table,
        // owned by the object id; withdrawal removes that owner's probes.
        void (*registerObjLightProbes)(const Hw::cFilePackage& package, uint32_t objId);
        void (*unregisterObjLightProbes)(uint32_t objId);
    };

    static ObjReadSystem& instance();
    // At exit: what destroyWorkHeap and finalize do, when they have not run.
    ~ObjReadSystem();
    ObjReadSystem(const ObjReadSystem&) = delete;
    ObjReadSystem& operator=(const ObjReadSystem&) = delete;

    void setFileAccess(const FileAccess& access) { files_ = access; }
    void setServices(const Services& services) { services_ = services; }
    const Services& services() const { return services_; }
    // The heap of an object's file while the object model system has not
    // installed its heap table: ".dat" files go to "CORE FILE", ".dtt" files
    // to "CORE_V", flags 0.
    static void defaultObjDataHeap(ObjDataHeap* out, uint32_t objId, uint32_t which);

    // Creates the request pool ("FileReadWork") and the list on `heap` (null:
    // the "GLOBAL" heap); false when the pool cannot be created or the list
    // already exists.
    bool initialize(Hw::cHeap* heap = nullptr);
    // Withdraws and frees every buffer, tells listeners onRemoved, deletes
    // the records and destroys the pool.
    void finalize();
    bool isInitialized() const { return list_ != nullptr; }
    // The scene's reset (as its systems are created) and start (as its phase
    // starts): the requests outlive scenes, so neither has work to do.
    void resetScene() {}
    void startScene() {}

    uint32_t request(uint32_t kind, const char* name, Hw::cHeap* heap, uint32_t flagsWord,
                     FileRead::Listener* listener);
    void release(uint32_t id);
    void hold(uint32_t id);
    void unhold(uint32_t id);
    bool isLoaded(uint32_t id) const;
    bool isReady(uint32_t id) const;
    bool isWaitingForMemory(uint32_t id) const;
    void* getData(uint32_t id) const;
    bool isReadyByName(const char* name) const;
    void* getDataByName(const char* name) const;
    void releaseByName(const char* name);
    void unholdByName(const char* name);
    bool isLoadedByName(const char* name) const;
    Hw::cHeap* heapByName(const char* name) const;
    void clearListener(uint32_t id, FileRead::Listener* listener);

    // Once per frame, after the file layer's update: every record steps,
    // then the memory-pressure check.
    void update();
    // Frees every record on `heap` at once (stepping them and the file layer
    // until they are free); the emptied records leave at the next update.
    void unloadHeap(Hw::cHeap* heap);
    void setUrgent(uint32_t mask) { urgentFlags_ |= mask; }
    void clearUrgent(uint32_t mask) { urgentFlags_ &= ~mask; }
    uint32_t urgentFlags() const { return urgentFlags_; }

    static bool isPackageKind(uint32_t kind) { return kind >= 1 && kind <= 3; }
    bool addRef(uint32_t id);
    // Requests and drives the file layer and this system until the file is
    // loaded, missing, or waiting for memory; the data, or null. Main thread.
    void* requestAndWait(uint32_t kind, const char* name, Hw::cHeap* heap, uint32_t flagsWord,
                         FileRead::Listener* listener);
    // Requests an object's data and drives the loading until both halves are
    // in (or one waits for memory); false when no Work could be had.
    bool requestObjDataSync(uint32_t objId);
    void markHeapForDiscard(Hw::cHeap* heap);
    bool isHeapSettled(Hw::cHeap* heap) const;
    void clearEvictionMarks();
    void dumpWorks() const;

    // Object-data works ("ObjReadSystemWork" on `heap`, null: "GLOBAL"):
    // created by the object model system's start-up, destroyed (with every
    // Work) at its clean-up.
    bool createWorkHeap(Hw::cHeap* heap = nullptr);
    void destroyWorkHeap();
    bool hasWorkHeap() const { return workHeap_.isCreated(); }
    // The first Work of an object id, or of the Work that owns an address.
    Work* findWork(uint32_t objId) const;
    Work* findWorkByAddress(const void* address) const;
    // A new Work for an object id; null when the Work heap is full or missing.
    Work* newWork(uint32_t objId);

    // Diagnostics and tests.
    const FileReadWork* findRecord(uint32_t id) const;
    const FileReadWork* findRecordByName(const char* name) const;
    uint32_t recordCount() const { return count_; }
    uint32_t lastId() const { return lastId_; }
    int32_t pressureFrames() const { return pressureFrames_; }
    uint32_t workCount() const;

private:
    friend class Work;
    ObjReadSystem() = default;

    FileReadWork* find(uint32_t id) const;
    FileReadWork* findByName(const char* name) const;
    FileReadWork* createOrFind(uint32_t kind, const char* name, Hw::cHeap* heap, uint32_t flagsWord,
                               FileRead::Listener* listener);
    void step(FileReadWork& r);
    void stepAll();
    void discard(FileReadWork& r);
    void freeBuffer(FileReadWork& r);
    // Cancels a read still in flight and waits until the file layer has
    // retired it; false when it does not within a few seconds.
    bool settleRead(FileReadWork& r);
    void publish(FileReadWork& r);
    void withdraw(FileReadWork& r);
    void removeAt(uint32_t index);
    void pressureCheck();
    void deleteWork(Work* work);
    static bool referenced(const FileReadWork& r) { return r.refCount > 0 || r.holdCount > 0; }
    static bool loading(const FileReadWork& r);

    FileAccess files_ = defaultFileAccess();
    Services services_ = {};

    // The request pool and the list of live records.
    Hw::cHeapFixed pool_;
    FileReadWork** list_ = nullptr;
    uint32_t count_ = 0;
    uint32_t lastId_ = 0;
    uint32_t urgentFlags_ = 0;
    int32_t pressureFrames_ = 0;

    // The Work pool.
    Hw::cHeapFixed workHeap_;
};

// One object's data: its ".dat" and optional ".dtt" requests.
class ObjReadSystem::Work : public FileRead::Listener {
public:
    static constexpr uint32_t kHasDtt = 1u << 0;
    static constexpr uint32_t kNoDtt = 1u << 1;
    static constexpr uint32_t kDatLoaded = 1u << 2;
    static constexpr uint32_t kDttLoaded = 1u << 3;
    static constexpr uint32_t kDelivered = 1u << 31;

    Work() = default;
    ~Work() override;

    bool request();
    void onLoaded(const FileRead::Info& info) override;
    void onUnloaded(const FileRead::Info& info) override;
    void onRemoved(const FileRead::Info& info) override;
    bool ownsAddress(const void* address) const;
    const void* archive(int index) const { return index == 0 ? dat_ : index == 1 ? dtt_ : nullptr; }
    uint32_t archiveSize(int index) const { return index == 0 ? datSize_ : index == 1 ? dttSize_ : 0; }
    int32_t refCount(int which) const;
    bool isComplete() const;

    uint32_t flags = 0;
    uint32_t objId = 0xFFFFFFFFu;
    uint32_t datRequestId = 0;
    uint32_t dttRequestId = 0;

    // The two archives as a package view.
    void fillPackage(Hw::cFilePackage& package) const;

private:
    friend class ObjReadSystem;
    void deliver();
    void withdrawDelivery();

    const void* dat_ = nullptr;
    const void* dtt_ = nullptr;
    uint32_t datSize_ = 0;
    uint32_t dttSize_ = 0;
};

// Object-data operations, per object id.
bool requestObjData(uint32_t objId);
void releaseObjData(uint32_t objId);
void holdObjData(uint32_t objId);
void unholdObjData(uint32_t objId);
bool isObjDataLoaded(uint32_t objId);
bool isObjDataReady(uint32_t objId);
bool isObjDataUnrequested(uint32_t objId);
bool isObjDataWaitingForMemory(uint32_t objId);
// Whether the id's data cannot come: its Work holds no ".dat" request (the
// request failed), or the ".dat" or the existing ".dtt" is missing.
bool hasObjDataFailed(uint32_t objId);
// The loaded pair as a two-archive package view. Without a Work the package
// is emptied and the answer is false; while not ready it is left as it was.
bool getObjData(Hw::cFilePackage& package, uint32_t objId);
// refCount of the ".dat" (which = 0) or ".dtt" (which = 1) request.
int32_t getObjDataRefCount(uint32_t objId, uint32_t which);
ObjReadSystem::Work* findObjReadWorkByAddress(const void* address);
uint32_t findObjIdByAddress(const void* address);
