#include "lib/archive/InputBxmArchive.h"

#include <cstring>

namespace sys {

InputBxmArchive::~InputBxmArchive() { reader_.detach(); }

bool InputBxmArchive::open(const void* image, uint32_t size)
{
    if (image == nullptr) return false;
    depth_ = 0;
    resume_ = -1;
    pointTextAt(-1);
    if (reader_.attach(image, size, nullptr) != 1) return false;
    if (!push(reader_.getRoot())) {
        reader_.detach();
        return false;
    }
    pointTextAt(reader_.getRoot());
    return true;
}

bool InputBxmArchive::push(int32_t element)
{
    if (depth_ < stack_.size()) {
        stack_[depth_++] = element;
        return true;
    }
    if (!stack_.pushBack(element)) return false;
    ++depth_;
    return true;
}

void InputBxmArchive::pointTextAt(int32_t element)
{
    const char* text = element >= 0 ? reader_.getNodeValueText(element) : nullptr;
    if (text == nullptr) text = "";
    text_.reset(text, text + std::strlen(text));
}

bool InputBxmArchive::beginNode(const char* name, uint32_t typeId)
{
    (void)typeId;
    if (depth_ == 0 || name == nullptr) return false;
    const int32_t parent = stack_[depth_ - 1];
    const int32_t n = reader_.getChildCount(parent);

    int32_t i = 0;
    if (resume_ != -1) {
        while (i < n && reader_.getChild(parent, i) != resume_) ++i;
        if (i < n) ++i;  // one behind the element read last
        resume_ = -1;
    }
    for (; i < n; ++i) {
        const int32_t child = reader_.getChild(parent, i);
        const char* childName = reader_.getNodeNameText(child);
        if (childName == nullptr || std::strcmp(childName, name) != 0) continue;
        if (!push(child)) return false;
        pointTextAt(child);
        return true;
    }
    return false;
}

bool InputBxmArchive::endNode(const char* name, uint32_t typeId)
{
    (void)name;
    (void)typeId;
    if (depth_ == 0) return false;
    resume_ = stack_[--depth_];
    pointTextAt(depth_ ? stack_[depth_ - 1] : -1);
    return true;
}

bool serializeObjId(lib::Archive& archive, eObjId& id)
{
    if (archive.isBinary()) return archive.serialize(id);
    if (archive.isInput()) {
        lib::StaticArray<char, 256> text;
        if (!archive.readString(&text)) return false;
        id = objIdFromName(text.data());
        return true;
    }
    char name[256];
    if (!objIdToName(name, sizeof name, id)) return archive.writeString(kObjIdInvalidText);
    return archive.writeString(name);
}

}  // namespace sys
