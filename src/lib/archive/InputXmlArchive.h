#pragma once
// Reads a structure member by member from a text XML document.
//
// The archive owns its document (on "GLOBAL"), empty when it is built; fill
// it with open() or through document(). beginNode(name) enters the first
// child of the current node with exactly that name, searching from just
// behind the member found last (also after a member was not found), so
// members must appear in the order the serialization function visits them;
// endNode() returns to the parent and rereads the parent's value text from
// its start. Values are the space-separated tokens of the current node's
// value text, read with an embedded text archive.
#include <cstddef>
#include <cstdint>

#include "lib/archive/TextValueArchive.h"
#include "lib/xml/XmlDocument.h"

namespace sys {

class InputXmlArchive : public lib::TextValueInputArchive {
public:
    InputXmlArchive();
    ~InputXmlArchive() override = default;

    // Replaces the document with the parse of text (length bytes) and starts
    // reading at the document. False, with the message in *error when given,
    // when the text is malformed (the document is then empty).
    bool open(const char* text, size_t length, cString* error = nullptr);

    cXmlDocument& document() { return document_; }
    cXmlNode* current() const { return current_; }

    bool isFlat() const override { return false; }
    bool beginNode(const char* name, uint32_t typeId) override;
    // At the document itself: false, and nothing changes.
    bool endNode(const char* name, uint32_t typeId) override;

private:
    // Points the text archive at the node's value text from its start.
    void pointTextAt(cXmlNode* node);
    void clearDocument();

    cXmlDocument document_;
    cXmlNode* current_;
    cXmlNode* resume_ = nullptr;
};

}  // namespace sys
