#pragma once
// The XML reader interface: nodes and data entries (a node's own name and
// value, and its attributes) addressed by 32-bit indices, -1 meaning none.
// cXmlBinary reads a ".bxm" image in place; cXmlTree is an editable tree.
//
// Every operation answers its empty value for an index that names nothing
// (-1 or out of range): lookups -1, counts 0, text pointers null, and typed
// getters leave their output as it was. A value that is missing reads as the
// empty text, so its numbers are 0.
#include <cstdarg>
#include <cstdint>

class cXml {
public:
    virtual ~cXml() = default;

    // Structure.
    virtual int32_t getRoot() const = 0;
    virtual bool isLoaded() const = 0;
    virtual int32_t getParent(int32_t node) const = 0;
    virtual int32_t getChildCount(int32_t node) const = 0;
    virtual int32_t getChild(int32_t node, int32_t i) const = 0;
    // First child whose name equals `name` (case-sensitive).
    virtual int32_t findChild(int32_t node, const char* name) const = 0;
    // Every child named `name`, in order: the first `capacity` indices go to
    // `out` (when given); returns how many children matched.
    virtual int32_t findChildren(int32_t node, const char* name, int32_t* out, uint32_t capacity) const = 0;

    // Names. Text copies: with a buffer, at most size - 1 bytes and a
    // terminator, returning 0; with a null buffer, the text's length.
    virtual uint32_t getName(int32_t data, char* buffer, uint32_t size) const;
    virtual uint32_t getNodeName(int32_t node, char* buffer, uint32_t size) const;
    virtual bool isName(int32_t data, const char* text) const;
    virtual bool isNodeName(int32_t node, const char* text) const;

    // The value of a node's own data entry.
    virtual void getNodeValueF32b(int32_t node, float* out) const;
    virtual void getNodeValueMatrix44(int32_t node, float* out16) const;
    // The decimal number goes into the first byte of the four; the other
    // three keep their values.
    virtual void getNodeValuePacked(int32_t node, uint32_t* out) const;
    virtual void getNodeValueVec4d(int32_t node, float* out4) const;
    virtual void getNodeValueVec4c(int32_t node, float* out4) const;
    virtual void getNodeValueVec4b(int32_t node, float* out4) const;
    virtual void getNodeValueVec3(int32_t node, float* out3) const;
    virtual void getNodeValueVec2(int32_t node, float* out2) const;
    virtual void getNodeValueF64(int32_t node, double* out) const;
    virtual void getNodeValueF32(int32_t node, float* out) const;
    virtual void getNodeValueI32(int32_t node, int32_t* out) const;
    virtual void getNodeValueI16(int32_t node, int16_t* out) const;
    virtual void getNodeValueI8(int32_t node, int8_t* out) const;
    virtual void getNodeValueU64(int32_t node, uint64_t* out) const;
    virtual void getNodeValueU32(int32_t node, uint32_t* out) const;
    virtual void getNodeValueU16(int32_t node, uint16_t* out) const;
    virtual void getNodeValueU8(int32_t node, uint8_t* out) const;
    virtual uint32_t getNodeValueString(int32_t node, char* buffer, uint32_t size) const;
    virtual uint32_t getNodeValueString2(int32_t node, char* buffer, uint32_t size) const;
    virtual void getNodeValueHexI32(int32_t node, int32_t* out) const;
    virtual void getNodeValueHexI16(int32_t node, int16_t* out) const;
    virtual void getNodeValueHexI8(int32_t node, int8_t* out) const;
    virtual void getNodeValueHexU64(int32_t node, uint64_t* out) const;
    virtual void getNodeValueHexU32(int32_t node, uint32_t* out) const;
    virtual void getNodeValueHexU16(int32_t node, uint16_t* out) const;
    virtual void getNodeValueHexU8(int32_t node, uint8_t* out) const;

    // Attributes.
    virtual int32_t getAttributeCount(int32_t node) const = 0;
    // First attribute whose name equals `name` ignoring ASCII letter case.
    virtual int32_t findAttribute(int32_t node, const char* name) const = 0;
    // Attribute i, or -1 when i is not below the attribute count.
    virtual int32_t getAttribute(int32_t node, int32_t i) const = 0;

    // The value of a data entry.
    virtual uint32_t getValueString(int32_t data, char* buffer, uint32_t size) const;
    virtual void getValueF32b(int32_t data, float* out) const;
    virtual void getValueVec2b(int32_t data, float* out2) const;
    virtual void getValueMatrix44(int32_t data, float* out16) const;
    virtual void getValuePacked(int32_t data, uint32_t* out) const;
    virtual void getValueVec4d(int32_t data, float* out4) const;
    virtual void getValueVec4c(int32_t data, float* out4) const;
    virtual void getValueVec4b(int32_t data, float* out4) const;
    virtual void getValueVec3(int32_t data, float* out3) const;
    virtual void getValueVec2(int32_t data, float* out2) const;
    virtual void getValueU32b(int32_t data, uint32_t* out) const;
    virtual void getValueF64(int32_t data, double* out) const;
    virtual void getValueF32(int32_t data, float* out) const;
    virtual void getValueI32(int32_t data, int32_t* out) const;
    virtual void getValueI16(int32_t data, int16_t* out) const;
    virtual void getValueI8(int32_t data, int8_t* out) const;
    virtual void getValueU64(int32_t data, uint64_t* out) const;
    virtual void getValueU32(int32_t data, uint32_t* out) const;
    virtual void getValueU16(int32_t data, uint16_t* out) const;
    virtual void getValueU8(int32_t data, uint8_t* out) const;
    virtual uint32_t getValueString2(int32_t data, char* buffer, uint32_t size) const;
    // Arrays: up to `count` elements (count x 3 floats for the Vec3 form); a
    // missing element ends the reading and leaves the rest unchanged.
    virtual void getValueVec3Array(int32_t data, float* out, uint32_t count) const;
    virtual void getValueF32Array(int32_t data, float* out, uint32_t count) const;
    virtual void getValueI32Array(int32_t data, int32_t* out, uint32_t count) const;
    virtual void getValueU32Array(int32_t data, uint32_t* out, uint32_t count) const;
    virtual void getValueI16Array(int32_t data, int16_t* out, uint32_t count) const;
    virtual void getValueU16Array(int32_t data, uint16_t* out, uint32_t count) const;
    virtual void getValueI8Array(int32_t data, int8_t* out, uint32_t count) const;
    virtual void getValueU8Array(int32_t data, uint8_t* out, uint32_t count) const;
    virtual void getValueHexI32(int32_t data, int32_t* out) const;
    virtual void getValueHexI16(int32_t data, int16_t* out) const;
    virtual void getValueHexI8(int32_t data, int8_t* out) const;
    virtual void getValueHexU64(int32_t data, uint64_t* out) const;
    virtual void getValueHexU32(int32_t data, uint32_t* out) const;
    virtual void getValueHexU16(int32_t data, uint16_t* out) const;
    virtual void getValueHexU8(int32_t data, uint8_t* out) const;

    // The value texts themselves; null for an index that names nothing, the
    // empty text for a missing value.
    virtual const char* getNodeValueText(int32_t node) const = 0;
    virtual const char* getValueText(int32_t data) const = 0;

    // The name texts; null for an index that names nothing.
    virtual const char* getNodeNameText(int32_t node) const = 0;
    virtual const char* getNameText(int32_t data) const = 0;

    // Helpers over any reader. The F forms format the name (or path) into a
    // 256-byte buffer first; a longer result is cut.
    int32_t findChildF(int32_t node, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    bool isNodeNameF(int32_t node, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    bool isNameF(int32_t data, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    int32_t findAttributeF(int32_t node, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    // Walks "a/b/c" from `node` by findChild; -1 for a null path or as soon as
    // a step finds nothing. An empty path, or one ending in "/", answers the
    // node reached so far.
    int32_t findPath(int32_t node, const char* path) const;
    int32_t findPathF(int32_t node, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    // The same walk over a writable buffer whose "/" become zero bytes.
    int32_t resolvePath(int32_t node, char* path) const;

protected:
    static uint32_t copyText(const char* text, char* buffer, uint32_t size);
};
