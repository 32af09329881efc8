#pragma once
// cXmlTree: an editable XML tree that answers the cXml reader interface and
// writes itself out as a ".bxm" image that cXmlBinary reads. Its node and
// data-entry handles index its own node and attribute records; node 0 is the
// root and always exists.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/xml/Xml.h"

namespace Hw {
class cHeap;
}
class cObject;

// The typed value forms of the setters, the counterparts of the getters.
enum class XmlValueForm {
    U8, U16, I16, I8, I32, U32, U32b, U64,
    F32, F32b, F64,
    Vec2, Vec2b, Vec3, Vec4b, Vec4c, Vec4d, Matrix44,
    Packed,
    HexU8, HexU16, HexU32, HexU64, HexI8, HexI16, HexI32,
};

// The array forms (attributes only): a pointer and an element count.
enum class XmlArrayForm { U8, I8, U16, I16, U32, I32, F32, Vec3 };

class cXmlTree : public cXml {
public:
    struct Node {
        int32_t parent = -1;
        std::string name;
        std::string value;
        std::vector<int32_t> attributes;  // attribute record indices, in insertion order
        std::vector<int32_t> children;    // node indices, in order
    };
    struct Attribute {
        std::string name;
        std::string value;
        bool live = false;
    };

    cXmlTree();

    // ---- cXml ----
    int32_t getRoot() const override { return 0; }
    bool isLoaded() const override { return true; }
    int32_t getParent(int32_t node) const override;
    int32_t getChildCount(int32_t node) const override;
    int32_t getChild(int32_t node, int32_t i) const override;
    int32_t findChild(int32_t node, const char* name) const override;
    int32_t findChildren(int32_t node, const char* name, int32_t* out, uint32_t capacity) const override;
    int32_t getAttributeCount(int32_t node) const override;
    int32_t findAttribute(int32_t node, const char* name) const override;
    int32_t getAttribute(int32_t node, int32_t i) const override;
    const char* getNodeValueText(int32_t node) const override;
    const char* getValueText(int32_t data) const override;
    const char* getNodeNameText(int32_t node) const override;
    const char* getNameText(int32_t data) const override;

    // ---- building ----
    // The root loses its attributes and children and its name and value
    // become empty; every other record is released.
    void clear();
    // A new last child of `parent` named `name` ("_" for null); -1 when
    // `parent` names no node.
    int32_t addChild(int32_t parent, const char* name);
    int32_t addChildF(int32_t parent, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Finds the attribute ignoring letter case, else appends one named
    // `name`; then assigns the value (null: empty). -1 for a null name or a
    // node that does not exist.
    int32_t setAttribute(int32_t node, const char* name, const char* value);
    int32_t setAttribute(int32_t node, const char* name, const std::string& value);
    // Removes the attribute found ignoring letter case, keeping the order of
    // the others; nothing when there is none.
    void removeAttribute(int32_t node, const char* name);
    void setNodeName(int32_t node, const char* text);
    void setNodeNameF(int32_t node, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void setNodeValue(int32_t node, const char* text);
    void setNodeValue(int32_t node, const std::string& text);
    void getNodeValue(int32_t node, std::string& out) const;

    // The value's text as the node's value, or as an attribute's value.
    void setNodeValueTyped(int32_t node, XmlValueForm form, const void* value);
    int32_t setAttributeTyped(int32_t node, const char* name, XmlValueForm form, const void* value);
    int32_t setAttributeArray(int32_t node, const char* name, XmlArrayForm form, const void* values,
                              uint32_t count);
    // The text a typed setter stores.
    static std::string formatValue(XmlValueForm form, const void* value);
    static std::string formatArray(XmlArrayForm form, const void* values, uint32_t count);

    // Copies `source`'s node (name, value, attributes, children) into `dest`.
    void importNode(int32_t dest, const cXml& source, int32_t sourceNode);
    // clear, then import the source's root into the root.
    void loadFrom(const cXml& source);
    // loadFrom a ".bxm" image; false (and an empty tree) when the image is
    // refused.
    bool loadFromImage(const void* image, uint32_t size);
    // loadFromImage of the whole file; false when it cannot be read.
    bool loadFromFile(const char* path);

    // ---- writing ----
    // The ".bxm" image of the tree into `out`. False, with `out` untouched,
    // when there are more than 65535 nodes or data entries.
    bool writeBinary(std::vector<uint8_t>& out) const;
    // The same into a new 32-byte aligned block of `heap` (freed with
    // Hw::deallocate); false with the outputs untouched when the tree is too
    // large, false with the image set to null when the heap has no room.
    bool writeBinary(void** outImage, uint32_t* outSize, Hw::cHeap* heap) const;
    // Writes the image to `path` ("\" or "/" separators), replacing the file
    // as a whole; with `createDirectory`, the folder part of the path is
    // made first (one level). True when every byte was written.
    bool writeBinaryFile(const char* path, bool createDirectory) const;

    // ---- reflective objects ----
    // Below `node`, one "prop" child (attribute "name") per saved property of
    // the object's own class: a single element is the prop's value, n > 1
    // elements are n "value" children; embedded objects nest.
    void writeProperties(int32_t node, const cObject* object);

    static constexpr uint32_t kMaxNodes = 65535;
    static constexpr uint32_t kMaxDataEntries = 65535;

private:
    bool validNode(int32_t node) const { return node >= 0 && size_t(node) < nodes_.size(); }
    bool validAttribute(int32_t data) const
    {
        return data >= 0 && size_t(data) < attributes_.size() && attributes_[size_t(data)].live;
    }
    int32_t newAttribute();

    std::vector<Node> nodes_;
    std::vector<Attribute> attributes_;
    std::vector<int32_t> freeAttributes_;
};
