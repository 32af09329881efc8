// The text XML parser: statements, attributes, element content and the
// messages it throws.
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

#include "lib/xml/XmlDocument.h"
#include "system/mem/ResourceHeaps.h"

namespace {

constexpr char kEndOfFile[] = "Find EOF but not root node";
constexpr char kInvalidStatement[] = "Invalid Xml statement.";
constexpr char kCommentCloser[] = "Invalid Tag closer. (comment)";
constexpr char kTagCloser[] = "Invalid Tag closer.";
constexpr char kNoAttributeValue[] = "Find attribute name but not found attribute value.";
constexpr char kNoDoubleQuote[] = "Find attribute value not use double quotation.";
constexpr char kValueNotClosed[] = "Find attribute value not close.";
constexpr char kInvalidEndTag[] = "Invalid End Tag.";
constexpr char kEndTagMismatch[] = "Not match End Tag.";
constexpr char kValueTwice[] = "Node Value is doubleness.";
constexpr char kTooDeep[] = "Nesting too deep.";
constexpr char kOutOfMemory[] = "Out of memory.";

// Byte classes of the scans, one bit each.
enum : uint8_t {
    kWhite = 1,        // below 0x80 and isspace: tab, line feed, VT, FF, CR, space
    kNameStop = 2,     // ends a name: space = / ? ! > "
    kAttrStop = 4,     // ends an attribute name: space =
    kAttrBefore = 8,   // no attribute when one of these comes first: / ? ! > "
    kEndStop = 16,     // ends an end-tag name: space >
    kEndBefore = 32,   // an invalid end tag when one of these comes first: / ? ! "
};

constexpr std::array<uint8_t, 256> makeClasses()
{
    std::array<uint8_t, 256> t{};
    for (unsigned char c : {'\t', '\n', '\v', '\f', '\r', ' '}) t[c] |= kWhite;
    for (unsigned char c : {' ', '=', '/', '?', '!', '>', '"'}) t[c] |= kNameStop;
    for (unsigned char c : {' ', '='}) t[c] |= kAttrStop;
    for (unsigned char c : {'/', '?', '!', '>', '"'}) t[c] |= kAttrBefore;
    for (unsigned char c : {' ', '>'}) t[c] |= kEndStop;
    for (unsigned char c : {'/', '?', '!', '"'}) t[c] |= kEndBefore;
    return t;
}

constexpr std::array<uint8_t, 256> kClasses = makeClasses();

inline uint8_t classOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

// Attributes read but not yet in their node (raw storage: nothing is
// constructed or cleared before it is used).
class AttributeBatch {
public:
    static constexpr size_t kSize = 8;
    AttributeBatch() = default;
    AttributeBatch(const AttributeBatch&) = delete;
    AttributeBatch& operator=(const AttributeBatch&) = delete;
    ~AttributeBatch()
    {
        for (size_t i = 0; i < constructed_; ++i) at(i).~cXmlAttribute();
    }
    // A fresh record after the complete ones.
    cXmlAttribute& next(Hw::cHeap* heap)
    {
        if (constructed_ == count) new (storage_[constructed_++]) cXmlAttribute(heap);
        return at(count);
    }
    cXmlAttribute& at(size_t i) { return *std::launder(reinterpret_cast<cXmlAttribute*>(storage_[i])); }

    size_t count = 0;  // complete records

private:
    alignas(cXmlAttribute) unsigned char storage_[kSize][sizeof(cXmlAttribute)];
    size_t constructed_ = 0;
};

}  // namespace

void cXmlParser::fail(const char* message) { throw cString(message, &g_GlobalHeap); }

void cXmlParser::store(bool stored)
{
    if (!stored) fail(kOutOfMemory);
}

void cXmlParser::skipWhiteSpace()
{
    const char* e = end();
    while (cursor_ < e && (classOf(*cursor_) & kWhite)) ++cursor_;
}

const char* cXmlParser::findBefore(uint8_t stop, uint8_t before) const
{
    for (const char* p = cursor_; p < end(); ++p) {
        const uint8_t c = classOf(*p);
        if (c & stop) return p;
        if (c & before) return nullptr;
    }
    return nullptr;
}

const char* cXmlParser::findByte(char c) const
{
    return static_cast<const char*>(std::memchr(cursor_, c, size_t(end() - cursor_)));
}

cXmlNode* cXmlParser::appendStatementNode(cXmlNode& parent)
{
    // What appending a copy of makeXmlElement("") gives, built in place.
    cXmlNode* node = new (parent.heap_) cXmlNode(parent.heap_);
    if (node == nullptr) fail(kOutOfMemory);
    node->kind_ = cXmlNode::kElement;
    parent.linkAfter(parent.lastChild_, node);
    return node;
}

void cXmlParser::parseDocument(cXmlDocument& document)
{
    skipWhiteSpace();
    while (!atEnd()) {
        parseStatement(*appendStatementNode(document), 1);
        skipWhiteSpace();
    }
}

void cXmlParser::parseStatement(cXmlNode& node, int depth)
{
    if (depth > kMaxXmlNesting) fail(kTooDeep);
    skipWhiteSpace();
    if (atEnd() || peek() == 0) fail(kEndOfFile);
    if (peek() != '<') fail(kInvalidStatement);

    if (peek(1) == '!' && peek(2) == '-' && peek(3) == '-') {
        node.kind_ = cXmlNode::kComment;
        cursor_ += 4;
        const char* close = nullptr;
        for (const char* p = cursor_; end() - p >= 3; ++p) {
            if (p[0] == '-' && p[1] == '-' && p[2] == '>') {
                close = p;
                break;
            }
        }
        if (close == nullptr) fail(kCommentCloser);
        store(node.name_.assign(cursor_, close));
        cursor_ = close + 3;
        return;
    }
    if (peek(1) == '!') {
        node.kind_ = cXmlNode::kDeclaration;
        cursor_ += 2;
    } else if (peek(1) == '?') {
        node.kind_ = cXmlNode::kProcessing;
        cursor_ += 2;
    } else {
        node.kind_ = cXmlNode::kElement;
        cursor_ += 1;
    }

    // Name.
    skipWhiteSpace();
    const char* nameEnd = cursor_;
    while (nameEnd < end() && !(classOf(*nameEnd) & kNameStop)) ++nameEnd;
    if (nameEnd >= end()) fail(kTagCloser);
    store(node.name_.assign(cursor_, nameEnd));
    cursor_ = nameEnd;

    // Attributes: read into a batch and moved into the node's array together
    // (one exactly sized growth per batch rather than one per attribute).
    for (bool more = true; more;) {
        AttributeBatch batch;
        while (batch.count < AttributeBatch::kSize) {
            if (!readAttribute(batch.next(node.heap_))) {
                more = false;
                break;
            }
            ++batch.count;
        }
        if (batch.count == 0) break;
        store(node.attributes_.insertConstructed(node.attributes_.size(), batch.count, [&](cXmlAttribute* to) {
            for (size_t i = 0; i < batch.count; ++i) new (to + i) cXmlAttribute(std::move(batch.at(i)));
        }));
    }

    // Tag closer.
    skipWhiteSpace();
    bool content = false;
    switch (peek()) {
    case '/':
        if (node.kind_ != cXmlNode::kElement || peek(1) != '>') fail(kTagCloser);
        cursor_ += 2;
        break;
    case '>':
        if (node.kind_ == cXmlNode::kElement) content = true;
        else if (node.kind_ != cXmlNode::kDeclaration) fail(kTagCloser);
        cursor_ += 1;
        break;
    case '?':
        if (node.kind_ != cXmlNode::kProcessing || peek(1) != '>') fail(kTagCloser);
        cursor_ += 2;
        break;
    default:
        fail(kTagCloser);
    }
    if (content) parseContent(node, depth);
}

bool cXmlNode::parseAttribute(cXmlParser& parser) { return parser.parseAttribute(*this); }

bool cXmlParser::parseAttribute(cXmlNode& node)
{
    // The record is complete before it joins the node.
    cXmlAttribute attribute(node.heap_);
    if (!readAttribute(attribute)) return false;
    store(node.attributes_.pushBackMoved(std::move(attribute)));
    return true;
}

bool cXmlParser::readAttribute(cXmlAttribute& attribute)
{
    skipWhiteSpace();
    const char* nameEnd = findBefore(kAttrStop, kAttrBefore);
    if (nameEnd == nullptr) return false;
    store(attribute.name().assign(cursor_, nameEnd));
    cursor_ = nameEnd;
    skipWhiteSpace();
    if (peek() != '=') fail(kNoAttributeValue);
    ++cursor_;
    skipWhiteSpace();
    if (peek() != '"') fail(kNoDoubleQuote);
    ++cursor_;
    const char* close = findByte('"');
    if (close == nullptr) fail(kValueNotClosed);
    store(attribute.value().assign(cursor_, close));
    cursor_ = close + 1;
    return true;
}

void cXmlParser::parseContent(cXmlNode& node, int depth)
{
    while (!parseEndTag(node)) {
        if (!parseText(node)) parseStatement(*appendStatementNode(node), depth + 1);
    }
}

bool cXmlParser::parseEndTag(cXmlNode& node)
{
    skipWhiteSpace();
    if (peek() != '<' || peek(1) != '/') return false;
    cursor_ += 2;
    const char* nameEnd = findBefore(kEndStop, kEndBefore);
    if (nameEnd == nullptr) fail(kInvalidEndTag);
    // The element's name must begin with the end tag's name.
    const size_t n = size_t(nameEnd - cursor_);
    if (node.name_.length() < n || (n && std::memcmp(node.name_.data(), cursor_, n) != 0)) fail(kEndTagMismatch);
    cursor_ = nameEnd;
    const char* close = findByte('>');
    if (close == nullptr) fail(kInvalidEndTag);
    cursor_ = close + 1;
    return true;
}

bool cXmlParser::parseText(cXmlNode& node)
{
    skipWhiteSpace();
    if (peek() == '<') return false;
    const char* textEnd = findByte('<');
    if (textEnd == nullptr) fail(kInvalidEndTag);
    if (!node.value_.empty()) fail(kValueTwice);
    store(node.value_.assign(cursor_, textEnd));
    cursor_ = textEnd;
    return true;
}

bool cXmlDocument::parse(const char* text, size_t length)
{
    if (text == nullptr) length = 0;
    cXmlParser parser(text, length, stringHeap_);
    parser.parseDocument(*this);
    return true;
}
