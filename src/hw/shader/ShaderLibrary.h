#pragma once
// The shader library: named vertex and pixel shaders loaded at start-up,
// from which the material shaders and settings share their parts by name.
// Two lists (vertex, pixel) of records linked through nodes of a pool of
// 3000 each, taken from the library's heap.
#include "hw/device/Shader.h"

#include <cstdint>

namespace Hw {
class cHeap;
}

// A record: the shader parts made from one file, its name (at most 59
// characters) and the code it was made from.
class cShaderLibraryEntry : public Hw::cShader {
public:
    static constexpr size_t kNameSize = 60;
    const char* name() const { return name_; }
    const void* data() const { return data_; }

private:
    friend class cShaderLibrary;
    char name_[kNameSize] = {};
    const void* data_ = nullptr;
};

class cShaderLibrary {
public:
    static constexpr uint32_t kPoolNodes = 3000;

    cShaderLibrary() = default;
    virtual ~cShaderLibrary();
    cShaderLibrary(const cShaderLibrary&) = delete;
    cShaderLibrary& operator=(const cShaderLibrary&) = delete;

    // Stores the heap and takes both node pools from it (from the C
    // allocator without a heap); false when it cannot give them.
    bool initialize(Hw::cHeap* heap);
    // Makes a record from the code and links it at the end of its list;
    // false (nothing added) for null code, a shader that cannot be made, or
    // a full pool. A name longer than 59 characters is cut.
    bool addVertexShader(const char* name, const Hw::ShaderCode& code);
    bool addPixelShader(const char* name, const Hw::ShaderCode& code);
    bool addShaderPair(const char* name, const Hw::ShaderCode& vertex, const Hw::ShaderCode& pixel);
    // The first record of the list whose name equals `name` exactly.
    cShaderLibraryEntry* findVertexShader(const char* name) const;
    cShaderLibraryEntry* findPixelShader(const char* name) const;
    // Releases and destroys every record, frees both pools.
    virtual void release();

    uint32_t vertexCount() const { return vertex_.count; }
    uint32_t pixelCount() const { return pixel_.count; }
    bool initialized() const { return initialized_; }

private:
    struct Node {
        cShaderLibraryEntry* record;
        Node* previous;
        Node* next;
    };
    struct List {
        Node* pool = nullptr;
        Node* free = nullptr;
        Node* head = nullptr;
        Node* tail = nullptr;
        uint32_t count = 0;
    };
    bool createPool(List& list);
    void releaseList(List& list);
    bool add(List& list, const char* name, const Hw::ShaderCode& code, bool vertex);
    static cShaderLibraryEntry* find(const List& list, const char* name);

    Hw::cHeap* heap_ = nullptr;
    bool initialized_ = false;
    List vertex_;
    List pixel_;
};

extern cShaderLibrary g_ShaderLibrary;

namespace Hw {
class cFilePackage;
}
// Adds the shaders of the shader list (entries from the first after the
// built-ins up to the end) to the library: the vertex and pixel files under
// shader_name (only the one given when one is missing), and shader_pso_ev
// as a pixel shader under use_psoname_ev when the package has it. Files
// missing from the package add nothing. Returns the number of records added.
uint32_t registerListedShaders(cShaderLibrary& library, const Hw::cFilePackage& package);
