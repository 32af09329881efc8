#pragma once
// The text XML layer: a linked tree of nodes under a document node, a parser
// that builds the tree from XML text, a writer that turns it back into text,
// and path selection of nodes by name and attribute.
//
// Names, values and attributes are cStrings; every node and string lives on
// the heap its parent was given. A node owns its children, strings and
// attribute records; the editing operations insert deep copies, so nodes
// given to them stay with the caller. What a parse creates is carved from the
// document's node pool (blocks on the document's heap): destroying a parsed
// node frees whatever it acquired later, and its pool memory goes back to the
// heap with the document. Only kinds 1 and 2 take children and
// only kinds 2 and 6 are linked as children by the editing operations (so a
// deep copy leaves out comments, declarations and processing instructions
// below the copied node).
//
// The parser reports a malformed text by throwing a cString (on "GLOBAL")
// holding one of these messages:
//   "Find EOF but not root node"      a statement is expected but the text
//                                      has ended (a zero byte stands there)
//   "Invalid Xml statement."           a statement does not begin with "<"
//   "Invalid Tag closer. (comment)"    "<!--" without a later "-->"
//   "Invalid Tag closer."              a closer that does not fit the node's
//                                      kind, a missing ">", or a name that
//                                      runs to the end of the text
//   "Find attribute name but not found attribute value."
//   "Find attribute value not use double quotation."
//   "Find attribute value not close."
//   "Invalid End Tag."                 an end-tag name not ended by space or
//                                      ">" (or no ">" after it), or a text
//                                      run or element that reaches the end
//   "Not match End Tag."               the element's name does not begin
//                                      with the end-tag name
//   "Node Value is doubleness."        a second run of text in one element
//   "Nesting too deep."                more than kMaxXmlNesting open elements
//   "Out of memory."                   the heap could not hold a node, a
//                                      string or an attribute
// Nodes appended before the failure stay in the document.
#include <cstddef>
#include <cstdint>

#include "lib/string/CString.h"
#include "lib/xml/XmlNodePool.h"

class cXmlNode;

// Statements nested deeper than this are refused while parsing.
constexpr int kMaxXmlNesting = 256;

class cXmlAttribute {
public:
    explicit cXmlAttribute(Hw::cHeap* heap) : name_(heap), value_(heap) {}
    // A copy of the other record on heap.
    cXmlAttribute(const cXmlAttribute& other, Hw::cHeap* heap);
    // A name with an empty value.
    cXmlAttribute(const char* name, Hw::cHeap* heap) : name_(name, heap), value_(heap) {}
    // Strings that borrow the bytes they hold (cContainerVector::borrow).
    cXmlAttribute(Hw::cHeap* heap, char* name, size_t nameLength, char* value, size_t valueLength)
        : name_(heap, name, nameLength), value_(heap, value, valueLength)
    {
    }
    cXmlAttribute(cXmlAttribute&&) noexcept = default;
    cXmlAttribute& operator=(cXmlAttribute&&) noexcept = default;
    // Both strings; false when the heap could not hold them.
    bool assign(const cXmlAttribute& other);
    cXmlAttribute& operator=(const cXmlAttribute& other)
    {
        assign(other);
        return *this;
    }

    cString& name() { return name_; }
    const cString& name() const { return name_; }
    cString& value() { return value_; }
    const cString& value() const { return value_; }

private:
    cString name_;
    cString value_;
};

// Node pointers collected by path selection.
class cXmlNodeList {
public:
    explicit cXmlNodeList(Hw::cHeap* heap);
    size_t count() const { return nodes_.size(); }
    // Null beyond the count.
    cXmlNode* at(size_t i) const { return i < nodes_.size() ? nodes_[i] : nullptr; }
    bool append(cXmlNode* node) { return nodes_.pushBack(node); }
    void clear() { nodes_.clear(); }

private:
    cContainerVector<cXmlNode*> nodes_;
};

class cXmlParser;

class cXmlNode {
public:
    enum Kind : int32_t {
        kComment = 0,      // its text is the name
        kDocument = 1,     // the root
        kElement = 2,
        kPlain = 3,        // a freshly constructed node; never written
        kDeclaration = 4,  // "<!" other than a comment
        kProcessing = 5,   // "<?"
        kText = 6,         // its text is the value
    };

    // Kind 3, no links, empty strings and attributes.
    explicit cXmlNode(Hw::cHeap* heap) : name_(heap), value_(heap), attributes_(heap), heap_(heap) {}
    // Deep copy onto heap: links cleared, kind, strings and attributes
    // copied, then each child of the source that can be a child, in order.
    cXmlNode(const cXmlNode& source, Hw::cHeap* heap);
    // A node of the given kind and name (makeXmlElement and makeXmlText).
    cXmlNode(Kind kind, const char* name, const char* value, Hw::cHeap* heap);
    cXmlNode(const cXmlNode&) = delete;
    cXmlNode& operator=(const cXmlNode&) = delete;
    // Frees every child (each after its own subtree), the attribute records
    // and the strings. The node itself is not unlinked from its parent.
    ~cXmlNode();

    // A deep copy allocated from this node's heap; null when it is exhausted.
    cXmlNode* clone() const;
    // Frees every descendant without resetting this node's child links (for
    // use right before the node itself is discarded).
    void destroyDescendants();

    cXmlNode* getParent() const { return parent_; }
    cXmlNode* getFirstChild() const { return firstChild_; }
    cXmlNode* getLastChild() const { return lastChild_; }
    cXmlNode* getPrevSibling() const { return prev_; }
    cXmlNode* getNextSibling() const { return next_; }
    bool hasChildren() const { return firstChild_ != nullptr; }
    int32_t getKind() const { return kind_; }
    void setKind(int32_t kind) { kind_ = kind; }
    bool isKnownKind() const { return kind_ >= 0 && kind_ <= 6 && kind_ != kPlain; }
    bool canHaveChildren() const { return kind_ == kDocument || kind_ == kElement; }
    bool canBeChild() const { return kind_ == kElement || kind_ == kText; }
    cString& name() { return name_; }
    const cString& name() const { return name_; }
    cString& value() { return value_; }
    const cString& value() const { return value_; }
    Hw::cHeap* heap() const { return heap_; }

    // Editing: each inserts a deep copy of node allocated from this node's
    // heap and returns it; null when this node's kind is not 1 or 2, node's
    // kind is not 2 or 6, the reference is not a child of this node, or the
    // heap is exhausted (the tree is then unchanged).
    cXmlNode* appendChild(const cXmlNode& node);
    cXmlNode* prependChild(const cXmlNode& node);
    cXmlNode* insertAfter(cXmlNode* reference, const cXmlNode& node);
    cXmlNode* insertBefore(cXmlNode* reference, const cXmlNode& node);
    // The copy takes the old child's place; the old child is destroyed.
    cXmlNode* replaceChild(cXmlNode* oldChild, const cXmlNode& node);
    // Unlinks, destroys and frees the child; returns its former next
    // sibling (null also when child is not a child of this node).
    cXmlNode* removeChild(cXmlNode* child);

    // Attributes, in document order.
    size_t attributeCount() const { return attributes_.size(); }
    cXmlAttribute* attributeAt(size_t i) { return i < attributes_.size() ? &attributes_[i] : nullptr; }
    const cXmlAttribute* attributeAt(size_t i) const { return i < attributes_.size() ? &attributes_[i] : nullptr; }
    // Exact comparison of the whole name; the first match or null.
    cXmlAttribute* findAttribute(const char* name);
    const cXmlAttribute* findAttribute(const char* name) const;
    // Copies of the record (strings on this node's heap); false when the heap
    // cannot hold them (nothing changes) or the reference is not a record of
    // this node.
    bool appendAttribute(const cXmlAttribute& attribute);
    bool insertAttributeAfter(const cXmlAttribute* reference, const cXmlAttribute& attribute);
    bool insertAttributeBefore(const cXmlAttribute* reference, const cXmlAttribute& attribute);
    // The later records move down one place.
    bool eraseAttribute(const cXmlAttribute* attribute);
    bool eraseAttributeAt(size_t i);
    void clearAttributes() { attributes_.clear(); }

    // Path selection: steps separated by "/", each a node name optionally
    // followed by a predicate such as item[@id='7'] (the three single
    // characters are skipped unchecked). Names and values match exactly.
    // selectFirst follows only the first child that matches each step.
    cXmlNode* selectFirst(const char* path);
    // Appends every match in document order; false when the list could not
    // grow.
    bool selectAll(cXmlNodeList& list, const char* path);

    // Reads one attribute at the parser's cursor into this node's attributes
    // (throws on malformed text); false when the cursor is at no attribute.
    bool parseAttribute(cXmlParser& parser);

protected:
    // A detached deep copy of source on this node's heap, or null.
    cXmlNode* makeCopy(const cXmlNode& source) const;
    // Kind, strings and attributes of source; false when the heap failed.
    bool copyContent(const cXmlNode& source);
    // copyContent, then the children that can be children, in order.
    bool copyTree(const cXmlNode& source);
    // Links a detached node after `after` (null: at the front).
    void linkAfter(cXmlNode* after, cXmlNode* node);
    void unlink(cXmlNode* child);
    bool canTake(const cXmlNode& node) const { return canHaveChildren() && node.canBeChild(); }
    bool isChild(const cXmlNode* node) const { return node != nullptr && node->parent_ == this; }
    bool insertAttributeAt(size_t at, const cXmlAttribute& attribute);

    // Destroys the node and frees it unless it lives in a node pool.
    static void freeNode(cXmlNode* node);

    friend class cXmlParser;
    friend class cXmlDocument;
    friend cXmlNode* destroyXmlNode(cXmlNode* node);

    cXmlNode* parent_ = nullptr;
    cXmlNode* firstChild_ = nullptr;
    cXmlNode* lastChild_ = nullptr;
    cXmlNode* prev_ = nullptr;
    cXmlNode* next_ = nullptr;
    int32_t kind_ = kPlain;
    bool pooled_ = false;  // carved from a document's node pool
    cString name_;
    cString value_;
    cContainerVector<cXmlAttribute> attributes_;
    Hw::cHeap* heap_;
};

class cXmlDocument : public cXmlNode {
public:
    // Kind 1; nodes, strings and the parser's working text on heap.
    explicit cXmlDocument(Hw::cHeap* heap);
    // Deep copy of a document (kind 1).
    cXmlDocument(const cXmlDocument& source, Hw::cHeap* heap);
    // The nodes go before the pool they may live in.
    ~cXmlDocument();

    // Parses text (length bytes) into the document, each top-level statement
    // a child in order. True on success; throws a cString with the message on
    // a malformed text. Nothing is read beyond length bytes.
    bool parse(const char* text, size_t length);

    Hw::cHeap* stringHeap() const { return stringHeap_; }
    const cXmlNodePool& pool() const { return pool_; }

private:
    Hw::cHeap* stringHeap_;
    cXmlNodePool pool_;
};

// The state of one parse.
class cXmlParser {
public:
    // Without a pool every node, string and attribute array is a block of
    // its own on the node's heap.
    cXmlParser(const char* text, size_t length, Hw::cHeap* heap, cXmlNodePool* pool = nullptr)
        : start_(text), cursor_(text), length_(length), heap_(heap), pool_(pool)
    {
    }

    const char* start() const { return start_; }
    const char* cursor() const { return cursor_; }
    const char* end() const { return start_ + length_; }
    bool atEnd() const { return cursor_ >= end(); }
    Hw::cHeap* heap() const { return heap_; }

    // Throws the message as a cString on "GLOBAL".
    [[noreturn]] static void fail(const char* message);

    void skipWhiteSpace();
    // Each top-level statement into a new child of the document.
    void parseDocument(cXmlDocument& document);
    // One statement into node (a fresh element), nested `depth` levels deep.
    void parseStatement(cXmlNode& node, int depth);
    bool parseAttribute(cXmlNode& node);

private:
    // One attribute read at the cursor, its name and value still in the text.
    struct AttributeText {
        const char* name;
        const char* nameEnd;
        const char* value;
        const char* valueEnd;
    };

    void skipWhiteSpaceRun();
    // The byte at the cursor, 0 at the end of the text.
    unsigned char peek(size_t ahead = 0) const
    {
        return size_t(end() - cursor_) > ahead ? static_cast<unsigned char>(cursor_[ahead]) : 0;
    }
    // The first position from the cursor whose byte is of a class in `stop`,
    // or null when a byte of a class in `before` comes first or the text ends.
    const char* findBefore(uint8_t stop, uint8_t before) const;
    const char* findByte(char c) const;
    // Reads the attribute at the cursor (throws on malformed text); false
    // when the cursor is at no attribute.
    bool scanAttribute(AttributeText& attribute);
    void parseAttributes(cXmlNode& node);
    // Appends the attributes to the node's array in one step: the array and
    // every record whole, or an exception and the array unchanged.
    void appendAttributes(cXmlNode& node, const AttributeText* attributes, size_t count);
    void parseContent(cXmlNode& node, int depth);
    bool parseEndTag(cXmlNode& node);
    bool parseText(cXmlNode& node);
    cXmlNode* appendStatementNode(cXmlNode& parent);
    // The bytes into the string: in the pool when it has room, else in a
    // block of the string's own; throws when the heap cannot hold them.
    void storeText(cString& s, const char* begin, const char* end);
    static void store(bool stored);

    const char* start_;
    const char* cursor_;
    size_t length_;
    Hw::cHeap* heap_;
    cXmlNodePool* pool_;
};

// An element (kind 2) with that name, and a text node (kind 6) whose value is
// the text; both on "GLOBAL".
cXmlNode makeXmlElement(const char* name);
cXmlNode makeXmlText(const char* text);
// Destroys and frees one node without unlinking it; returns its former next
// sibling.
cXmlNode* destroyXmlNode(cXmlNode* node);

// Appends the children of node as XML text to output: one statement per line,
// two spaces of indentation per ancestor of node, nothing escaped, no
// terminator. False for a null node (nothing written) or when the output
// cannot grow (the output is then unchanged).
bool writeXmlChildren(cContainerVector<char>& output, const cXmlNode* node);
