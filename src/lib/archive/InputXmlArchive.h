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

#include "lib/archive/TextArchive.h"
#include "lib/xml/XmlDocument.h"

namespace sys {

class InputXmlArchive : public lib::InputArchive {
public:
    using lib::InputArchive::serialize;

    InputXmlArchive();
    ~InputXmlArchive() override = default;

    // Replaces the document with the parse of text (length bytes) and starts
    // reading at the document. False, with the message in *error when given,
    // when the text is malformed (the document is then empty).
    bool open(const char* text, size_t length, cString* error = nullptr);

    cXmlDocument& document() { return document_; }
    cXmlNode* current() const { return current_; }

    bool isBinary() const override { return false; }
    bool isFlat() const override { return false; }
    bool beginNode(const char* name, uint32_t typeId) override;
    // At the document itself: false, and nothing changes.
    bool endNode(const char* name, uint32_t typeId) override;

    bool serialize(lib::f64& value) override { return text_.serialize(value); }
    bool serialize(lib::f32& value) override { return text_.serialize(value); }
    bool serialize(lib::u64& value) override { return text_.serialize(value); }
    bool serialize(lib::i64& value) override { return text_.serialize(value); }
    bool serialize(lib::u32& value) override { return text_.serialize(value); }
    bool serialize(lib::i32& value) override { return text_.serialize(value); }
    bool serialize(lib::u16& value) override { return text_.serialize(value); }
    bool serialize(lib::i16& value) override { return text_.serialize(value); }
    // The 8-bit values are read as an int whose low byte is kept.
    bool serialize(lib::u8& value) override { return lib::readLowByte(text_, value); }
    bool serialize(lib::i8& value) override { return lib::readLowByte(text_, value); }
    bool serialize(bool& value) override { return text_.serialize(value); }
    bool readString(lib::Array<char>* out) override { return text_.readString(out); }

private:
    // Points the text archive at the node's value text from its start.
    void pointTextAt(cXmlNode* node);
    void clearDocument();

    cXmlDocument document_;
    cXmlNode* current_;
    cXmlNode* resume_ = nullptr;
    lib::InputTextArchive<const char*, 32> text_;
};

}  // namespace sys
