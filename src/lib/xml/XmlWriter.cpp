// The text XML writer: the children of a node as indented XML text.
#include <cstring>

#include "lib/xml/XmlDocument.h"

namespace {

// Counts the bytes in a first pass and copies them in a second, so the
// output grows once, by exactly the text's length.
class Sink {
public:
    explicit Sink(char* out) : out_(out) {}
    void put(const char* p, size_t n)
    {
        if (out_ && n) std::memcpy(out_ + count_, p, n);
        count_ += n;
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    void put(const cString& s) { put(s.data(), s.length()); }
    void indent(size_t levels)
    {
        for (size_t i = 0; i < levels; ++i) put("  ", 2);
    }
    size_t count() const { return count_; }

private:
    char* out_;
    size_t count_ = 0;
};

const char* openingOf(int32_t kind)
{
    switch (kind) {
    case cXmlNode::kComment: return "<!--";
    case cXmlNode::kElement: return "<";
    case cXmlNode::kDeclaration: return "<!";
    case cXmlNode::kProcessing: return "<?";
    default: return nullptr;
    }
}

// Everything of node C up to its children (or the whole statement when it
// has none); true when its children and end tag follow.
bool writeOpening(Sink& out, const cXmlNode& c)
{
    const int32_t kind = c.getKind();
    if (kind != cXmlNode::kText) {
        if (const char* opening = openingOf(kind)) {
            out.put(opening);
            out.put(c.name());
        }
        for (size_t i = 0; i < c.attributeCount(); ++i) {
            const cXmlAttribute& a = *c.attributeAt(i);
            out.put(" ", 1);
            out.put(a.name());
            out.put("=\"", 2);
            out.put(a.value());
            out.put("\"", 1);
        }
    }
    switch (kind) {
    case cXmlNode::kComment: out.put("-->", 3); break;
    case cXmlNode::kElement:
        if (c.hasChildren()) {
            out.put(">\n", 2);
            return true;
        }
        if (c.value().empty()) {
            out.put("/>", 2);
        } else {
            out.put(">", 1);
            out.put(c.value());
            out.put("</", 2);
            out.put(c.name());
            out.put(">", 1);
        }
        break;
    case cXmlNode::kDeclaration: out.put("!>", 2); break;
    case cXmlNode::kProcessing: out.put("?>", 2); break;
    case cXmlNode::kText: out.put(c.value()); break;
    default: break;
    }
    out.put("\n", 1);
    return false;
}

void writeClosing(Sink& out, const cXmlNode& c, size_t levels)
{
    out.indent(levels);
    out.put("</", 2);
    out.put(c.name());
    out.put(">\n", 2);
}

// The children of node, depth first without recursion. `levels` is the
// indentation of node's children: one per ancestor of node.
void writeChildren(Sink& out, const cXmlNode* node, size_t levels)
{
    const cXmlNode* c = node->getFirstChild();
    while (c != nullptr) {
        if (c->getKind() != cXmlNode::kPlain) {
            out.indent(levels);
            if (writeOpening(out, *c)) {
                c = c->getFirstChild();
                ++levels;
                continue;
            }
        }
        // Next sibling, closing every element whose last child this was.
        while (c->getNextSibling() == nullptr) {
            c = c->getParent();
            if (c == node) return;
            --levels;
            writeClosing(out, *c, levels);
        }
        c = c->getNextSibling();
    }
}

}  // namespace

bool writeXmlChildren(cContainerVector<char>& output, const cXmlNode* node)
{
    if (node == nullptr) return false;
    size_t levels = 0;
    for (const cXmlNode* p = node->getParent(); p != nullptr; p = p->getParent()) ++levels;
    Sink counter(nullptr);
    writeChildren(counter, node, levels);
    const size_t at = output.size();
    if (counter.count() == 0) return true;
    if (!output.insertFill(at, counter.count(), 0)) return false;
    Sink writer(output.data() + at);
    writeChildren(writer, node, levels);
    return true;
}
