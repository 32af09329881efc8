// The text XML parser: statements, attributes, element content and the
// messages it throws.
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether the n bytes at a and b are equal; short names without a call.
inline bool sameBytes(const char* a, const char* b, size_t n)
{
    if (n >= 4 && n <= 8) {
        uint32_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 4);
        std::memcpy(&b0, b, 4);
        std::memcpy(&a1, a + n - 4, 4);
        std::memcpy(&b1, b + n - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n < 4) {
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    return std::memcmp(a, b, n) == 0;
}

#if defined(__SSE2__)
// Sixteen bytes of the text, tested against the classes all at once.
class Group {
public:
    explicit Group(const char* p) : v_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) {}
    // Bit i set where byte i is of a class in `classes` (a constant, so the
    // tests fold to the compares of those classes).
    __attribute__((always_inline)) unsigned in(uint8_t classes) const
    {
        __m128i m = _mm_setzero_si128();
        if (classes & kWhite) m = any<'\t', '\n', '\v', '\f', '\r', ' '>(m);
        if (classes & kNameStop) m = any<' ', '=', '/', '?', '!', '>', '"'>(m);
        if (classes & kAttrStop) m = any<' ', '='>(m);
        if (classes & kAttrBefore) m = any<'/', '?', '!', '>', '"'>(m);
        if (classes & kEndStop) m = any<' ', '>'>(m);
        if (classes & kEndBefore) m = any<'/', '?', '!', '"'>(m);
        return unsigned(_mm_movemask_epi8(m));
    }

private:
    template <char... Cs>
    __m128i any(__m128i m) const
    {
        ((m = _mm_or_si128(m, _mm_cmpeq_epi8(v_, _mm_set1_epi8(Cs)))), ...);
        return m;
    }
    __m128i v_;
};
#endif

// The first position in [p, e) whose byte is (or, with `in` false, is not)
// of a class in `classes`; e when there is none. Runs are mostly short: the
// first bytes one by one, then sixteen at a time while that many remain.
template <bool kIn>
__attribute__((always_inline)) inline const char* findClass(const char* p, const char* e, uint8_t classes)
{
    constexpr int kNear = 8;
    for (int i = 0; i < kNear; ++i, ++p)
        if (p >= e || ((classOf(*p) & classes) != 0) == kIn) return p;
#if defined(__SSE2__)
    for (; e - p >= 16; p += 16) {
        unsigned hits = Group(p).in(classes);
        if constexpr (!kIn) hits = ~hits & 0xFFFFu;
        if (hits != 0) return p + __builtin_ctz(hits);
    }
#endif
    while (p < e && ((classOf(*p) & classes) != 0) != kIn) ++p;
    return p;
}

// Copies n bytes; short texts (names and values mostly are) without a call.
// No byte outside either range is touched.
inline void copyBytes(char* to, const char* from, size_t n)
{
    if (n >= 8 && n <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n < 4) {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
}

// Attribute records made with strings of their own, not yet in their node
// (raw storage: nothing is constructed before it is used).
class AttributeBatch {
public:
    static constexpr size_t kSize = 16;
    AttributeBatch() = default;
    AttributeBatch(const AttributeBatch&) = delete;
    AttributeBatch& operator=(const AttributeBatch&) = delete;
    ~AttributeBatch()
    {
        for (size_t i = 0; i < count_; ++i) at(i).~cXmlAttribute();
    }
    cXmlAttribute& add(Hw::cHeap* heap) { return *new (storage_[count_++]) cXmlAttribute(heap); }
    cXmlAttribute& at(size_t i) { return *std::launder(reinterpret_cast<cXmlAttribute*>(storage_[i])); }
    size_t count() const { return count_; }

private:
    alignas(cXmlAttribute) unsigned char storage_[kSize][sizeof(cXmlAttribute)];
    size_t count_ = 0;
};

}  // namespace

void cXmlParser::fail(const char* message) { throw cString(message, &g_GlobalHeap); }

void cXmlParser::store(bool stored)
{
    if (!stored) fail(kOutOfMemory);
}

void cXmlParser::skipWhiteSpace()
{
    // Most calls find no white space, or one byte of it.
    if (cursor_ >= end() || !(classOf(*cursor_) & kWhite)) return;
    if (++cursor_ >= end() || !(classOf(*cursor_) & kWhite)) return;
    skipWhiteSpaceRun();
}

void cXmlParser::skipWhiteSpaceRun() { cursor_ = findClass<false>(cursor_, end(), kWhite); }

inline const char* cXmlParser::findBefore(uint8_t stop, uint8_t before) const
{
    const char* p = findClass<true>(cursor_, end(), stop | before);
    return p < end() && (classOf(*p) & stop) ? p : nullptr;
}

const char* cXmlParser::findByte(char c) const
{
    // Values and texts are mostly short: their first 64 bytes are looked at
    // sixteen at a time here, a longer rest by memchr.
    const char* p = cursor_;
    const char* e = end();
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi8(c);
    for (int group = 0; group < 4 && e - p >= 16; ++group, p += 16) {
        const unsigned hits =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), want)));
        if (hits != 0) return p + __builtin_ctz(hits);
    }
#endif
    return p < e ? static_cast<const char*>(std::memchr(p, c, size_t(e - p))) : nullptr;
}

cXmlNode* cXmlParser::appendStatementNode(cXmlNode& parent)
{
    // What appending a copy of makeXmlElement("") gives, built in place.
    cXmlNode* node;
    if (void* memory = pool_ ? pool_->take(sizeof(cXmlNode)) : nullptr) {
        node = new (memory) cXmlNode(parent.heap_);
        node->pooled_ = true;
    } else {
        node = new (parent.heap_) cXmlNode(parent.heap_);
        if (node == nullptr) fail(kOutOfMemory);
    }
    node->kind_ = cXmlNode::kElement;
    parent.linkAfter(parent.lastChild_, node);
    return node;
}

void cXmlParser::storeText(cString& s, const char* begin, const char* end)
{
    const size_t n = size_t(end - begin);
    if (n != 0 && n <= cString::kMaxCount && pool_ != nullptr) {
        if (char* text = static_cast<char*>(pool_->take(n))) {
            copyBytes(text, begin, n);
            s.borrow(text, n);
            return;
        }
    }
    store(s.assign(begin, end));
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
            p = static_cast<const char*>(std::memchr(p, '-', size_t(end() - p) - 2));
            if (p == nullptr) break;
            if (p[1] == '-' && p[2] == '>') {
                close = p;
                break;
            }
        }
        if (close == nullptr) fail(kCommentCloser);
        storeText(node.name_, cursor_, close);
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
    const char* nameEnd = findClass<true>(cursor_, end(), kNameStop);
    if (nameEnd >= end()) fail(kTagCloser);
    storeText(node.name_, cursor_, nameEnd);
    cursor_ = nameEnd;

    parseAttributes(node);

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

// Kept out of parseStatement so that its batch does not sit in every frame
// of the recursion.
__attribute__((noinline)) void cXmlParser::parseAttributes(cXmlNode& node)
{
    AttributeText batch[AttributeBatch::kSize];
    size_t count = 0;
    while (scanAttribute(batch[count])) {
        if (++count == AttributeBatch::kSize) {
            appendAttributes(node, batch, count);
            count = 0;
        }
    }
    if (count != 0) appendAttributes(node, batch, count);
}

void cXmlParser::appendAttributes(cXmlNode& node, const AttributeText* attributes, size_t count)
{
    cContainerVector<cXmlAttribute>& array = node.attributes_;
    const size_t have = array.size();
    const size_t total = have + count;
    size_t textBytes = 0;
    bool fits = pool_ != nullptr && total <= cContainerVector<cXmlAttribute>::kMaxCount;
    for (size_t i = 0; fits && i < count; ++i) {
        const size_t n = size_t(attributes[i].nameEnd - attributes[i].name);
        const size_t v = size_t(attributes[i].valueEnd - attributes[i].value);
        fits = n <= cString::kMaxCount && v <= cString::kMaxCount;
        textBytes += n + v;
    }
    if (void* memory = fits ? pool_->take(total * sizeof(cXmlAttribute) + textBytes) : nullptr) {
        // One region: the records, then their names and values.
        cXmlAttribute* records = static_cast<cXmlAttribute*>(memory);
        char* text = reinterpret_cast<char*>(records + total);
        for (size_t i = 0; i < have; ++i) new (records + i) cXmlAttribute(std::move(array[i]));
        Hw::cHeap* heap = node.heap_;
        for (size_t i = 0; i < count; ++i) {
            const AttributeText& a = attributes[i];
            const size_t n = size_t(a.nameEnd - a.name);
            const size_t v = size_t(a.valueEnd - a.value);
            char* name = text;
            copyBytes(name, a.name, n);
            char* value = name + n;
            copyBytes(value, a.value, v);
            text = value + v;
            // Empty strings hold no storage.
            new (records + have + i) cXmlAttribute(heap, n ? name : nullptr, n, v ? value : nullptr, v);
        }
        array.borrow(records, total);
        return;
    }
    // Records with strings of their own, moved into the array together (one
    // exactly sized growth per batch).
    AttributeBatch batch;
    for (size_t i = 0; i < count; ++i) {
        cXmlAttribute& record = batch.add(node.heap_);
        store(record.name().assign(attributes[i].name, attributes[i].nameEnd));
        store(record.value().assign(attributes[i].value, attributes[i].valueEnd));
    }
    store(array.insertConstructed(have, count, [&](cXmlAttribute* to) {
        for (size_t i = 0; i < count; ++i) new (to + i) cXmlAttribute(std::move(batch.at(i)));
    }));
}

bool cXmlNode::parseAttribute(cXmlParser& parser) { return parser.parseAttribute(*this); }

bool cXmlParser::parseAttribute(cXmlNode& node)
{
    AttributeText text;
    if (!scanAttribute(text)) return false;
    // The record is complete before it joins the node.
    cXmlAttribute attribute(node.heap_);
    store(attribute.name().assign(text.name, text.nameEnd));
    store(attribute.value().assign(text.value, text.valueEnd));
    store(node.attributes_.pushBackMoved(std::move(attribute)));
    return true;
}

bool cXmlParser::scanAttribute(AttributeText& attribute)
{
    skipWhiteSpace();
    const char* nameEnd = findBefore(kAttrStop, kAttrBefore);
    if (nameEnd == nullptr) return false;
    attribute.name = cursor_;
    attribute.nameEnd = nameEnd;
    cursor_ = nameEnd;
    skipWhiteSpace();
    if (peek() != '=') fail(kNoAttributeValue);
    ++cursor_;
    skipWhiteSpace();
    if (peek() != '"') fail(kNoDoubleQuote);
    ++cursor_;
    const char* close = findByte('"');
    if (close == nullptr) fail(kValueNotClosed);
    attribute.value = cursor_;
    attribute.valueEnd = close;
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
    // Mostly the end tag repeats the name and closes at once. A parsed name
    // holds no byte that ends or breaks an end-tag name, so the scan below
    // would stop at that ">" too.
    const size_t length = node.name_.length();
    if (size_t(end() - cursor_) > length && cursor_[length] == '>' &&
        sameBytes(node.name_.data(), cursor_, length)) {
        cursor_ += length + 1;
        return true;
    }
    const char* nameEnd = findBefore(kEndStop, kEndBefore);
    if (nameEnd == nullptr) fail(kInvalidEndTag);
    // The element's name must begin with the end tag's name.
    const size_t n = size_t(nameEnd - cursor_);
    if (node.name_.length() < n || !sameBytes(node.name_.data(), cursor_, n)) fail(kEndTagMismatch);
    cursor_ = nameEnd;
    const char* close = *nameEnd == '>' ? nameEnd : findByte('>');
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
    storeText(node.value_, cursor_, textEnd);
    cursor_ = textEnd;
    return true;
}

bool cXmlDocument::parse(const char* text, size_t length)
{
    if (text == nullptr) length = 0;
    pool_.prepare(length);
    cXmlParser parser(text, length, stringHeap_, &pool_);
    parser.parseDocument(*this);
    return true;
}
