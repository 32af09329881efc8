#pragma once
// The object data loader: turns object ids into data file names, knows which
// ids have no data, which share another id's data, which further ids
// (dependents, language/region variants) load with an id, and which heap an
// id's files are read into. Phases, enemy-set readers and actors request,
// test, lock and release an id's data with all its pieces through it; the
// reading itself is the object read system's.
//
// Runs on its caller's thread; the read system does its own bookkeeping.
#include <cstdint>

namespace Hw {
class cFilePackage;
class cHeap;
}  // namespace Hw

class cObjDataLoader {
public:
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;
    // Sub id that asks for no dependents.
    static constexpr int32_t kNoDependents = -2;
    // Game flag (first array) raised while a synchronous load waits.
    static constexpr uint32_t kSyncLoadFlag = 17;
    // Game flag (first array) that, while set, turns the "_us" variant files off.
    static constexpr uint32_t kRegionFlag = 48;
    // The synchronous load gives up after this many polls.
    static constexpr int32_t kMaxPolls = 300;
    // The read system's urgent bit the synchronous load raises.
    static constexpr uint32_t kUrgentBit = 1;

    // The read system as the loader uses it, per data id. The defaults are
    // the object read system's own operations; tests script their own.
    struct ReadSystem {
        bool (*requestRead)(uint32_t id);
        void (*cancelRead)(uint32_t id);
        bool (*isReadEnd)(uint32_t id);
        bool (*isAbsent)(uint32_t id);
        bool (*isAvailable)(uint32_t id);
        bool (*hasFailed)(uint32_t id);
        int32_t (*getRequestCount)(uint32_t id, uint32_t device);
        bool (*getPackage)(Hw::cFilePackage& package, uint32_t id);
        void (*addRef)(uint32_t id);
        void (*releaseRef)(uint32_t id);
        void (*setUrgent)(uint32_t bits);
        void (*clearUrgent)(uint32_t bits);
        bool (*fileExists)(const char* name);
        // One frame of reading (file layer and read system), used by a
        // synchronous load that has no task to yield.
        void (*step)();
    };
    static ReadSystem defaultReadSystem();
    static void setReadSystem(const ReadSystem& readSystem);

    // Creates the read system's work pool, installs the file names and heap
    // choice in it and clears the pending load.
    static bool initialize();
    static void finalize();

    // "%s\%s%04x%s%s": folder, type prefix, number, variant suffix ("_us"
    // for a variant id while the region flag is clear), ".dtt" for the
    // device file else ".dat". False (empty buffer) when the id's kind or
    // high prefix has no row or the name does not fit.
    static bool makeDataFileName(char* buffer, uint32_t size, uint32_t id, uint32_t device);

    static bool isNoDataId(uint32_t id);
    static uint32_t getObjDataId(uint32_t id);
    // The variant row of a key whose variant ".dat" exists, or -1.
    static int32_t findVariantRow(uint32_t id);
    // The variant row of a key whose second ".dat" exists, or -1.
    static int32_t findSecondRow(uint32_t id);

    // The whole data of an id: its data id, its dependents (for `sub`) and
    // its variant and second ids.
    static bool requestData(uint32_t id, int32_t sub);
    static void releaseData(uint32_t id, int32_t sub);
    static bool isDataReadEnd(uint32_t id, int32_t sub);
    static bool isDataAbsent(uint32_t id, int32_t sub);
    static bool isDataSettled(uint32_t id, int32_t sub);
    static bool isDataAvailable(uint32_t id, int32_t sub);
    static bool hasDataError(uint32_t id, int32_t sub);
    static void addDataRefs(uint32_t id, int32_t sub);
    static void releaseDataRefs(uint32_t id, int32_t sub);

    // The loaded package of the id's data id (true), or an emptied package
    // (false, also for ids without data).
    static bool getObjDataPackage(Hw::cFilePackage& package, uint32_t id);
    static bool dataFileExists(uint32_t id);

    // 0..12: which pair of heaps the id's files are read into.
    static uint32_t getHeapCategory(uint32_t id);
    // The heap of the id's ".dat" (device 0) or ".dtt" (device 1) and the
    // placement flag handed to the read.
    static Hw::cHeap* getHeapForId(uint32_t id, uint32_t device, uint32_t* placement);

    // The synchronous load: requests the data, waits (the calling task
    // yields while the frame step polls) and hands the package out; the
    // requests are given back either way.
    static bool loadDataNow(Hw::cFilePackage& package, uint32_t id, int32_t sub);
    // The frame step's poll while the synchronous-load flag is set: ends the
    // wait when the pending data is read or after kMaxPolls polls.
    static void pollPending();

    static uint32_t pendingId();
    static int32_t pollCount();
};
