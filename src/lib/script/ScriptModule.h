#pragma once
// Compiled script modules: a file image (header, code with writable data, a
// read-only constant region, two relocation tables and a block of native
// imports) loaded for the interpreter.
//
// Image, little-endian 32-bit words: 0 magic (0x190-0x19F), 4 and 8 unread,
// 12 total size T, 16 code size C, 20 constant size K; code from 24 for C
// bytes; the constant region for K bytes; relocation table 1 (signed count,
// offsets), relocation table 2 (the same), then up to T the import block
// (signed count m, then m records {signed native id, offset}). Offsets count
// from the image's start and name a 32-bit word inside the copied part
// (header and code, 24 + C bytes).
//
// A module runs in a 32-bit script address space of its own (see
// ScriptSpace): the loader copies header and code to the image segment, and
// relocated words hold script addresses: table 1 words the image segment's
// base plus their value, table 2 words the constant segment's base plus
// their value (the constant region stays in the caller's file image), and
// import words their value plus the native entry token of the record's id (0
// when no native has the id). No host address ever enters the script's
// memory.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lib {

class ScriptContext;

// A host function that compiled code calls: it receives the context (its
// memory accessors) and the script address of its first argument word; the
// arguments lie from there upwards. Its answer goes to the accumulator.
using ScriptNative = uint32_t (*)(ScriptContext& context, uint32_t sp);

namespace ScriptSpace {
inline constexpr uint32_t kHaltAddress = 0x00000100;  // one read-only zero byte
inline constexpr uint32_t kImageBase = 0x00010000;    // the copied header and code
inline constexpr uint32_t kSegmentAlign = 0x10000;
inline constexpr uint32_t kModuleLimit = 0x80000000u;  // image and constants end below
inline constexpr uint32_t kStackTop = 0xC0000000u;     // the stack segment ends here
inline constexpr uint32_t kMaxStackSize = 0x40000000u;
inline constexpr uint32_t kNativeBase = 0xF0000000u;  // native entry tokens
inline constexpr uint32_t kMaxNatives = 0x10000;
}  // namespace ScriptSpace

inline constexpr uint32_t kScriptMagic = 0x190;
inline constexpr uint32_t kScriptHeaderSize = 24;

// The memory behind a module's copies.
class ScriptAllocator {
public:
    virtual ~ScriptAllocator() = default;
    virtual void* allocate(size_t size) = 0;
    virtual void free(void* memory) = 0;
};
// The program's allocator over the C heap.
std::shared_ptr<ScriptAllocator> defaultScriptAllocator();

class ScriptModule {
public:
    explicit ScriptModule(std::shared_ptr<ScriptAllocator> allocator = defaultScriptAllocator());
    ~ScriptModule();
    ScriptModule(const ScriptModule&) = delete;
    ScriptModule& operator=(const ScriptModule&) = delete;

    // Discards the previous image, then checks the image against `size`
    // (magic, header sizes, table counts, every offset, the import records)
    // and loads it. False with the module empty for a null or bad image or a
    // failed allocation (a failed copy of the image also drops the
    // allocator). The file image must outlive the module: its constant
    // region is used in place.
    bool load(const void* image, size_t size);
    // Frees the copies and gives up the allocator.
    void release();
    // Frees the copies; the allocator stays for the next load.
    void freeBlocks();
    void* allocate(size_t size);
    void free(void* memory);

    bool isLoaded() const { return image_ != nullptr; }
    // Script address of the top-level code (image segment + 24), 0 when empty.
    uint32_t codeStart() const;
    uint32_t codeSize() const;
    bool containsCode(uint32_t address) const;

    // The segments the interpreter maps.
    uint8_t* imageData() const { return image_; }
    uint32_t imageSize() const { return imageSize_; }
    uint32_t imageBase() const { return ScriptSpace::kImageBase; }
    const uint8_t* constData() const { return constData_; }
    uint32_t constSize() const { return constSize_; }
    uint32_t constBase() const { return constBase_; }
    const void* source() const { return source_; }
    const uint8_t* importBlock() const { return imports_; }
    uint32_t importBlockSize() const { return importSize_; }
    ScriptAllocator* allocator() const { return allocator_.get(); }

private:
    uint8_t* image_ = nullptr;
    const uint8_t* source_ = nullptr;
    uint8_t* imports_ = nullptr;
    std::shared_ptr<ScriptAllocator> allocator_;
    uint32_t imageSize_ = 0;
    uint32_t importSize_ = 0;
    const uint8_t* constData_ = nullptr;
    uint32_t constSize_ = 0;
    uint32_t constBase_ = 0;
};

// Adds `delta` to the word at base + offset for each of `count` offsets
// (nothing for a count below 1). False, with nothing changed, when an offset
// names a word that does not lie inside the `baseSize` bytes at base.
bool applyRelocations(int32_t count, const uint8_t* offsets, uint8_t* base, size_t baseSize, uint32_t delta);
// For each {id, offset} record adds the entry token of the id's native (0
// when none) to the word at base + offset. False, with nothing changed, for
// an offset outside `baseSize` or when a found native gets no token.
bool applyImports(int32_t count, const uint8_t* records, uint8_t* base, size_t baseSize);

// One node of the program-wide native list: a single native (end == first)
// or a range of (end - first) natives, entry i serving id first + i.
struct NativeTable {
    static NativeTable* const kEnd;  // list end marker (all ones)

    int32_t first = 0;
    int32_t end = 0;
    ScriptNative single = nullptr;          // a single node's native
    const ScriptNative* array = nullptr;    // a range node's natives
    NativeTable* next = nullptr;            // null: not registered

    // Links the node at the front of the list; false when already linked.
    static bool registerNode(NativeTable* node);
    // False for a count below 1; else re-registers the node as a range of
    // `count` natives from `id`.
    static bool set(NativeTable* node, int32_t id, const ScriptNative* functions, int32_t count);
    // Unlinks the node (next becomes null); false when it is not linked.
    static bool unregister(NativeTable* node);
};
bool unlinkNativeTable(NativeTable** head, NativeTable* node);
NativeTable** nativeTableList();
// The native of an id: the most recently registered node that covers it
// answers; null when none does.
ScriptNative findNative(int32_t id);

// Entry tokens: script addresses that stand for natives (an index into the
// program-wide entry list from ScriptSpace::kNativeBase). 0 when the list is
// full or the native is null.
uint32_t nativeToken(ScriptNative native);
// The native of a token, or null.
ScriptNative nativeFromToken(uint32_t token);

}  // namespace lib
