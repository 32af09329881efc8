// The text XML writer, and parse -> write -> parse.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib/string/text_heap_env.h"
#include "lib/xml/XmlDocument.h"

namespace {

using texttest::LimitedHeap;
using texttest::TextTest;
using texttest::textOf;

class XmlWriterTest : public TextTest {};

void parse(cXmlDocument& doc, const std::string& text)
{
    try {
        doc.parse(text.data(), text.size());
    } catch (const cString& message) {
        FAIL() << textOf(message) << " in " << text;
    }
}

std::string write(const cXmlNode* node)
{
    cContainerVector<char> out(&g_GlobalHeap);
    EXPECT_TRUE(writeXmlChildren(out, node));
    return textOf(out);
}

TEST_F(XmlWriterTest, FiveLineDocument)
{
    cXmlDocument doc(&g_GlobalHeap);
    parse(doc, "<?xml version=\"1.0\"?><root a=\"1\"><item>text</item><empty/></root>");
    EXPECT_EQ(write(&doc),
              "<?xml version=\"1.0\"?>\n"
              "<root a=\"1\">\n"
              "  <item>text</item>\n"
              "  <empty/>\n"
              "</root>\n");
}

TEST_F(XmlWriterTest, KindsAndIndentation)
{
    cXmlDocument doc(&g_GlobalHeap);
    parse(doc, "<a>v<b><c x=\"&amp;<\"/></b></a><!-- note --><!DOCTYPE k=\"1\">");
    cXmlNode* a = doc.getFirstChild();
    a->appendChild(makeXmlText("plain text"));
    // A node of kind 3 among the children leaves no line.
    cXmlNode* hidden = a->appendChild(makeXmlElement("hidden"));
    hidden->setKind(cXmlNode::kPlain);
    EXPECT_EQ(write(&doc),
              "<a>\n"  // value and children: the children only
              "  <b>\n"
              "    <c x=\"&amp;<\"/>\n"  // nothing escaped
              "  </b>\n"
              "  plain text\n"
              "</a>\n"
              "<!-- note -->\n"
              "<!DOCTYPE k=\"1\"!>\n");
    // Children of an inner node are indented by its ancestors.
    EXPECT_EQ(write(a->getFirstChild()), "    <c x=\"&amp;<\"/>\n");
    EXPECT_EQ(write(a->getFirstChild()->getFirstChild()), "");
}

TEST_F(XmlWriterTest, AppendsToTheOutputAndRefusesNull)
{
    cContainerVector<char> out(&g_GlobalHeap);
    out.insert(0, "head:", 5);
    cXmlNode e = makeXmlElement("e");
    e.appendChild(makeXmlElement("x"));
    EXPECT_TRUE(writeXmlChildren(out, &e));
    EXPECT_EQ(textOf(out), "head:<x/>\n");
    EXPECT_FALSE(writeXmlChildren(out, nullptr));
    EXPECT_EQ(textOf(out), "head:<x/>\n");
    // An output that cannot grow is left as it was.
    LimitedHeap heap(0);
    cContainerVector<char> refused(&heap);
    EXPECT_FALSE(writeXmlChildren(refused, &e));
    EXPECT_EQ(refused.size(), 0u);
}

TEST_F(XmlWriterTest, LongNamesAndTextsAreWrittenWhole)
{
    const std::string name(5000, 'n');
    const std::string value(3000, 'v');
    cXmlNode root = makeXmlElement("root");
    cXmlNode* e = root.appendChild(makeXmlElement(name.c_str()));
    e->value() = value.c_str();
    cXmlAttribute attribute(name.c_str(), &g_GlobalHeap);
    attribute.value() = value.c_str();
    e->appendAttribute(attribute);
    EXPECT_EQ(write(&root), "<" + name + " " + name + "=\"" + value + "\">" + value + "</" + name + ">\n");
}

// A random document of elements with attributes, values or children, and
// comments, written as text.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    std::string document()
    {
        std::string s;
        if (rng_() % 2) s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        const int top = 1 + int(rng_() % 3);
        for (int i = 0; i < top; ++i) {
            if (rng_() % 3 == 0) s += "<!--" + word() + " -- " + word() + "-->";
            element(s, 0);
        }
        return s;
    }

private:
    std::string word()
    {
        static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.:";
        std::string w(1 + rng_() % 8, 'a');
        for (char& c : w) c = kChars[rng_() % (sizeof kChars - 1)];
        return w;
    }
    std::string text()
    {
        // Anything but "<", starting with no white space.
        static const char kChars[] = "abc xyz 012 &;'\"=/?!>\t\x82\xA0";
        std::string t = word();
        const int n = int(rng_() % 12);
        for (int i = 0; i < n; ++i) t += kChars[rng_() % (sizeof kChars - 1)];
        return t;
    }
    void element(std::string& s, int depth)
    {
        const std::string name = word();
        s += "<" + name;
        const int attributes = int(rng_() % 4);
        for (int i = 0; i < attributes; ++i) s += (rng_() % 2 ? " " : "  ") + word() + "=\"" + word() + "\"";
        const int shape = depth > 5 ? int(rng_() % 2) : int(rng_() % 3);
        if (shape == 0) {
            s += rng_() % 2 ? "/>" : "></" + name + ">";
        } else if (shape == 1) {
            s += ">" + text() + "</" + name + " >";
        } else {
            s += ">";
            const int children = 1 + int(rng_() % 4);
            for (int i = 0; i < children; ++i) {
                if (rng_() % 5 == 0) s += "<!--" + text() + "-->";
                s += rng_() % 2 ? "\n" : "";
                element(s, depth + 1);
            }
            s += "</" + name + ">";
        }
    }

    std::mt19937 rng_;
};

void expectSameTree(const cXmlNode* a, const cXmlNode* b, const std::string& where)
{
    ASSERT_EQ(a->getKind(), b->getKind()) << where;
    ASSERT_EQ(textOf(a->name()), textOf(b->name())) << where;
    ASSERT_EQ(textOf(a->value()), textOf(b->value())) << where;
    ASSERT_EQ(a->attributeCount(), b->attributeCount()) << where;
    for (size_t i = 0; i < a->attributeCount(); ++i) {
        ASSERT_EQ(textOf(a->attributeAt(i)->name()), textOf(b->attributeAt(i)->name())) << where;
        ASSERT_EQ(textOf(a->attributeAt(i)->value()), textOf(b->attributeAt(i)->value())) << where;
    }
    const cXmlNode* x = a->getFirstChild();
    const cXmlNode* y = b->getFirstChild();
    for (; x && y; x = x->getNextSibling(), y = y->getNextSibling()) expectSameTree(x, y, where);
    ASSERT_EQ(x == nullptr, y == nullptr) << where;
}

TEST_F(XmlWriterTest, ParseWriteParseGivesTheSameTree)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        const std::string text = Generator(seed).document();
        cXmlDocument first(&g_GlobalHeap);
        parse(first, text);
        const std::string written = write(&first);
        cXmlDocument second(&g_GlobalHeap);
        parse(second, written);
        expectSameTree(&first, &second, "seed " + std::to_string(seed) + ": " + text);
        // Writing is stable from then on.
        EXPECT_EQ(write(&second), written);
    }
}

}  // namespace
