#include "hw/shader/ShaderLibrary.h"

#include "hw/device/DeviceState.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "system/file/FilePackage.h"
#include "system/mem/Heap.h"

#include <cstring>
#include <new>

cShaderLibrary g_ShaderLibrary;

cShaderLibrary::~cShaderLibrary() { cShaderLibrary::release(); }

bool cShaderLibrary::createPool(List& list)
{
    list = List{};
    void* block = heap_ ? heap_->allocate(sizeof(Node) * kPoolNodes, 32) : Hw::systemAllocate(sizeof(Node) * kPoolNodes, 32);
    if (!block) return false;
    list.pool = static_cast<Node*>(block);
    for (uint32_t i = 0; i < kPoolNodes; ++i)
        list.pool[i] = Node{nullptr, nullptr, i + 1 < kPoolNodes ? &list.pool[i + 1] : nullptr};
    list.free = list.pool;
    return true;
}

bool cShaderLibrary::initialize(Hw::cHeap* heap)
{
    release();
    heap_ = heap;
    initialized_ = true;
    if (createPool(vertex_) && createPool(pixel_)) return true;
    release();
    return false;
}

void cShaderLibrary::releaseList(List& list)
{
    for (Node* n = list.head; n; n = n->next) {
        n->record->release();
        delete n->record;
    }
    if (list.pool) Hw::deallocate(list.pool);
    list = List{};
}

void cShaderLibrary::release()
{
    releaseList(vertex_);
    releaseList(pixel_);
    heap_ = nullptr;
    initialized_ = false;
}

bool cShaderLibrary::add(List& list, const char* name, const Hw::ShaderCode& code, bool vertex)
{
    if (!initialized_ || !code.data || !name) return false;
    cShaderLibraryEntry* record = heap_ ? new (heap_) cShaderLibraryEntry : new (std::nothrow) cShaderLibraryEntry;
    if (!record) return false;
    const size_t n = strnlen(name, cShaderLibraryEntry::kNameSize - 1);
    std::memcpy(record->name_, name, n);
    record->name_[n] = '\0';
    record->data_ = code.data;
    Hw::clearCurrentShader();
    const bool made = vertex ? record->createVertexShader(code) : record->createPixelShader(code);
    // A full pool destroys the record rather than leaving it unreachable.
    if (!made || !list.free) {
        delete record;
        return false;
    }
    Node* node = list.free;
    list.free = node->next;
    *node = Node{record, list.tail, nullptr};
    if (list.tail) list.tail->next = node;
    else list.head = node;
    list.tail = node;
    ++list.count;
    return true;
}

bool cShaderLibrary::addVertexShader(const char* name, const Hw::ShaderCode& code)
{
    return add(vertex_, name, code, true);
}

bool cShaderLibrary::addPixelShader(const char* name, const Hw::ShaderCode& code)
{
    return add(pixel_, name, code, false);
}

bool cShaderLibrary::addShaderPair(const char* name, const Hw::ShaderCode& vertex, const Hw::ShaderCode& pixel)
{
    const bool v = addVertexShader(name, vertex);
    const bool p = addPixelShader(name, pixel);
    return v && p;
}

cShaderLibraryEntry* cShaderLibrary::find(const List& list, const char* name)
{
    if (!name) return nullptr;
    for (const Node* n = list.head; n; n = n->next)
        if (std::strcmp(n->record->name(), name) == 0) return n->record;
    return nullptr;
}

cShaderLibraryEntry* cShaderLibrary::findVertexShader(const char* name) const { return find(vertex_, name); }
cShaderLibraryEntry* cShaderLibrary::findPixelShader(const char* name) const { return find(pixel_, name); }

namespace {

Hw::ShaderCode packageCode(const Hw::cFilePackage& package, const char* name)
{
    const uint32_t index = package.findFileIndexExact(name);
    const void* data = package.getFileData(index);
    if (!data) return {};
    return {data, package.getFileSize(index), package.getFileName(index)};
}

}  // namespace

uint32_t registerListedShaders(cShaderLibrary& library, const Hw::cFilePackage& package)
{
    uint32_t added = 0;
    const ShaderListEntry* list = shaderList();
    for (uint32_t i = kShaderListBuiltins; i < kShaderListCapacity && list[i].setting; ++i) {
        const ShaderListEntry& e = list[i];
        if (e.shader_vso[0]) added += library.addVertexShader(e.shader_name, packageCode(package, e.shader_vso));
        if (e.shader_pso[0]) added += library.addPixelShader(e.shader_name, packageCode(package, e.shader_pso));
        if (e.shader_pso_ev[0])
            added += library.addPixelShader(e.use_psoname_ev, packageCode(package, e.shader_pso_ev));
    }
    return added;
}
