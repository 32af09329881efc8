#pragma once
// The process-wide registry of loaded packages: address, size and name of
// each, so that a path of the form package name, separator, file name, or
// any address inside a package can be traced back to a package and a file.
// Driven from the main thread only.
#include <cstddef>
#include <cstdint>

namespace Hw {
class cHeap;

namespace PackageRegistry {

// Longest package name the registry keeps (its field holds 32 characters
// with the terminating NUL).
inline constexpr size_t kMaxNameLength = 31;
// Records created at start-up.
inline constexpr uint32_t kStartupCount = 448;

// Creates the pool of `count` records ("FactoryFixed"). False when already
// created, when `count` is 0 or when the memory cannot be had.
bool create(uint32_t count, cHeap* heap = nullptr);
// Drops every record and the pool. Also run at exit when the pool exists.
void destroy();
bool isCreated();
uint32_t capacity();
uint32_t registeredCount();

// Enters a package. False when the pool is full or missing, when the name is
// empty or longer than 31 characters (it is refused rather than cut), or when
// the block is not a well-formed package of `size` bytes.
bool registerPackage(const void* address, size_t size, const char* name);
// Frees the first record with that address; false when none.
bool unregisterPackage(const void* address);

// Resolves "package name" or "package name" + separator + "file name" ("\"
// and "/" are equal) to the package start or to the file's data; the first
// hit in pool order wins; null when none. The size in bytes of what was
// found goes to `size` when given.
const void* findByPath(const char* path, size_t* size = nullptr);
// Copies the name of the package whose range holds the address.
bool nameOfAddress(const void* address, char* out, size_t outSize);
// Copies the name of the file of that package whose data starts at the address.
bool fileNameOfAddress(char* out, size_t outSize, const void* address);

}  // namespace PackageRegistry
}  // namespace Hw
