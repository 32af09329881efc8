// Text XML nodes: construction, deep copies, editing, attributes and path
// selection.
#include <cstring>
#include <new>

#include "lib/xml/XmlDocument.h"
#include "system/mem/ResourceHeaps.h"

// ---- attributes --------------------------------------------------------------

cXmlAttribute::cXmlAttribute(const cXmlAttribute& other, Hw::cHeap* heap) : name_(heap), value_(heap)
{
    assign(other);
}

bool cXmlAttribute::assign(const cXmlAttribute& other)
{
    if (&other == this) return true;
    return name_.assign(other.name_) && value_.assign(other.value_);
}

cXmlNodeList::cXmlNodeList(Hw::cHeap* heap) : nodes_(heap) {}

// ---- construction and destruction --------------------------------------------

cXmlNode::cXmlNode(const cXmlNode& source, Hw::cHeap* heap) : cXmlNode(heap) { copyTree(source); }

cXmlNode::cXmlNode(Kind kind, const char* name, const char* value, Hw::cHeap* heap) : cXmlNode(heap)
{
    kind_ = kind;
    name_.assign(name);
    value_.assign(value);
}

cXmlNode::~cXmlNode()
{
    destroyDescendants();
    firstChild_ = lastChild_ = nullptr;
}

void cXmlNode::freeNode(cXmlNode* node)
{
    const bool pooled = node->pooled_;
    node->~cXmlNode();
    if (!pooled) Hw::deallocate(node);
}

void cXmlNode::destroyDescendants()
{
    // Walks down to a leaf, frees it and goes on with its next sibling or,
    // after the last one, with the parent, whose children are then all gone.
    // No recursion, so any depth is safe.
    cXmlNode* n = firstChild_;
    while (n != nullptr && n != this) {
        if (n->firstChild_ != nullptr) {
            n = n->firstChild_;
            continue;
        }
        cXmlNode* next = n->next_;
        cXmlNode* parent = n->parent_;
        freeNode(n);
        if (next != nullptr) {
            n = next;
        } else {
            if (parent != this) parent->firstChild_ = parent->lastChild_ = nullptr;
            n = parent;
        }
    }
}

cXmlNode* destroyXmlNode(cXmlNode* node)
{
    if (node == nullptr) return nullptr;
    cXmlNode* next = node->next_;
    cXmlNode::freeNode(node);
    return next;
}

// ---- deep copies -------------------------------------------------------------

bool cXmlNode::copyContent(const cXmlNode& source)
{
    kind_ = source.kind_;
    if (!name_.assign(source.name_) || !value_.assign(source.value_)) return false;
    attributes_.clear();
    for (size_t i = 0; i < source.attributes_.size(); ++i)
        if (!appendAttribute(source.attributes_[i])) return false;
    return true;
}

bool cXmlNode::copyTree(const cXmlNode& source)
{
    if (!copyContent(source)) return false;
    // Pre-order walk of the source; `into` is always the copy of the parent
    // of `from`. A child that cannot be a child is left out with its subtree.
    const cXmlNode* from = source.firstChild_;
    cXmlNode* into = this;
    while (from != nullptr) {
        cXmlNode* copy = nullptr;
        if (from->canBeChild()) {
            copy = new (into->heap_) cXmlNode(into->heap_);
            if (copy == nullptr) return false;
            into->linkAfter(into->lastChild_, copy);
            if (!copy->copyContent(*from)) return false;
        }
        if (copy != nullptr && from->firstChild_ != nullptr) {
            from = from->firstChild_;
            into = copy;
            continue;
        }
        while (from->next_ == nullptr) {
            from = from->parent_;
            if (from == &source) return true;
            into = into->parent_;
        }
        from = from->next_;
    }
    return true;
}

cXmlNode* cXmlNode::makeCopy(const cXmlNode& source) const
{
    cXmlNode* copy = new (heap_) cXmlNode(heap_);
    if (copy == nullptr) return nullptr;
    if (!copy->copyTree(source)) {
        freeNode(copy);
        return nullptr;
    }
    return copy;
}

cXmlNode* cXmlNode::clone() const { return makeCopy(*this); }

// ---- links -------------------------------------------------------------------

void cXmlNode::linkAfter(cXmlNode* after, cXmlNode* node)
{
    node->parent_ = this;
    node->prev_ = after;
    node->next_ = after ? after->next_ : firstChild_;
    if (node->prev_) node->prev_->next_ = node;
    else firstChild_ = node;
    if (node->next_) node->next_->prev_ = node;
    else lastChild_ = node;
}

void cXmlNode::unlink(cXmlNode* child)
{
    if (child->prev_) child->prev_->next_ = child->next_;
    else firstChild_ = child->next_;
    if (child->next_) child->next_->prev_ = child->prev_;
    else lastChild_ = child->prev_;
    child->parent_ = child->prev_ = child->next_ = nullptr;
}

cXmlNode* cXmlNode::appendChild(const cXmlNode& node)
{
    if (!canTake(node)) return nullptr;
    cXmlNode* copy = makeCopy(node);
    if (copy) linkAfter(lastChild_, copy);
    return copy;
}

cXmlNode* cXmlNode::prependChild(const cXmlNode& node)
{
    if (!canTake(node)) return nullptr;
    cXmlNode* copy = makeCopy(node);
    if (copy) linkAfter(nullptr, copy);
    return copy;
}

cXmlNode* cXmlNode::insertAfter(cXmlNode* reference, const cXmlNode& node)
{
    if (!canTake(node) || !isChild(reference)) return nullptr;
    cXmlNode* copy = makeCopy(node);
    if (copy) linkAfter(reference, copy);
    return copy;
}

cXmlNode* cXmlNode::insertBefore(cXmlNode* reference, const cXmlNode& node)
{
    if (!canTake(node) || !isChild(reference)) return nullptr;
    cXmlNode* copy = makeCopy(node);
    if (copy) linkAfter(reference->prev_, copy);
    return copy;
}

cXmlNode* cXmlNode::replaceChild(cXmlNode* oldChild, const cXmlNode& node)
{
    if (!canTake(node) || !isChild(oldChild)) return nullptr;
    // The copy is made first: node may lie inside the old child.
    cXmlNode* copy = makeCopy(node);
    if (copy == nullptr) return nullptr;
    cXmlNode* next = removeChild(oldChild);
    linkAfter(next ? next->prev_ : lastChild_, copy);
    return copy;
}

cXmlNode* cXmlNode::removeChild(cXmlNode* child)
{
    if (!isChild(child)) return nullptr;
    cXmlNode* next = child->next_;
    unlink(child);
    freeNode(child);
    return next;
}

// ---- attributes of a node ----------------------------------------------------

const cXmlAttribute* cXmlNode::findAttribute(const char* name) const
{
    if (name == nullptr) return nullptr;
    for (size_t i = 0; i < attributes_.size(); ++i)
        if (attributes_[i].name().equals(name)) return &attributes_[i];
    return nullptr;
}

cXmlAttribute* cXmlNode::findAttribute(const char* name)
{
    return const_cast<cXmlAttribute*>(static_cast<const cXmlNode*>(this)->findAttribute(name));
}

bool cXmlNode::insertAttributeAt(size_t at, const cXmlAttribute& attribute)
{
    cXmlAttribute copy(heap_);
    if (!copy.assign(attribute)) return false;
    return attributes_.insertMoved(at, std::move(copy));
}

bool cXmlNode::appendAttribute(const cXmlAttribute& attribute)
{
    return insertAttributeAt(attributes_.size(), attribute);
}

namespace {

// The index of a record of the array, or the size when it is none of them.
size_t indexOf(const cContainerVector<cXmlAttribute>& a, const cXmlAttribute* record)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (&a[i] == record) return i;
    return a.size();
}

}  // namespace

bool cXmlNode::insertAttributeAfter(const cXmlAttribute* reference, const cXmlAttribute& attribute)
{
    const size_t i = indexOf(attributes_, reference);
    return i < attributes_.size() && insertAttributeAt(i + 1, attribute);
}

bool cXmlNode::insertAttributeBefore(const cXmlAttribute* reference, const cXmlAttribute& attribute)
{
    const size_t i = indexOf(attributes_, reference);
    return i < attributes_.size() && insertAttributeAt(i, attribute);
}

bool cXmlNode::eraseAttribute(const cXmlAttribute* attribute)
{
    return eraseAttributeAt(indexOf(attributes_, attribute));
}

bool cXmlNode::eraseAttributeAt(size_t i)
{
    if (i >= attributes_.size()) return false;
    attributes_.erase(i, 1);
    return true;
}

// ---- path selection ----------------------------------------------------------

namespace {

// One step of a path, split at the first "/".
struct Step {
    const char* name;
    size_t nameLength;
    bool predicate = false;
    const char* attribute = nullptr;
    size_t attributeLength = 0;
    const char* value = nullptr;
    size_t valueLength = 0;
    bool wellFormed = true;
    const char* rest = nullptr;  // the path after the first "/", or null
};

Step parseStep(const char* path)
{
    Step s;
    s.name = path;
    s.nameLength = std::strcspn(path, "/[");
    const char* slash = std::strchr(path, '/');
    s.rest = slash ? slash + 1 : nullptr;
    if (path[s.nameLength] == '[') {
        // "[", one character, the attribute name, "=", one character, the
        // value, one character, "]".
        s.predicate = true;
        const char* open = path + s.nameLength;
        const char* eq = std::strchr(open, '=');
        const char* close = std::strchr(open, ']');
        const char* attribute = open[1] ? open + 2 : nullptr;
        if (eq == nullptr || close == nullptr || attribute == nullptr || eq < attribute || eq[1] == 0 ||
            close - 1 < eq + 2) {
            s.wellFormed = false;
            return s;
        }
        s.attribute = attribute;
        s.attributeLength = size_t(eq - attribute);
        s.value = eq + 2;
        s.valueLength = size_t((close - 1) - (eq + 2));
    }
    return s;
}

bool matches(const cXmlNode& node, const Step& step)
{
    if (!step.wellFormed) return false;
    const cString& name = node.name();
    if (name.length() != step.nameLength || (step.nameLength && std::memcmp(name.data(), step.name, step.nameLength)))
        return false;
    if (!step.predicate) return true;
    for (size_t i = 0; i < node.attributeCount(); ++i) {
        const cXmlAttribute& a = *node.attributeAt(i);
        const cString& an = a.name();
        if (an.length() != step.attributeLength ||
            (step.attributeLength && std::memcmp(an.data(), step.attribute, step.attributeLength)))
            continue;
        // The first attribute of that name decides.
        const cString& v = a.value();
        return v.length() == step.valueLength &&
               (step.valueLength == 0 || std::memcmp(v.data(), step.value, step.valueLength) == 0);
    }
    return false;
}

}  // namespace

cXmlNode* cXmlNode::selectFirst(const char* path)
{
    cXmlNode* node = this;
    while (path != nullptr) {
        const Step step = parseStep(path);
        cXmlNode* child = node->firstChild_;
        while (child != nullptr && !matches(*child, step)) child = child->next_;
        if (child == nullptr) return nullptr;
        node = child;
        path = step.rest;
    }
    return node == this ? nullptr : node;
}

bool cXmlNode::selectAll(cXmlNodeList& list, const char* path)
{
    if (path == nullptr) return true;
    const Step step = parseStep(path);
    for (cXmlNode* child = firstChild_; child != nullptr; child = child->next_) {
        if (!matches(*child, step)) continue;
        if (step.rest == nullptr) {
            if (!list.append(child)) return false;
        } else if (!child->selectAll(list, step.rest)) {
            return false;
        }
    }
    return true;
}

// ---- documents ---------------------------------------------------------------

cXmlDocument::cXmlDocument(Hw::cHeap* heap) : cXmlNode(heap), stringHeap_(heap), pool_(heap) { kind_ = kDocument; }

cXmlDocument::cXmlDocument(const cXmlDocument& source, Hw::cHeap* heap)
    : cXmlNode(source, heap), stringHeap_(heap), pool_(heap)
{
    kind_ = kDocument;
}

cXmlDocument::~cXmlDocument()
{
    destroyDescendants();
    firstChild_ = lastChild_ = nullptr;
}

cXmlNode makeXmlElement(const char* name) { return cXmlNode(cXmlNode::kElement, name, nullptr, &g_GlobalHeap); }

cXmlNode makeXmlText(const char* text) { return cXmlNode(cXmlNode::kText, nullptr, text, &g_GlobalHeap); }
