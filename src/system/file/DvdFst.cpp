#include "system/file/DvdFst.h"

#include "platform/clock.h"
#include "system/file/DebugPrint.h"
#include "system/file/FileMemory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace Hw {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
uint32_t gDirCounter = 0;   // folders scanned since start
uint32_t gFileCounter = 0;  // files listed since start

bool isSeparator(char c) { return c == '\\' || c == '/'; }
char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 0x20) : c; }

bool equalsNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
        if (!*a) return true;
    }
}

// `part` ends with its separator; folder names end with "\".
bool sameFolder(const char* folderName, const char* part, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const char a = folderName[i], b = part[i];
        if (!a) return false;
        if (isSeparator(a) && isSeparator(b)) continue;
        if (fold(a) != fold(b)) return false;
    }
    return folderName[length] == '\0';
}

// A folder entry is excluded when a list entry ends with its name and what
// comes before that name equals the end of the current path ("\" and "/"
// equal), the match beginning at a separator or at the start of the path.
bool isExcluded(const std::string& currentPath, const char* entryName, const char* const* list, int count)
{
    const size_t nameLength = std::strlen(entryName);
    for (int i = 0; i < count; ++i) {
        if (!list || !list[i]) continue;
        const std::string_view ex(list[i]);
        if (ex.size() < nameLength || ex.substr(ex.size() - nameLength) != entryName) continue;
        const std::string_view prefix = ex.substr(0, ex.size() - nameLength);
        if (prefix.size() > currentPath.size()) continue;
        const size_t start = currentPath.size() - prefix.size();
        bool same = true;
        for (size_t k = 0; k < prefix.size() && same; ++k) {
            const char a = prefix[k], b = currentPath[start + k];
            same = a == b || (isSeparator(a) && isSeparator(b));
        }
        if (!same) continue;
        if (start == 0 || isSeparator(currentPath[start - 1])) return true;
    }
    return false;
}

}  // namespace

cDvdFst::cDvdFst() = default;
cDvdFst::~cDvdFst() { destroy(); }

cDvdFst& cDvdFst::instance()
{
    static cDvdFst fst;
    return fst;
}

void cDvdFst::setCapacities(uint32_t dirs, uint32_t files, uint32_t nameBytes)
{
    for (Arena* a : {&root_, &patch_, &extra_, &contents_[0], &contents_[1], &contents_[2]}) {
        a->dirCapacity = dirs;
        a->fileCapacity = files;
        a->nameCapacity = nameBytes;
    }
}

bool cDvdFst::allocate(Arena& a, cHeap* heap)
{
    a.dirs = static_cast<DirNode*>(FileMemory::allocate(heap, size_t(a.dirCapacity) * sizeof(DirNode), 32, "cDvdFst"));
    a.files = static_cast<FileNode*>(FileMemory::allocate(heap, size_t(a.fileCapacity) * sizeof(FileNode), 32, "cDvdFst"));
    a.names = static_cast<char*>(FileMemory::allocate(heap, a.nameCapacity, 32, "cDvdFst"));
    resetUsed(a);
    if (a.dirs && a.files && a.names) return true;
    release(a);
    return false;
}

void cDvdFst::release(Arena& a)
{
    FileMemory::release(a.dirs);
    FileMemory::release(a.files);
    FileMemory::release(a.names);
    a.dirs = nullptr;
    a.files = nullptr;
    a.names = nullptr;
    resetUsed(a);
}

void cDvdFst::resetUsed(Arena& a) { a.dirsUsed = a.filesUsed = a.namesUsed = 0; }

uint32_t cDvdFst::storeName(Arena& a, const std::string& name)
{
    const uint64_t need = uint64_t(name.size()) + 1;
    if (need > uint64_t(a.nameCapacity) - a.namesUsed) return kNone;
    const uint32_t at = a.namesUsed;
    std::memcpy(a.names + at, name.c_str(), need);
    a.namesUsed += uint32_t(need);
    return at;
}

bool cDvdFst::buildTree(Arena& a, const char* folder, cHeap* heap, const Excludes& excludes)
{
    if (!allocate(a, heap)) return false;
    std::string rootPath = folder ? folder : "";
    std::replace(rootPath.begin(), rootPath.end(), '\\', '/');
    if (rootPath.empty() || rootPath.back() != '/') rootPath += '/';
    const uint32_t name = a.dirCapacity ? storeName(a, rootPath) : kNone;
    if (name == kNone) {
        release(a);
        return false;
    }
    a.dirs[0] = DirNode{name, kNone, kNone, kNone};
    a.dirsUsed = 1;
    if (!scan(a, 0, rootPath, excludes)) {
        release(a);
        return false;
    }
    return true;
}

bool cDvdFst::scan(Arena& a, uint32_t dir, const std::string& path, const Excludes& excludes)
{
    DIR* d = ::opendir(path.c_str());
    if (!d) return false;
    std::vector<std::string> names;
    errno = 0;
    while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    const bool listed = errno == 0;
    ::closedir(d);
    if (!listed) return false;
    std::sort(names.begin(), names.end());

    uint32_t lastChild = kNone, lastFile = kNone;
    for (const std::string& entry : names) {
        if (entry == "." || entry == ".." || equalsNoCase(entry.c_str(), ".svn")) continue;
        const std::string full = path + entry;
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0) continue;  // vanished or a dangling link
        if (S_ISDIR(st.st_mode)) {
            if (isExcluded(path, entry.c_str(), excludes.list, excludes.count)) continue;
            if (a.dirsUsed >= a.dirCapacity) return false;
            const uint32_t node = a.dirsUsed++;
            const uint32_t name = storeName(a, entry + "\\");
            if (name == kNone) return false;
            a.dirs[node] = DirNode{name, kNone, kNone, kNone};
            ++gDirCounter;
            if (!scan(a, node, full + "/", excludes)) return false;
            if (lastChild == kNone)
                a.dirs[dir].firstChild = node;
            else
                a.dirs[lastChild].nextSibling = node;
            lastChild = node;
        } else if (S_ISREG(st.st_mode)) {
            if (a.filesUsed >= a.fileCapacity) return false;
            const uint32_t node = a.filesUsed++;
            const uint32_t name = storeName(a, entry);
            if (name == kNone) return false;
            a.files[node] = FileNode{name, kNone, uint32_t(uint64_t(st.st_size))};
            if (a.files[node].size == 0) continue;  // listed nowhere: size 0 means absent
            ++gFileCounter;
            if (lastFile == kNone)
                a.dirs[dir].firstFile = node;
            else
                a.files[lastFile].next = node;
            lastFile = node;
        }
    }
    return true;
}

bool cDvdFst::build(const char* rootFolder, const char* patchFolder, cHeap* heap, const char* const* excluded,
                    int excludedCount)
{
    const uint64_t started = platform::clockTicks();
    release(root_);
    release(patch_);
    const Excludes ex{excluded, excludedCount};
    if (!buildTree(root_, rootFolder, heap, ex)) {
        debugPrint("Hw:cDvdFst ファイルサイズテーブルの作成に失敗しました\n");
        return false;
    }
    if (patchFolder && *patchFolder) {
        if (buildTree(patch_, patchFolder, heap, ex))
            debugPrint("Hw:cDvdFst PatchRootPath[%s]\n", patchFolder);
        else
            debugPrint("Hw::cDvdFst Patch のパスが見つからなかったので patch のファイルサイズテーブルは作成しませんでした\n");
    }
    const double seconds = double(platform::clockTicks() - started) / double(platform::kClockFrequency);
    const double gigabytes = double(totalSize(Tree::Root)) / double(1ull << 30);
    debugPrint("Hw:cDvdFst ファイルサイズテーブル作成(%.4f秒 %.2fGbyte)\n", seconds, gigabytes);
    debugPrint("Hw:cDvdFst RootPath[%s]\n", rootFolder);
    for (const Arena* a : {&root_, &patch_}) {
        if (!a->dirs) continue;
        debugPrint("Hw:cDvdFst Dir:%d/%d File:%d/%d Str:%d/%d\n", int(a->dirsUsed), int(a->dirCapacity),
                   int(a->filesUsed), int(a->fileCapacity), int(a->namesUsed), int(a->nameCapacity));
    }
    for (uint32_t& valid : contentsValid_) valid = 0;
    return true;
}

bool cDvdFst::buildContents(int slot, const char* folder, cHeap* heap, const char* const* excluded,
                            int excludedCount)
{
    if (slot < 0 || slot >= kContentsSlots) return false;
    Arena& a = contents_[slot];
    // A slot's blocks are taken once: a second build fails.
    if (a.dirs || a.files || a.names) return false;
    if (!buildTree(a, folder, heap, Excludes{excluded, excludedCount})) {
        debugPrint("Hw::cDvdFst Contents のパスが見つからなかったので contents のファイルサイズテーブルは作成しませんでした。\n");
        debugPrint("Hw::cDvdFst コンテンツファイルサイズテーブルの作成に失敗しました。\n");
        return false;
    }
    contentsValid_[slot] = 1;
    debugPrint("Hw::cDvdFst ContentsPath%d[%s]\n", slot, folder);
    return true;
}

bool cDvdFst::buildExtra(const char* folder, cHeap* heap)
{
    release(extra_);
    return buildTree(extra_, folder, heap, Excludes{nullptr, 0});
}

void cDvdFst::clearContents(int slot)
{
    if (slot < 0 || slot >= kContentsSlots) return;
    contentsValid_[slot] = 0;
    resetUsed(contents_[slot]);
}

void cDvdFst::clearExtra() { resetUsed(extra_); }

bool cDvdFst::isContentsValid(int slot) const
{
    return slot >= 0 && slot < kContentsSlots && contentsValid_[slot];
}

bool cDvdFst::search(const Arena& a, uint32_t dir, const char* name, Found* found)
{
    const char* sep = name;
    while (*sep && !isSeparator(*sep)) ++sep;
    if (!*sep) {
        for (uint32_t f = a.dirs[dir].firstFile; f != kNone; f = a.files[f].next) {
            const char* fileName = a.names + a.files[f].name;
            if (!equalsNoCase(fileName, name)) continue;
            found->size = a.files[f].size;
            found->relative = fileName;
            return found->size != 0;
        }
        return false;
    }
    const size_t partLength = size_t(sep - name) + 1;  // with its separator
    for (uint32_t c = a.dirs[dir].firstChild; c != kNone; c = a.dirs[c].nextSibling) {
        const char* folderName = a.names + a.dirs[c].name;
        if (!sameFolder(folderName, name, partLength)) continue;
        if (search(a, c, sep + 1, found)) {
            std::string folder(folderName, std::strlen(folderName) - 1);
            found->relative = folder + "/" + found->relative;
            return true;
        }
    }
    return false;
}

bool cDvdFst::lookup(const char* name, Found* found, const Arena** where) const
{
    if (!name || !*name) return false;
    const Arena* order[kContentsSlots + 3];
    int n = 0;
    for (int s = 0; s < kContentsSlots; ++s)
        if (contentsValid_[s]) order[n++] = &contents_[s];
    order[n++] = &patch_;
    order[n++] = &extra_;
    order[n++] = &root_;
    for (int i = 0; i < n; ++i) {
        const Arena& a = *order[i];
        if (!a.dirs || a.dirsUsed == 0) continue;
        Found f;
        if (search(a, 0, name, &f)) {
            *found = std::move(f);
            if (where) *where = &a;
            return true;
        }
    }
    return false;
}

uint32_t cDvdFst::findSize(const char* name) const
{
    Found f;
    return lookup(name, &f, nullptr) ? f.size : 0;
}

bool cDvdFst::findPath(const char* name, std::string* path) const
{
    Found f;
    const Arena* a = nullptr;
    if (!lookup(name, &f, &a)) return false;
    if (path) *path = std::string(a->names + a->dirs[0].name) + f.relative;
    return true;
}

uint64_t cDvdFst::sumSizes(const Arena& a, uint32_t dir)
{
    uint64_t total = 0;
    for (uint32_t f = a.dirs[dir].firstFile; f != kNone; f = a.files[f].next) total += a.files[f].size;
    for (uint32_t c = a.dirs[dir].firstChild; c != kNone; c = a.dirs[c].nextSibling) total += sumSizes(a, c);
    return total;
}

const cDvdFst::Arena* cDvdFst::arenaOf(Tree tree) const
{
    switch (tree) {
    case Tree::Root: return &root_;
    case Tree::Patch: return &patch_;
    case Tree::Extra: return &extra_;
    case Tree::Contents0: return &contents_[0];
    case Tree::Contents1: return &contents_[1];
    case Tree::Contents2: return &contents_[2];
    }
    return nullptr;
}

uint64_t cDvdFst::totalSize(Tree tree) const
{
    const Arena* a = arenaOf(tree);
    if (!a || !a->dirs || a->dirsUsed == 0) return 0;
    return sumSizes(*a, 0);
}

cDvdFst::Usage cDvdFst::usage(Tree tree) const
{
    const Arena* a = arenaOf(tree);
    return Usage{a->dirsUsed, a->dirCapacity, a->filesUsed, a->fileCapacity, a->namesUsed, a->nameCapacity};
}

void cDvdFst::destroy()
{
    for (Arena* a : {&root_, &patch_, &extra_, &contents_[0], &contents_[1], &contents_[2]}) release(*a);
    for (uint32_t& valid : contentsValid_) valid = 0;
}

}  // namespace Hw
