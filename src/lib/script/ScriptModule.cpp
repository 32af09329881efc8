#include "lib/script/ScriptModule.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "system/file/ErrorLog.h"

namespace lib {

namespace {

uint32_t readWord(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void addToWord(uint8_t* p, uint32_t delta)
{
    uint32_t v = readWord(p) + delta;
    std::memcpy(p, &v, 4);
}

class HeapScriptAllocator final : public ScriptAllocator {
public:
    void* allocate(size_t size) override { return std::malloc(size == 0 ? 1 : size); }
    void free(void* memory) override { std::free(memory); }
};

bool fitsWord(uint32_t offset, size_t size) { return uint64_t(offset) + 4 <= size; }

// The program-wide native entry list behind the tokens. Entries are only
// appended; readers see an entry once the count that covers it is published.
struct NativeEntries {
    std::mutex lock;
    ScriptNative entries[ScriptSpace::kMaxNatives] = {};
    std::atomic<uint32_t> count{0};
};
NativeEntries& nativeEntries()
{
    static NativeEntries list;
    return list;
}

}  // namespace

std::shared_ptr<ScriptAllocator> defaultScriptAllocator()
{
    static std::shared_ptr<ScriptAllocator> allocator = std::make_shared<HeapScriptAllocator>();
    return allocator;
}

// --- natives ---------------------------------------------------------------

NativeTable* const NativeTable::kEnd = reinterpret_cast<NativeTable*>(~uintptr_t(0));

NativeTable** nativeTableList()
{
    static NativeTable* head = NativeTable::kEnd;
    return &head;
}

bool NativeTable::registerNode(NativeTable* node)
{
    if (node == nullptr || node->next != nullptr) return false;
    NativeTable** head = nativeTableList();
    node->next = *head;
    *head = node;
    return true;
}

bool NativeTable::set(NativeTable* node, int32_t id, const ScriptNative* functions, int32_t count)
{
    if (node == nullptr || count < 1 || int64_t(id) + count > INT32_MAX) return false;
    unregister(node);
    node->first = id;
    node->end = id + count;
    node->array = functions;
    node->single = nullptr;
    return registerNode(node);
}

bool NativeTable::unregister(NativeTable* node) { return unlinkNativeTable(nativeTableList(), node); }

bool unlinkNativeTable(NativeTable** head, NativeTable* node)
{
    if (node == nullptr || node->next == nullptr || *head == NativeTable::kEnd || *head == nullptr) return false;
    for (NativeTable** link = head; *link != NativeTable::kEnd && *link != nullptr; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            node->next = nullptr;
            return true;
        }
    }
    return false;
}

ScriptNative findNative(int32_t id)
{
    for (NativeTable* n = *nativeTableList(); n != NativeTable::kEnd && n != nullptr; n = n->next) {
        if (id == n->first) return n->end == n->first ? n->single : (n->array ? n->array[0] : nullptr);
        if (n->first <= id && id < n->end) return n->array ? n->array[id - n->first] : nullptr;
    }
    return nullptr;
}

uint32_t nativeToken(ScriptNative native)
{
    if (native == nullptr) return 0;
    NativeEntries& list = nativeEntries();
    std::lock_guard<std::mutex> guard(list.lock);
    uint32_t n = list.count.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < n; ++i) {
        if (list.entries[i] == native) return ScriptSpace::kNativeBase + i;
    }
    if (n == ScriptSpace::kMaxNatives) return 0;
    list.entries[n] = native;
    list.count.store(n + 1, std::memory_order_release);
    return ScriptSpace::kNativeBase + n;
}

ScriptNative nativeFromToken(uint32_t token)
{
    uint32_t i = token - ScriptSpace::kNativeBase;
    NativeEntries& list = nativeEntries();
    if (token < ScriptSpace::kNativeBase || i >= list.count.load(std::memory_order_acquire)) return nullptr;
    return list.entries[i];
}

// --- relocation ------------------------------------------------------------

bool applyRelocations(int32_t count, const uint8_t* offsets, uint8_t* base, size_t baseSize, uint32_t delta)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!fitsWord(readWord(offsets + 4 * size_t(i)), baseSize)) return false;
    }
    for (int32_t i = 0; i < count; ++i) addToWord(base + readWord(offsets + 4 * size_t(i)), delta);
    return true;
}

bool applyImports(int32_t count, const uint8_t* records, uint8_t* base, size_t baseSize)
{
    if (count < 1) return true;
    // Tokens first, so a failure changes nothing.
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* r = records + 8 * size_t(i);
        if (!fitsWord(readWord(r + 4), baseSize)) return false;
        ScriptNative native = findNative(int32_t(readWord(r)));
        if (native != nullptr && nativeToken(native) == 0) return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* r = records + 8 * size_t(i);
        ScriptNative native = findNative(int32_t(readWord(r)));
        addToWord(base + readWord(r + 4), native != nullptr ? nativeToken(native) : 0);
    }
    return true;
}

// --- module ----------------------------------------------------------------

ScriptModule::ScriptModule(std::shared_ptr<ScriptAllocator> allocator) : allocator_(std::move(allocator)) {}

ScriptModule::~ScriptModule() { release(); }

void* ScriptModule::allocate(size_t size) { return allocator_ ? allocator_->allocate(size) : nullptr; }

void ScriptModule::free(void* memory)
{
    if (allocator_ && memory != nullptr) allocator_->free(memory);
}

void ScriptModule::freeBlocks()
{
    free(image_);
    free(imports_);
    image_ = nullptr;
    imports_ = nullptr;
    source_ = nullptr;
    imageSize_ = importSize_ = constSize_ = constBase_ = 0;
    constData_ = nullptr;
}

void ScriptModule::release()
{
    freeBlocks();
    allocator_.reset();
}

uint32_t ScriptModule::codeStart() const { return image_ ? ScriptSpace::kImageBase + kScriptHeaderSize : 0; }

uint32_t ScriptModule::codeSize() const { return image_ ? readWord(image_ + 16) : 0; }

bool ScriptModule::containsCode(uint32_t address) const
{
    uint32_t start = codeStart();
    return image_ != nullptr && address >= start && address - start < codeSize();
}

bool ScriptModule::load(const void* data, size_t size)
{
    freeBlocks();
    const auto* file = static_cast<const uint8_t*>(data);
    auto refuse = [](const char* why, uint64_t a = 0, uint64_t b = 0) {
        Hw::cErrorLog::instance().warning("script module refused: %s (%llu, %llu)", why, (unsigned long long)a,
                                          (unsigned long long)b);
        return false;
    };
    if (file == nullptr) return false;
    if (size < kScriptHeaderSize) return refuse("shorter than its header", size, kScriptHeaderSize);
    uint32_t magic = readWord(file);
    if ((magic & ~0xFu) != kScriptMagic) return refuse("not a script module", magic, kScriptMagic);
    const uint64_t total = readWord(file + 12);
    const uint64_t codeSize = readWord(file + 16);
    const uint64_t constSize = readWord(file + 20);
    if (total < kScriptHeaderSize || total > size) return refuse("total size does not fit the image", total, size);
    const uint64_t copySize = kScriptHeaderSize + codeSize;
    if (copySize + constSize > total) return refuse("code and constants run past the image", copySize + constSize, total);
    const uint64_t constBase =
        (uint64_t(ScriptSpace::kImageBase) + copySize + ScriptSpace::kSegmentAlign * 2 - 1) / ScriptSpace::kSegmentAlign *
        ScriptSpace::kSegmentAlign;
    if (constBase + constSize > ScriptSpace::kModuleLimit) return refuse("too large for the script space", copySize, constSize);

    // The two relocation tables: a signed count and its offsets.
    uint64_t pos = copySize + constSize;
    struct Table {
        int32_t count;
        const uint8_t* offsets;
    } tables[2];
    for (Table& t : tables) {
        if (pos + 4 > total) return refuse("relocation table runs past the image", pos, total);
        t.count = int32_t(readWord(file + pos));
        uint64_t n = t.count > 0 ? uint64_t(t.count) : 0;
        t.offsets = file + pos + 4;
        pos += 4;
        if (pos + 4 * n > total) return refuse("relocation count runs past the image", n, total);
        for (uint64_t i = 0; i < n; ++i) {
            if (!fitsWord(readWord(t.offsets + 4 * i), copySize))
                return refuse("relocation outside the code", readWord(t.offsets + 4 * i), copySize);
        }
        pos += 4 * n;
    }
    // The import block fills the rest; fewer than 5 bytes hold none.
    const uint64_t importSize = total - pos;
    int32_t importCount = 0;
    if (importSize >= 5) {
        importCount = int32_t(readWord(file + pos));
        uint64_t n = importCount > 0 ? uint64_t(importCount) : 0;
        if (4 + 8 * n > importSize) return refuse("import records run past the image", n, importSize);
        for (uint64_t i = 0; i < n; ++i) {
            uint32_t offset = readWord(file + pos + 4 + 8 * i + 4);
            if (!fitsWord(offset, copySize)) return refuse("import outside the code", offset, copySize);
        }
    }

    source_ = file;
    image_ = static_cast<uint8_t*>(allocate(size_t(copySize)));
    if (image_ == nullptr) {
        refuse("no memory for the code", copySize, 0);
        release();
        return false;
    }
    std::memcpy(image_, file, size_t(copySize));
    imageSize_ = uint32_t(copySize);
    constData_ = file + copySize;
    constSize_ = uint32_t(constSize);
    constBase_ = uint32_t(constBase);
    applyRelocations(tables[0].count, tables[0].offsets, image_, imageSize_, ScriptSpace::kImageBase);
    applyRelocations(tables[1].count, tables[1].offsets, image_, imageSize_, constBase_);
    if (importSize < 5) return true;

    imports_ = static_cast<uint8_t*>(allocate(size_t(importSize)));
    if (imports_ == nullptr) {
        refuse("no memory for the imports", importSize, 0);
        freeBlocks();
        return false;
    }
    std::memcpy(imports_, file + pos, size_t(importSize));
    importSize_ = uint32_t(importSize);
    if (!applyImports(importCount, imports_ + 4, image_, imageSize_)) {
        refuse("the native entry list is full", importCount, ScriptSpace::kMaxNatives);
        freeBlocks();
        return false;
    }
    return true;
}

}  // namespace lib
