#pragma once
// The physics data manager: turns the physics packfiles ("hkx" files) of
// loaded file packages into live resources and finds their contents again
// by the address of the file's data. Packages are registered when loaded
// and unregistered when dropped. While a movie plays or the scene is being
// set up, packfiles wait in a reserve list that the scene task flushes.
//
// A packfile is loaded by the loader registered for its first four bytes;
// content no loader knows loads nothing.
#include <cstdint>
#include <unordered_map>

#include "system/mem/HeapFixed.h"
#include "system/thread/CriticalSection.h"

namespace Hw {
class cFilePackage;
}
class HkPhysicsData;

// A loaded packfile: owns what the loader built from the bytes. Reference
// counted; the manager deletes it when its package is unregistered.
class HkResource {
public:
    virtual ~HkResource() = default;
    // The packfile's root object.
    virtual void* getContents() = 0;
    // The first physics data of the packfile; null for packfiles without.
    virtual const HkPhysicsData* getPhysicsData() const { return nullptr; }
    void addReference() { ++references_; }
    int32_t getReferenceCount() const { return references_; }

private:
    int32_t references_ = 1;
};

class HkDataManager {
public:
    static constexpr uint32_t kRecordCount = 512;
    static constexpr uint32_t kReserveCapacity = 512;
    static constexpr uint32_t kMaxLoaders = 16;

    // A loader builds a resource from a packfile's bytes; null when the
    // bytes are bad.
    using Loader = HkResource* (*)(const void* data, uint32_t size);
    // False when the magic has a loader already or the table is full.
    static bool registerLoader(const char magic[4], Loader loader);
    static void unregisterLoader(const char magic[4]);

    // What decides the reserve mode. Every entry may be null (then it does
    // not call for reserving, and a missing phase state vetoes nothing).
    // Reserve while a movie plays, while the movie state is 3 to 6, or while
    // the scene task's state is below 2; never while the phase state is 0
    // or 9.
    struct Conditions {
        bool (*moviePlaying)() = nullptr;
        uint32_t (*movieState)() = nullptr;
        uint32_t (*sceneState)() = nullptr;
        uint32_t (*phaseState)() = nullptr;
    };
    static void setConditions(const Conditions& conditions);
    static bool isReserveMode();

    // The singleton on "HAVOK"; false when it cannot be made.
    static bool create();
    static void destroy();
    static HkDataManager* getInstance();

    virtual ~HkDataManager() = default;
    // Loads every reserved packfile in order and empties the list.
    virtual void flushReserved() = 0;
    // Drops the reserved packfiles unloaded.
    virtual void clearReserved() = 0;
    // Every "hkx" file of the package's first archive with data and a size
    // is reserved (reserve mode) or loaded. Returns true.
    virtual bool registerPackage(const Hw::cFilePackage& package, uint32_t unused = 0) = 0;
    // Every "hkx" file of the package: its reserve units go, and its loaded
    // resource is deleted.
    virtual void unregisterPackage(const Hw::cFilePackage& package) = 0;
    virtual HkResource* getResource(const void* data) const = 0;
    virtual void* getContents(const void* data) const = 0;
    virtual uint32_t getLoadedCount() const = 0;
    virtual uint32_t getReservedCount() const = 0;
};

class HkDataManagerImplement : public HkDataManager {
public:
    struct ReserveUnit {
        const void* data;
        uint32_t size;
    };

    HkDataManagerImplement();
    ~HkDataManagerImplement() override;
    // False when the record factory or the reserve list cannot be made.
    bool isReady() const { return factory_.isCreated() && reserve_ != nullptr; }

    void flushReserved() override;
    void clearReserved() override;
    bool registerPackage(const Hw::cFilePackage& package, uint32_t unused = 0) override;
    void unregisterPackage(const Hw::cFilePackage& package) override;
    HkResource* getResource(const void* data) const override;
    void* getContents(const void* data) const override;
    uint32_t getLoadedCount() const override;
    uint32_t getReservedCount() const override;
    // Loads one packfile (a repeated address adds a reference); false when
    // no record is left or no loader takes the bytes.
    bool load(const void* data, uint32_t size);

private:
    struct Record {
        HkResource* resource;
        void* contents;
        char name[64];
    };
    void drop(const void* data);

    Hw::cHeapFixed factory_;
    std::unordered_map<const void*, Record*> loaded_;
    ReserveUnit* reserve_ = nullptr;
    uint32_t reserveCount_ = 0;
    mutable Hw::cCriticalSection lock_;
};
