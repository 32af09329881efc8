// The text XML parser, nodes, editing and path selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/string/text_heap_env.h"
#include "lib/xml/XmlDocument.h"

namespace {

using texttest::LimitedHeap;
using texttest::TextTest;
using texttest::textOf;

class XmlDocumentTest : public TextTest {};

// The message thrown while parsing text (its whole length), or "" when the
// parse succeeded. The text lies in a block of exactly its length.
std::string parseMessage(cXmlDocument& doc, const std::string& text)
{
    std::vector<char> exact(text.begin(), text.end());
    try {
        EXPECT_TRUE(doc.parse(exact.data(), exact.size()));
    } catch (const cString& message) {
        return textOf(message);
    }
    return "";
}

std::string parseMessage(const std::string& text)
{
    cXmlDocument doc(&g_GlobalHeap);
    return parseMessage(doc, text);
}

std::string nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    for (int i = 0; i < depth; ++i) s += "</e>";
    return s;
}

TEST_F(XmlDocumentTest, MessageTable)
{
    struct Row {
        std::string text;
        const char* message;
    };
    const std::vector<Row> rows = {
        // A zero byte where a statement should begin: the text has ended.
        {std::string("<a/>\0", 5), "Find EOF but not root node"},
        {"abc", "Invalid Xml statement."},
        {"<a>x</a>y", "Invalid Xml statement."},
        {"<!-- open", "Invalid Tag closer. (comment)"},
        {"<a b>", "Invalid Tag closer."},
        {"<?xml>", "Invalid Tag closer."},
        {"<a/ >", "Invalid Tag closer."},
        {"<!DOCTYPE/>", "Invalid Tag closer."},
        {"<a b c=\"1\"/>", "Find attribute name but not found attribute value."},
        {"<a b='1'/>", "Find attribute value not use double quotation."},
        {"<a b=\"1/>", "Find attribute value not close."},
        {"<a></a/>", "Invalid End Tag."},
        {"<abc></abd>", "Not match End Tag."},
        {"<ab></abc>", "Not match End Tag."},
        {"<a>x<b/>y</a>", "Node Value is doubleness."},
        // The text ends before a stop character.
        {"<abc", "Invalid Tag closer."},
        {"<a b=\"1\"", "Invalid Tag closer."},
        {"<a/", "Invalid Tag closer."},
        {"<?pi?", "Invalid Tag closer."},
        {"<a>", "Invalid End Tag."},
        {"<a>  ", "Invalid End Tag."},
        {"<a>text", "Invalid End Tag."},
        {"<a></a", "Invalid End Tag."},
        {"<a></a x", "Invalid End Tag."},
        {"<a><b></b>", "Invalid End Tag."},
        // Accepted.
        {"<abc></ab>", ""},
        {"<!DOCTYPE>", ""},
        {nested(kMaxXmlNesting), ""},
        {nested(kMaxXmlNesting + 1), "Nesting too deep."},
    };
    for (const Row& r : rows) EXPECT_EQ(parseMessage(r.text), r.message) << r.text;
}

TEST_F(XmlDocumentTest, NodesAppendedBeforeAFailureStay)
{
    cXmlDocument doc(&g_GlobalHeap);
    EXPECT_EQ(parseMessage(doc, "<a/><b x='1'/>"), "Find attribute value not use double quotation.");
    ASSERT_NE(doc.getFirstChild(), nullptr);
    EXPECT_TRUE(doc.getFirstChild()->name().equals("a"));
    EXPECT_TRUE(doc.getLastChild()->name().equals("b"));
}

TEST_F(XmlDocumentTest, EmptyAndWhiteSpaceTexts)
{
    for (const char* text : {"", " \n\t\r "}) {
        cXmlDocument doc(&g_GlobalHeap);
        EXPECT_EQ(parseMessage(doc, text), "");
        EXPECT_FALSE(doc.hasChildren());
    }
}

TEST_F(XmlDocumentTest, KindsInDocumentOrder)
{
    cXmlDocument doc(&g_GlobalHeap);
    ASSERT_EQ(parseMessage(doc, "<?xml version=\"1.0\"?>\n<!-- a note -->\n<root/>\n"), "");
    std::vector<int32_t> kinds;
    for (cXmlNode* c = doc.getFirstChild(); c; c = c->getNextSibling()) kinds.push_back(c->getKind());
    EXPECT_EQ(kinds, (std::vector<int32_t>{cXmlNode::kProcessing, cXmlNode::kComment, cXmlNode::kElement}));
    const cXmlNode* pi = doc.getFirstChild();
    EXPECT_TRUE(pi->name().equals("xml"));
    ASSERT_EQ(pi->attributeCount(), 1u);
    EXPECT_TRUE(pi->attributeAt(0)->name().equals("version"));
    EXPECT_TRUE(pi->attributeAt(0)->value().equals("1.0"));
    EXPECT_TRUE(pi->getNextSibling()->name().equals(" a note "));
    EXPECT_EQ(doc.getKind(), cXmlNode::kDocument);
    EXPECT_EQ(doc.getLastChild()->getParent(), &doc);
}

TEST_F(XmlDocumentTest, ValuesAndEndTags)
{
    cXmlDocument doc(&g_GlobalHeap);
    ASSERT_EQ(parseMessage(doc, "<r><e/><w>  \n </w><t>  hi there  </t><long_name>v</long></r>"), "");
    const cXmlNode* r = doc.getFirstChild();
    const cXmlNode* e = r->getFirstChild();
    const cXmlNode* w = e->getNextSibling();
    const cXmlNode* t = w->getNextSibling();
    const cXmlNode* p = t->getNextSibling();
    EXPECT_TRUE(e->value().empty());
    EXPECT_FALSE(e->hasChildren());
    EXPECT_TRUE(w->value().empty());
    EXPECT_FALSE(w->hasChildren());
    // Leading white space dropped, trailing kept.
    EXPECT_EQ(textOf(t->value()), "hi there  ");
    // An end tag that is a prefix of the name closes the element.
    EXPECT_EQ(textOf(p->value()), "v");
    EXPECT_EQ(p->getNextSibling(), nullptr);
}

TEST_F(XmlDocumentTest, LongNamesValuesTextsAndWhiteSpace)
{
    // Tokens and white-space runs longer than the scans' groups of bytes, and
    // the same cut off where the text ends (its block is exactly its length).
    const std::string name(37, 'n');
    const std::string value(150, 'v');
    const std::string text = "t" + std::string(300, 'x') + " ";
    const std::string white = std::string(40, ' ') + "\t\r\n" + std::string(20, ' ');
    const std::string document = white + "<" + name + white + "k" + white + "=" + white + "\"" + value + "\"" + white +
                                 ">" + white + text + "</" + name + white + ">" + white;
    cXmlDocument doc(&g_GlobalHeap);
    ASSERT_EQ(parseMessage(doc, document), "");
    const cXmlNode* e = doc.getFirstChild();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(textOf(e->name()), name);
    EXPECT_EQ(textOf(e->findAttribute("k")->value()), value);
    EXPECT_EQ(textOf(e->value()), text);  // leading white space dropped, trailing kept
    EXPECT_EQ(e->getNextSibling(), nullptr);

    const struct {
        std::string text;
        const char* message;
    } cut[] = {
        {"<" + name, "Invalid Tag closer."},
        {"<a k=\"" + value, "Find attribute value not close."},
        {"<a>" + text, "Invalid End Tag."},
        {"<a>" + white, "Invalid End Tag."},
        {"<a></a" + white, "Invalid End Tag."},
        {"<!--" + value + "--", "Invalid Tag closer. (comment)"},
    };
    for (const auto& c : cut) EXPECT_EQ(parseMessage(c.text), c.message) << c.text.size();
}

TEST_F(XmlDocumentTest, NothingBeyondTheLengthIsRead)
{
    // The text continues past the given length; only the first part counts.
    const std::string text = "<a>1</a><b/>";
    cXmlDocument doc(&g_GlobalHeap);
    std::vector<char> exact(text.begin(), text.end());
    EXPECT_TRUE(doc.parse(exact.data(), 8));
    EXPECT_EQ(doc.getFirstChild(), doc.getLastChild());
}

TEST_F(XmlDocumentTest, AFailedAllocationThrowsAndLeavesNoHalfNode)
{
    const std::string text = "<r a=\"1\" b=\"2\"><x>text</x><y c=\"3\"/></r>";
    const size_t baseline = g_GlobalHeap.getUsedSize();
    // Also with every item in a block of its own (no pool block fits), so
    // that the heap gives out in the middle of the parse.
    for (size_t largest : {size_t(-1), cXmlNodePool::kMinBlock - 1}) {
        bool succeeded = false;
        for (long budget = 0; !succeeded; ++budget) {
            ASSERT_LT(budget, 100);
            LimitedHeap heap(budget);
            heap.setLargestBlock(largest);
            {
                cXmlDocument doc(&heap);
                const std::string message = parseMessage(doc, text);
                if (message.empty()) {
                    succeeded = true;
                    EXPECT_EQ(doc.getFirstChild()->attributeCount(), 2u);
                } else {
                    EXPECT_EQ(message, "Out of memory.") << budget;
                    // Every attribute that joined a node is whole.
                    for (cXmlNode* n = doc.getFirstChild(); n; n = n->getFirstChild())
                        for (size_t i = 0; i < n->attributeCount(); ++i)
                            EXPECT_EQ(n->attributeAt(i)->value().length(), 1u);
                }
            }
            EXPECT_EQ(g_GlobalHeap.getUsedSize(), baseline) << budget;
        }
    }
}

// count elements with two attributes and a text each under one root.
std::string generated(int count)
{
    std::string s = "<?xml version=\"1.0\"?>\n<!-- generated -->\n<r>\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        s += "  <item id=\"" + n + "\" name=\"item " + n + "\">text " + n + "</item>\n";
    }
    return s + "</r>\n";
}

// The children of a node as the writer gives them.
std::string written(const cXmlNode& node)
{
    cContainerVector<char> out(&g_GlobalHeap);
    EXPECT_TRUE(writeXmlChildren(out, &node));
    return textOf(out);
}

TEST_F(XmlDocumentTest, AParseTakesFewBlocksFromTheHeap)
{
    LimitedHeap heap;
    cXmlDocument doc(&heap);
    ASSERT_EQ(parseMessage(doc, generated(2000)), "");
    cXmlNodeList items(&g_GlobalHeap);
    EXPECT_TRUE(doc.selectAll(items, "r/item"));
    ASSERT_EQ(items.count(), 2000u);
    EXPECT_TRUE(items.at(1999)->findAttribute("name")->value().equals("item 1999"));
    EXPECT_TRUE(items.at(1999)->value().equals("text 1999"));
    // Two thousand nodes with two attributes, a name and a value each, in a
    // few pool blocks.
    EXPECT_GT(doc.pool().blockCount(), 0u);
    EXPECT_LT(heap.allocations(), 100);
    EXPECT_EQ(size_t(heap.allocations()), doc.pool().blockCount());
}

TEST_F(XmlDocumentTest, WithoutPoolBlocksEveryItemTakesABlockOfItsOwn)
{
    const std::string text = generated(20);
    cXmlDocument pooled(&g_GlobalHeap);
    ASSERT_EQ(parseMessage(pooled, text), "");
    const std::string expected = written(pooled);

    // No pool block at all, and the first block only (the second is
    // refused): the same tree either way.
    for (size_t largest : {cXmlNodePool::kMinBlock - 1, size_t(2) * text.size() * 4}) {
        LimitedHeap heap;
        heap.setLargestBlock(largest);
        cXmlDocument doc(&heap);
        ASSERT_EQ(parseMessage(doc, text), "") << largest;
        EXPECT_EQ(written(doc), expected) << largest;
        EXPECT_LE(doc.pool().blockCount(), 1u) << largest;
        EXPECT_GT(size_t(heap.allocations()), doc.pool().blockCount() + 20) << largest;
    }
}

TEST_F(XmlDocumentTest, ParsedNodesAreEditedAndFreedLikeOthers)
{
    const size_t baseline = g_GlobalHeap.getUsedSize();
    {
        cXmlDocument doc(&g_GlobalHeap);
        ASSERT_EQ(parseMessage(doc, "<r k=\"v\"><a x=\"1\">text</a><b/><c/></r>"), "");
        cXmlNode* r = doc.getFirstChild();
        cXmlNode* a = r->getFirstChild();
        // Texts grow out of the pool into blocks of their own, and shrink in
        // place.
        EXPECT_TRUE(a->name().append(cString("_longer", &g_GlobalHeap)));
        EXPECT_EQ(textOf(a->name()), "a_longer");
        EXPECT_STREQ(a->value().cStr(), "text");
        a->value() = "t";
        EXPECT_EQ(textOf(a->value()), "t");
        EXPECT_TRUE(a->appendAttribute(cXmlAttribute("y", &g_GlobalHeap)));
        EXPECT_TRUE(a->findAttribute("x")->value().equals("1"));
        EXPECT_TRUE(a->findAttribute("x")->value().append(cString("23", &g_GlobalHeap)));
        EXPECT_TRUE(r->eraseAttributeAt(0));
        EXPECT_EQ(r->attributeCount(), 0u);
        // Parsed nodes replaced, removed and copied.
        cXmlNode* c = r->getLastChild();
        EXPECT_NE(r->replaceChild(a->getNextSibling(), makeXmlElement("n")), nullptr);
        EXPECT_EQ(r->removeChild(c), nullptr);
        cXmlNode* copy = a->clone();
        ASSERT_NE(copy, nullptr);
        destroyXmlNode(copy);
        EXPECT_EQ(written(doc), "<r>\n  <a_longer x=\"123\" y=\"\">t</a_longer>\n  <n/>\n</r>\n");
        // A second parse adds to the same document.
        ASSERT_EQ(parseMessage(doc, "<s/>"), "");
        EXPECT_TRUE(doc.getLastChild()->name().equals("s"));
    }
    EXPECT_EQ(g_GlobalHeap.getUsedSize(), baseline);
}

TEST_F(XmlDocumentTest, EditingPositions)
{
    cXmlDocument doc(&g_GlobalHeap);
    cXmlNode* root = doc.appendChild(makeXmlElement("root"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->heap(), &g_GlobalHeap);
    cXmlNode* b = root->appendChild(makeXmlElement("b"));
    cXmlNode* a = root->prependChild(makeXmlElement("a"));
    cXmlNode* d = root->appendChild(makeXmlElement("d"));
    cXmlNode* c = root->insertAfter(b, makeXmlElement("c"));
    cXmlNode* first = root->insertBefore(a, makeXmlElement("first"));
    cXmlNode* last = root->insertAfter(d, makeXmlElement("last"));
    auto names = [&] {
        std::string s;
        for (cXmlNode* n = root->getFirstChild(); n; n = n->getNextSibling()) s += textOf(n->name()) + ",";
        std::string back;
        for (cXmlNode* n = root->getLastChild(); n; n = n->getPrevSibling()) back = textOf(n->name()) + "," + back;
        EXPECT_EQ(s, back);  // both directions agree
        return s;
    };
    EXPECT_EQ(names(), "first,a,b,c,d,last,");
    EXPECT_EQ(root->getFirstChild(), first);
    EXPECT_EQ(root->getLastChild(), last);

    cXmlNode* x = root->replaceChild(c, makeXmlText("x"));
    EXPECT_EQ(x->getKind(), cXmlNode::kText);
    EXPECT_EQ(names(), "first,a,b,,d,last,");
    cXmlNode* z = root->replaceChild(last, makeXmlElement("z"));
    EXPECT_EQ(z, root->getLastChild());
    EXPECT_EQ(names(), "first,a,b,,d,z,");
    EXPECT_EQ(root->removeChild(a), b);
    EXPECT_EQ(root->removeChild(root->getLastChild()), nullptr);
    EXPECT_EQ(root->removeChild(first), b);
    EXPECT_EQ(names(), "b,,d,");
    EXPECT_EQ(root->getFirstChild(), b);
    EXPECT_EQ(b->getPrevSibling(), nullptr);
    // A reference that is not a child is refused.
    EXPECT_EQ(doc.insertAfter(b, makeXmlElement("q")), nullptr);
    EXPECT_EQ(doc.removeChild(b), nullptr);
    (void)d;
}

TEST_F(XmlDocumentTest, EditingOnWrongKindsAnswersNull)
{
    cXmlNode comment(cXmlNode::kComment, "note", nullptr, &g_GlobalHeap);
    cXmlNode plain(&g_GlobalHeap);
    cXmlNode element = makeXmlElement("e");
    cXmlNode text = makeXmlText("t");
    EXPECT_EQ(plain.getKind(), cXmlNode::kPlain);
    EXPECT_EQ(comment.appendChild(element), nullptr);
    EXPECT_EQ(text.appendChild(element), nullptr);
    EXPECT_EQ(plain.prependChild(element), nullptr);
    EXPECT_EQ(element.appendChild(comment), nullptr);
    EXPECT_EQ(element.appendChild(plain), nullptr);
    EXPECT_NE(element.appendChild(text), nullptr);
    EXPECT_NE(element.appendChild(element), nullptr);  // a copy of itself, taken before it is linked
    EXPECT_EQ(element.getFirstChild()->getKind(), cXmlNode::kText);
    EXPECT_TRUE(element.getLastChild()->getFirstChild()->value().equals("t"));
    EXPECT_TRUE(comment.isKnownKind());
    EXPECT_FALSE(plain.isKnownKind());
    EXPECT_TRUE(element.canHaveChildren());
    EXPECT_FALSE(comment.canBeChild());
}

TEST_F(XmlDocumentTest, DeepCopies)
{
    cXmlDocument doc(&g_GlobalHeap);
    ASSERT_EQ(parseMessage(doc, "<r a=\"1\"><!--c--><x b=\"2\">v</x><y><z/></y></r>"), "");
    cXmlNode* r = doc.getFirstChild();
    LimitedHeap other;
    cXmlNode copy(*r, &other);
    EXPECT_EQ(copy.getParent(), nullptr);
    EXPECT_TRUE(copy.name().equals("r"));
    EXPECT_TRUE(copy.findAttribute("a")->value().equals("1"));
    // Comments are not linked by the copies.
    cXmlNode* x = copy.getFirstChild();
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->name().equals("x"));
    EXPECT_TRUE(x->value().equals("v"));
    EXPECT_EQ(x->heap(), &other);
    EXPECT_TRUE(x->getNextSibling()->getFirstChild()->name().equals("z"));
    EXPECT_EQ(x->getNextSibling()->getFirstChild()->getParent(), x->getNextSibling());

    cXmlNode* clone = r->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->getLastChild()->getFirstChild()->name().equals("z"));
    destroyXmlNode(clone);

    cXmlDocument docCopy(doc, &g_GlobalHeap);
    EXPECT_EQ(docCopy.getKind(), cXmlNode::kDocument);
    EXPECT_TRUE(docCopy.getFirstChild()->name().equals("r"));
}

TEST_F(XmlDocumentTest, EditingWithAnExhaustedHeapLeavesTheTree)
{
    cXmlDocument source(&g_GlobalHeap);
    ASSERT_EQ(parseMessage(source, "<s k=\"v\"><a>1</a><b><c/></b></s>"), "");
    const cXmlNode& s = *source.getFirstChild();
    const size_t baseline = g_GlobalHeap.getUsedSize();
    for (long budget = 0;; ++budget) {
        ASSERT_LT(budget, 100);
        LimitedHeap heap(-1);
        cXmlNode root(cXmlNode::kElement, "root", nullptr, &heap);
        cXmlNode* only = root.appendChild(makeXmlElement("only"));
        heap.setBudget(budget);
        cXmlNode* copy = root.insertBefore(only, s);
        if (copy == nullptr) {
            EXPECT_EQ(root.getFirstChild(), only) << budget;
            EXPECT_EQ(root.getLastChild(), only) << budget;
            EXPECT_EQ(only->getPrevSibling(), nullptr);
            EXPECT_EQ(root.clone(), nullptr);
            EXPECT_FALSE(root.appendAttribute(cXmlAttribute("n", &g_GlobalHeap)));
            EXPECT_EQ(root.attributeCount(), 0u);
            continue;
        }
        EXPECT_EQ(root.getFirstChild(), copy);
        EXPECT_TRUE(copy->getLastChild()->getFirstChild()->name().equals("c"));
        break;
    }
    EXPECT_EQ(g_GlobalHeap.getUsedSize(), baseline);
}

TEST_F(XmlDocumentTest, AttributeEditing)
{
    cXmlNode e = makeXmlElement("e");
    cXmlAttribute a("a", &g_GlobalHeap);
    a.value() = "1";
    cXmlAttribute b(a, &g_GlobalHeap);
    b.name() = "b";
    cXmlAttribute c(&g_GlobalHeap);
    c = a;
    c.name() = "c";
    ASSERT_TRUE(e.appendAttribute(a));
    ASSERT_TRUE(e.appendAttribute(c));
    ASSERT_TRUE(e.insertAttributeBefore(e.findAttribute("c"), b));
    ASSERT_TRUE(e.insertAttributeAfter(e.findAttribute("c"), cXmlAttribute("d", &g_GlobalHeap)));
    auto names = [&] {
        std::string s;
        for (size_t i = 0; i < e.attributeCount(); ++i) s += textOf(e.attributeAt(i)->name());
        return s;
    };
    EXPECT_EQ(names(), "abcd");
    EXPECT_EQ(e.findAttribute("A"), nullptr);  // exact names
    EXPECT_EQ(e.findAttribute("ab"), nullptr);
    EXPECT_TRUE(e.findAttribute("c")->value().equals("1"));
    EXPECT_TRUE(e.eraseAttribute(e.findAttribute("b")));
    EXPECT_EQ(names(), "acd");
    EXPECT_TRUE(e.eraseAttributeAt(0));
    EXPECT_FALSE(e.eraseAttributeAt(5));
    EXPECT_FALSE(e.eraseAttribute(&a));  // not a record of the node
    EXPECT_EQ(names(), "cd");
    EXPECT_EQ(e.attributeAt(2), nullptr);
    e.clearAttributes();
    EXPECT_EQ(e.attributeCount(), 0u);
}

TEST_F(XmlDocumentTest, ParseAttributeAtTheCursor)
{
    const std::string text = "  k=\"v\" />";
    cXmlParser parser(text.data(), text.size(), &g_GlobalHeap);
    cXmlNode e = makeXmlElement("e");
    EXPECT_TRUE(e.parseAttribute(parser));
    EXPECT_TRUE(e.findAttribute("k")->value().equals("v"));
    EXPECT_FALSE(e.parseAttribute(parser));
    EXPECT_EQ(*parser.cursor(), '/');
}

TEST_F(XmlDocumentTest, SelectFirstFollowsOnlyTheFirstMatch)
{
    cXmlDocument doc(&g_GlobalHeap);
    ASSERT_EQ(parseMessage(doc, "<r><a><x/></a><a><b>2</b></a></r>"), "");
    EXPECT_EQ(doc.selectFirst("r/a/b"), nullptr);
    EXPECT_EQ(doc.selectFirst("r/a/x"), doc.getFirstChild()->getFirstChild()->getFirstChild());
    EXPECT_EQ(doc.selectFirst("r"), doc.getFirstChild());
    EXPECT_EQ(doc.selectFirst("R"), nullptr);
    EXPECT_EQ(doc.selectFirst("r/a/"), nullptr);
    cXmlNodeList list(&g_GlobalHeap);
    EXPECT_TRUE(doc.selectAll(list, "r/a/b"));
    ASSERT_EQ(list.count(), 1u);
    EXPECT_TRUE(list.at(0)->value().equals("2"));
    EXPECT_EQ(list.at(1), nullptr);
}

TEST_F(XmlDocumentTest, PredicatesMatchExactly)
{
    cXmlDocument doc(&g_GlobalHeap);
    ASSERT_EQ(parseMessage(doc,
                           "<r><item id=\"7\" n=\"0\"/><item id=\"77\" n=\"1\"/><item ID=\"7\" n=\"2\"/>"
                           "<item id=\"7\" n=\"3\"><sub/></item><other id=\"7\"/><item id=\"\" n=\"4\"/></r>"),
              "");
    cXmlNodeList list(&g_GlobalHeap);
    EXPECT_TRUE(doc.selectAll(list, "r/item[@id='7']"));
    ASSERT_EQ(list.count(), 2u);
    EXPECT_TRUE(list.at(0)->findAttribute("n")->value().equals("0"));
    EXPECT_TRUE(list.at(1)->findAttribute("n")->value().equals("3"));
    EXPECT_EQ(doc.selectFirst("r/item[@id='77']")->findAttribute("n")->value().length(), 1u);
    // Only the first item with id 7 is followed, and it has no sub.
    EXPECT_EQ(doc.selectFirst("r/item[@id='7']/sub"), nullptr);
    cXmlNodeList subs(&g_GlobalHeap);
    EXPECT_TRUE(doc.selectAll(subs, "r/item[@id='7']/sub"));
    ASSERT_EQ(subs.count(), 1u);
    EXPECT_EQ(subs.at(0), list.at(1)->getFirstChild());
    EXPECT_EQ(doc.selectFirst("r/item[@id='']")->findAttribute("n")->value().toInt(), 4);
    EXPECT_EQ(doc.selectFirst("r/item[@id='8']"), nullptr);
    // Malformed predicates match nothing and read nothing beyond the path.
    for (const char* path : {"r/item[", "r/item[@", "r/item[@id", "r/item[@id=", "r/item[@id='7'", "r/item]"})
        EXPECT_EQ(doc.selectFirst(path), nullptr) << path;
}

TEST_F(XmlDocumentTest, DeepTreesAreFreedWithoutRecursion)
{
    cXmlNode root = makeXmlElement("root");
    cXmlNode* n = &root;
    for (int i = 0; i < 100000; ++i) n = n->appendChild(makeXmlElement("d"));
    cXmlNode* copy = root.clone();
    ASSERT_NE(copy, nullptr);
    destroyXmlNode(copy);
}

}  // namespace
