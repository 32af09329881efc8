#pragma once
// The loose-file size table: answers, without touching the disk, whether a
// loose file exists below the data folder and how large it is. It holds six
// trees (root, patch, extra and three contents slots), each a root folder
// node and an arena of fixed blocks: folder nodes, file nodes and name
// bytes. Nodes and names are only appended; a tree is dropped as a whole.
//
// Names are looked up relative to the scanned folder, with "\" (or "/")
// separators, without regard to case. A file of size 0 is not listed.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Hw {
class cHeap;

class cDvdFst {
public:
    static constexpr int kContentsSlots = 3;
    static constexpr uint32_t kDefaultDirCapacity = 200;
    static constexpr uint32_t kDefaultFileCapacity = 17000;
    static constexpr uint32_t kDefaultNameCapacity = 272000;

    enum class Tree { Root, Patch, Extra, Contents0, Contents1, Contents2 };

    cDvdFst();
    ~cDvdFst();
    cDvdFst(const cDvdFst&) = delete;
    cDvdFst& operator=(const cDvdFst&) = delete;

    // The process's table.
    static cDvdFst& instance();

    // Capacities of every arena, used when its blocks are next allocated.
    void setCapacities(uint32_t dirs, uint32_t files, uint32_t nameBytes);

    // Builds the root tree (and the patch tree when a patch folder is given;
    // a failed patch scan leaves that tree out). Excluded folders are
    // relative paths such as "sound\stream". False when the root tree cannot
    // be built. Clears every contents flag.
    bool build(const char* rootFolder, const char* patchFolder, cHeap* heap, const char* const* excluded,
               int excludedCount);
    // Builds contents slot 0..2 once (a slot whose blocks exist fails).
    bool buildContents(int slot, const char* folder, cHeap* heap, const char* const* excluded, int excludedCount);
    // Rebuilds the extra tree (no exclusions).
    bool buildExtra(const char* folder, cHeap* heap);
    void clearContents(int slot);
    void clearExtra();
    bool isContentsValid(int slot) const;

    // Size of a file (contents slots 0-2, then patch, extra, root; the first
    // nonzero size wins), or 0.
    uint32_t findSize(const char* name) const;
    // The system path of that same file; false when not found.
    bool findPath(const char* name, std::string* path) const;
    // Sum of every file size in a tree.
    uint64_t totalSize(Tree tree) const;

    void destroy();

    struct Usage {
        uint32_t dirs, dirCapacity, files, fileCapacity, nameBytes, nameCapacity;
    };
    Usage usage(Tree tree) const;

private:
    struct DirNode {
        uint32_t name, nextSibling, firstChild, firstFile;
    };
    struct FileNode {
        uint32_t name, next, size;
    };
    struct Arena {
        DirNode* dirs = nullptr;
        uint32_t dirCapacity = kDefaultDirCapacity, dirsUsed = 0;
        FileNode* files = nullptr;
        uint32_t fileCapacity = kDefaultFileCapacity, filesUsed = 0;
        char* names = nullptr;
        uint32_t nameCapacity = kDefaultNameCapacity, namesUsed = 0;
    };
    struct Excludes {
        const char* const* list;
        int count;
    };
    struct Found {
        uint32_t size = 0;
        std::string relative;  // actual names, "/" separated
    };

    static bool allocate(Arena& arena, cHeap* heap);
    static void release(Arena& arena);
    static void resetUsed(Arena& arena);
    static bool buildTree(Arena& arena, const char* folder, cHeap* heap, const Excludes& excludes);
    static bool scan(Arena& arena, uint32_t dir, const std::string& path, const Excludes& excludes);
    static uint32_t storeName(Arena& arena, const std::string& name);
    static bool search(const Arena& arena, uint32_t dir, const char* name, Found* found);
    static uint64_t sumSizes(const Arena& arena, uint32_t dir);
    const Arena* arenaOf(Tree tree) const;
    bool lookup(const char* name, Found* found, const Arena** where) const;

    Arena root_, patch_, extra_;
    uint32_t contentsValid_[kContentsSlots] = {};
    Arena contents_[kContentsSlots];
};

}  // namespace Hw
