#pragma once
// Reads a structure member by member from a ".bxm" binary XML image.
//
// open() makes element 0 the current element; beginNode(name) enters the
// first child of the current element with that exact name, searching from
// just behind the element read last among its siblings (so members must
// appear in the order the serialization function visits them, and a run of
// equally named siblings is read one after another); endNode() returns to the
// parent. The values of scalars, strings and small vectors are the
// space-separated tokens of the current element's text, read with an
// embedded text archive.
#include <cstdint>

#include "lib/archive/ObjIdNames.h"
#include "lib/archive/TextValueArchive.h"
#include "lib/xml/XmlBinary.h"
#include "system/container/Allocators.h"
#include "system/container/Array.h"

namespace sys {

class InputBxmArchive : public lib::TextValueInputArchive {
public:
    InputBxmArchive() = default;
    ~InputBxmArchive() override;

    // Attaches the image of `size` bytes (checked whole before use), empties
    // the node stack and makes element 0 current. False for a null image or
    // one the reader refuses.
    bool open(const void* image, uint32_t size);

    bool isFlat() const override { return false; }
    bool beginNode(const char* name, uint32_t typeId) override;
    bool endNode(const char* name, uint32_t typeId) override;

    // The element entered last (-1 when none) and how deep the stack is.
    int32_t currentElement() const { return depth_ ? stack_[depth_ - 1] : -1; }
    uint32_t depth() const { return depth_; }
    const cXmlBinary& reader() const { return reader_; }

private:
    // Points the text archive at the element's whole value text (empty for
    // -1); the text lies in the image, which outlives the archive's use.
    void pointTextAt(int32_t element);
    bool push(int32_t element);

    cXmlBinary reader_;
    lib::DynamicArray<int32_t, sys::GlobalAllocator> stack_;
    uint32_t depth_ = 0;  // the stack's live entries (the array only grows)
    int32_t resume_ = -1;
};

// An object id, for every archive kind: a binary archive holds the id as an
// unsigned 32-bit value; text-like archives hold its name ("eObjInvalid"
// when the id has none), and a text that names no object reads as -1.
bool serializeObjId(lib::Archive& archive, eObjId& id);

}  // namespace sys
