#include "lib/archive/InputXmlArchive.h"

#include <cstring>

#include "system/mem/ResourceHeaps.h"

namespace sys {

InputXmlArchive::InputXmlArchive() : document_(&g_GlobalHeap), current_(&document_) {}

void InputXmlArchive::clearDocument()
{
    for (cXmlNode* c = document_.getFirstChild(); c != nullptr;) c = document_.removeChild(c);
    current_ = &document_;
    resume_ = nullptr;
    pointTextAt(current_);
}

bool InputXmlArchive::open(const char* text, size_t length, cString* error)
{
    clearDocument();
    try {
        document_.parse(text, length);
    } catch (const cString& message) {
        if (error) error->assign(message);
        clearDocument();
        return false;
    }
    return true;
}

void InputXmlArchive::pointTextAt(cXmlNode* node)
{
    // The terminated copy ("" when the heap cannot hold it).
    const char* text = node->value().cStr();
    text_.reset(text, text + std::strlen(text));
}

bool InputXmlArchive::beginNode(const char* name, uint32_t typeId)
{
    (void)typeId;
    if (name == nullptr) return false;
    cXmlNode* c = resume_ ? resume_->getNextSibling() : current_->getFirstChild();
    while (c != nullptr && !c->name().equals(name)) c = c->getNextSibling();
    if (c == nullptr) return false;
    current_ = c;
    resume_ = nullptr;
    pointTextAt(current_);
    return true;
}

bool InputXmlArchive::endNode(const char* name, uint32_t typeId)
{
    (void)name;
    (void)typeId;
    if (current_->getParent() == nullptr) return false;
    resume_ = current_;
    current_ = current_->getParent();
    pointTextAt(current_);
    return true;
}

}  // namespace sys
