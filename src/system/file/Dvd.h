#pragma once
// The file layer: start-up and shut-down, the table of binders (one per
// bound packed archive), archive binding, and the two questions the rest of
// the program asks most: whether a file exists and how large it is.
//
// Files live loose below the data folder (the root path) or inside packed
// archives. Names are relative to the root, use "\" (a "/" is turned into
// "\"), and are looked up without regard to case. A file of size 0 does not
// exist for this layer. A loose file always overrides an archived one.
//
// Set-up, binding and shut-down run on the main thread; lookups only read
// tables that do not change while archives stay bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/archive.h"
#include "system/file/DvdFst.h"

namespace Hw {
class cHeap;

// One bound archive, or the loose files (the default record).
struct cDvdBinder {
    enum State : uint32_t { kFree = 0, kLoose = 1, kBound = 2 };
    enum Status : uint32_t { kAnalysing = 1, kComplete = 2, kError = 6 };

    uint32_t state = kFree;
    platform::ArchiveId binder = 0;  // the mounted archive; 0 when none
    uint32_t bindId = 0;
    uint32_t bindStatus = kError;
    int32_t tag = -1;                // caller's number for later unbinding
    bool ownsMemory = false;         // made by bindArchiveNew
};

namespace Dvd {

inline constexpr int kBinderCount = 24;
inline constexpr size_t kPathLength = 260;  // characters of a normalised name or path

// Settings, used by the next initialize.
void setDirCapacity(uint32_t count);
void setFileCapacity(uint32_t count);
void setStringCapacity(uint32_t bytes);
void setRequestCapacity(uint32_t count);
void setKitHeapSize(uint32_t bytes);
void setBinderCount(uint32_t count);
uint32_t getDirCapacity();
uint32_t getFileCapacity();
uint32_t getStringCapacity();
uint32_t getRequestCapacity();
uint32_t getKitHeapSize();
uint32_t getBinderCount();

// The root path (the data folder) and the patch root. The root is made
// absolute at start-up (a relative path is taken below the executable's
// folder) and always ends with a separator.
void setRootPath(const char* path);
void setPatchRootPath(const char* path);
const char* getRootPath();
const char* getPatchRootPath();
bool hasPatchRoot();

// Starts the layer: makes the root absolute (it must be a folder), builds the
// loose-file table with the excluded folders, starts the archive system and
// the reader threads, creates the read-request pool. `mode` is accepted and
// not used. False on failure (also when already started).
bool initialize(const char* rootPath, int mode, cHeap* heap, const char* const* excluded, int excludedCount);
// Stops every read, frees the request pool, releases every binder, stops the
// archive system and frees the loose-file tables.
void finalize();
bool isInitialized();
cHeap* heap();

// Binding. `bindArchive` takes a name below the root that the loose-file
// table lists; `bindArchivePath` a path that is used unchanged (a system path,
// or the name of an entry of a bound archive for an archive inside it).
cDvdBinder* bindArchive(const char* name, int tag);
cDvdBinder* bindArchivePath(const char* path, int tag);
// Why the latest bind of either form failed (the archive's reason).
const std::string& lastBindError();
// A fresh record outside the table, stored in the empty `slot`; cleared again
// on failure. Binding finishes at once, so both forms behave alike.
bool bindArchiveNew(cDvdBinder** slot, const char* name);
bool bindArchiveNewAndWait(cDvdBinder** slot, const char* name);
void pollBinder(cDvdBinder* record);
// Releases a record (a record of bindArchiveNew is freed and must not be used).
void releaseBinder(cDvdBinder* record);
bool unbindTag(int tag);
void unbindAll();
cDvdBinder* findBinderByTag(int tag);
cDvdBinder* binderAt(int i);
cDvdBinder* defaultBinder();

// Lookups.
cDvdBinder* findFileSource(const char* name);
uint32_t findFileSize(const char* name);
// Normalise the name first ("/" becomes "\"); a name longer than 260
// characters is refused (size 0) rather than cut.
uint32_t getFileSize(const char* name);
bool fileExists(const char* name);
// Copies the name with "/" turned into "\"; false when it does not fit.
bool normalizeName(char* out, size_t outSize, const char* name);
// The language-suffixed name ("_us", "_gb", "_de", "_fr", "_es", "_it",
// "_pt" for languages 1-7, inserted before the extension) when that file
// exists, else the normalised name. False when the result does not fit.
bool getLocalizedName(char* out, size_t outSize, const char* name, int language);

// The system path a loose file is read from; false when it is not listed.
bool looseFilePath(const char* name, std::string* path);

cDvdFst& fst();

}  // namespace Dvd
}  // namespace Hw
