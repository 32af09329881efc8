// The ".bxm" writer of cXmlTree. Nodes are numbered so that every node's
// children are consecutive; nodes whose name, value and attributes are all
// equal share one run of data entries; every distinct text is stored once.
#include <cstring>
#include <sys/stat.h>
#include <string_view>
#include <unordered_map>

#include "lib/xml/XmlBinary.h"
#include "lib/xml/XmlTree.h"
#include "platform/paths.h"
#include "system/mem/Heap.h"

namespace {

struct NodeRecord {
    uint32_t firstChild = 0;
    uint32_t childCount = 0;
    uint32_t group = 0;
};

struct GroupHash {
    size_t operator()(const std::vector<int32_t>& v) const noexcept
    {
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(int32_t)));
    }
};

class Writer {
public:
    explicit Writer(const std::vector<cXmlTree::Node>& nodes, const std::vector<cXmlTree::Attribute>& attributes)
        : nodes_(nodes), attributes_(attributes)
    {
    }

    bool write(std::vector<uint8_t>& out)
    {
        collect();
        if (records_.size() > cXmlTree::kMaxNodes) return false;
        std::vector<uint32_t> groupStart(groups_.size());
        uint64_t entries = 0;
        for (size_t g = 0; g < groups_.size(); ++g) {
            groupStart[g] = uint32_t(entries);
            entries += groups_[g].size() / 2;
        }
        if (entries > cXmlTree::kMaxDataEntries) return false;
        std::vector<uint32_t> offsets(strings_.size());
        uint64_t pool = 0;
        for (size_t s = 0; s < strings_.size(); ++s) {
            offsets[s] = uint32_t(pool);
            pool += strings_[s]->size() + 1;
        }
        // Long-form offsets keep their top bit clear.
        if (pool > 0x7FFFFFFFu) return false;
        const bool longForm = pool >= cXmlBinary::kLongFormPoolSize;

        std::vector<uint8_t> image;
        image.reserve(cXmlBinary::kHeaderSize + records_.size() * cXmlBinary::kNodeSize +
                      entries * (longForm ? 8 : 4) + pool);
        const uint8_t magic[4] = {'X', 'M', 'L', 0};
        image.insert(image.end(), magic, magic + 4);
        put16(image, 0);
        put16(image, 0);
        put16(image, uint32_t(records_.size()));
        put16(image, uint32_t(entries));
        put32(image, uint32_t(pool));
        for (const NodeRecord& r : records_) {
            put16(image, r.childCount);
            put16(image, r.firstChild);
            put16(image, uint32_t(groups_[r.group].size() / 2 - 1));
            put16(image, groupStart[r.group]);
        }
        for (const auto& group : groups_) {
            for (size_t i = 0; i < group.size(); i += 2) {
                const int32_t name = group[i];
                const int32_t value = group[i + 1];
                if (longForm) {
                    put32(image, offsets[size_t(name)]);
                    put32(image, value < 0 ? 0xFFFFFFFFu : offsets[size_t(value)]);
                } else {
                    put16(image, offsets[size_t(name)]);
                    put16(image, value < 0 ? 0xFFFFu : offsets[size_t(value)]);
                }
            }
        }
        for (const std::string* s : strings_) image.insert(image.end(), s->c_str(), s->c_str() + s->size() + 1);
        out.swap(image);
        return true;
    }

private:
    static void put16(std::vector<uint8_t>& v, uint32_t x)
    {
        v.push_back(uint8_t(x >> 8));
        v.push_back(uint8_t(x));
    }
    static void put32(std::vector<uint8_t>& v, uint32_t x)
    {
        v.push_back(uint8_t(x >> 24));
        v.push_back(uint8_t(x >> 16));
        v.push_back(uint8_t(x >> 8));
        v.push_back(uint8_t(x));
    }

    // The string-table index of a text, appending it at its first use. An
    // empty value has no text (-1); an empty name, which the format cannot
    // leave out, is stored as the empty string.
    int32_t stringIndex(const std::string& text, bool isName)
    {
        if (text.empty() && !isName) return -1;
        auto [it, added] = stringIndex_.try_emplace(text, int32_t(strings_.size()));
        if (added) strings_.push_back(&it->first);
        return it->second;
    }

    uint32_t groupOf(const cXmlTree::Node& node)
    {
        std::vector<int32_t> pairs;
        pairs.reserve(2 + node.attributes.size() * 2);
        pairs.push_back(stringIndex(node.name, true));
        pairs.push_back(stringIndex(node.value, false));
        for (int32_t a : node.attributes) {
            pairs.push_back(stringIndex(attributes_[size_t(a)].name, true));
            pairs.push_back(stringIndex(attributes_[size_t(a)].value, false));
        }
        auto [it, added] = groupIndex_.try_emplace(pairs, uint32_t(groups_.size()));
        if (added) groups_.push_back(std::move(pairs));
        return it->second;
    }

    // Record 0 is the root. Collecting a node appends one empty record per
    // child, then collects child i into record firstChild + i, depth first.
    void collect()
    {
        struct Step {
            int32_t node;
            uint32_t record;
        };
        records_.emplace_back();
        std::vector<Step> pending{{0, 0}};
        while (!pending.empty()) {
            const Step step = pending.back();
            pending.pop_back();
            const cXmlTree::Node& node = nodes_[size_t(step.node)];
            NodeRecord r;
            r.firstChild = uint32_t(records_.size());
            r.childCount = uint32_t(node.children.size());
            r.group = groupOf(node);
            records_[step.record] = r;
            if (records_.size() + node.children.size() > size_t(cXmlTree::kMaxNodes) + 1) {
                // Too many nodes: the count alone decides, so stop collecting.
                records_.resize(size_t(cXmlTree::kMaxNodes) + 1);
                return;
            }
            records_.resize(records_.size() + node.children.size());
            for (size_t i = node.children.size(); i-- > 0;)
                pending.push_back({node.children[i], r.firstChild + uint32_t(i)});
        }
    }

    const std::vector<cXmlTree::Node>& nodes_;
    const std::vector<cXmlTree::Attribute>& attributes_;
    std::vector<NodeRecord> records_;
    std::vector<std::vector<int32_t>> groups_;
    std::unordered_map<std::vector<int32_t>, uint32_t, GroupHash> groupIndex_;
    std::vector<const std::string*> strings_;
    std::unordered_map<std::string, int32_t> stringIndex_;
};

}  // namespace

bool cXmlTree::writeBinary(std::vector<uint8_t>& out) const
{
    Writer writer(nodes_, attributes_);
    return writer.write(out);
}

bool cXmlTree::writeBinary(void** outImage, uint32_t* outSize, Hw::cHeap* heap) const
{
    std::vector<uint8_t> bytes;
    if (!writeBinary(bytes)) return false;
    void* block = heap != nullptr ? heap->allocate(bytes.size(), 32) : nullptr;
    *outImage = block;
    if (block == nullptr) return false;
    std::memcpy(block, bytes.data(), bytes.size());
    *outSize = uint32_t(bytes.size());
    return true;
}

bool cXmlTree::writeBinaryFile(const char* path, bool createDirectory) const
{
    if (path == nullptr || *path == 0) return false;
    std::vector<uint8_t> bytes;
    if (!writeBinary(bytes)) return false;
    std::string file(path);
    for (char& c : file)
        if (c == '\\') c = '/';
    if (createDirectory) {
        const size_t slash = file.find_last_of('/');
        // One folder level; a failure (for example because it exists) is
        // left to the write to report.
        if (slash != std::string::npos && slash > 0 && slash < 256) ::mkdir(file.substr(0, slash).c_str(), 0777);
    }
    return platform::writeFileAtomic(file, bytes.data(), bytes.size());
}
