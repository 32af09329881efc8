// Randomised and truncated input for the text XML parser, the text-XML
// archive and the table reader. Every input lies in a block of exactly its
// size, so a read past the end shows under AddressSanitizer; a text is either
// parsed or refused with one of the parser's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lib/archive/InputXmlArchive.h"
#include "lib/qtxtools/TableBinaryWriter.h"
#include "lib/string/text_heap_env.h"
#include "lib/text_mutation.h"
#include "lib/xml/TableBinary.h"
#include "lib/xml/XmlDocument.h"
#include "system/container/Array.h"

namespace {

using texttest::TextTest;
using texttest::textOf;

class TextXmlFuzz : public TextTest {};

const std::set<std::string>& knownMessages()
{
    static const std::set<std::string> m = {
        "Find EOF but not root node",
        "Invalid Xml statement.",
        "Invalid Tag closer. (comment)",
        "Invalid Tag closer.",
        "Find attribute name but not found attribute value.",
        "Find attribute value not use double quotation.",
        "Find attribute value not close.",
        "Invalid End Tag.",
        "Not match End Tag.",
        "Node Value is doubleness.",
        "Nesting too deep.",
    };
    return m;
}

const std::vector<std::string>& corpus()
{
    static const std::vector<std::string> c = {
        "<?xml version=\"1.0\"?>\n<!-- c --><root a=\"1\" b=\"x y\">\n  <item id=\"7\">text</item>\n  <empty/>\n</root>",
        "<r><value>1 2</value><value>-3</value><n>\"q s\" 0x10</n><z><y>5</y></z></r>",
        "<!DOCTYPE x=\"1\"><a>v<b/></a>",
        "<a><b><c><d><e>deep</e></d></c></b></a>",
    };
    return c;
}

std::string mutate(const std::string& s, std::mt19937& rng)
{
    static const std::string kInteresting("<>/?!\"= -\0\x81" "a\n", 13);
    return fuzztext::mutate(s, rng, kInteresting);
}

// Parses the text from a block of exactly its size; false when refused.
bool parseExact(cXmlDocument& doc, const std::string& text)
{
    std::unique_ptr<char[]> block(new char[text.size() ? text.size() : 1]);
    std::memcpy(block.get(), text.data(), text.size());
    try {
        return doc.parse(block.get(), text.size());
    } catch (const cString& message) {
        EXPECT_EQ(knownMessages().count(textOf(message)), 1u) << textOf(message);
        return false;
    }
}

TEST_F(TextXmlFuzz, ParserTakesTruncatedAndRandomTexts)
{
    std::mt19937 rng(1234);
    int parsed = 0;
    for (const std::string& base : corpus()) {
        for (size_t n = 0; n <= base.size(); ++n) {
            cXmlDocument doc(&g_GlobalHeap);
            parsed += parseExact(doc, base.substr(0, n));
            cContainerVector<char> out(&g_GlobalHeap);
            EXPECT_TRUE(writeXmlChildren(out, &doc));
        }
        for (int i = 0; i < 1500; ++i) {
            cXmlDocument doc(&g_GlobalHeap);
            parsed += parseExact(doc, mutate(base, rng));
            cXmlNodeList list(&g_GlobalHeap);
            doc.selectAll(list, "root/item[@id='7']");
            doc.selectFirst("r/value");
        }
    }
    for (int i = 0; i < 2000; ++i) {
        std::string noise(rng() % 64, '\0');
        for (char& c : noise) c = "<>/?!\"= a-\x82"[rng() % 11];
        cXmlDocument doc(&g_GlobalHeap);
        parsed += parseExact(doc, noise);
    }
    EXPECT_GT(parsed, 0);
}

TEST_F(TextXmlFuzz, ArchiveWalksWhateverItParsed)
{
    std::mt19937 rng(99);
    static const char* const kNames[] = {"r", "value", "n", "z", "y", "a", "root", "item"};
    for (const std::string& base : corpus()) {
        for (int i = 0; i < 800; ++i) {
            const std::string text = i == 0 ? base : mutate(base, rng);
            std::unique_ptr<char[]> block(new char[text.size() ? text.size() : 1]);
            std::memcpy(block.get(), text.data(), text.size());
            sys::InputXmlArchive archive;
            archive.open(block.get(), text.size());
            for (int step = 0; step < 40; ++step) {
                switch (rng() % 6) {
                case 0:
                case 1: archive.beginNode(kNames[rng() % 8], 0); break;
                case 2: archive.endNode("", 0); break;
                case 3: {
                    lib::i32 v = 0;
                    archive.serialize(v);
                    break;
                }
                case 4: {
                    lib::DynamicArray<char, sys::GlobalAllocator> s;
                    archive.readString(&s);
                    break;
                }
                default: {
                    lib::u8 u = 0;
                    lib::f32 f = 0;
                    archive.serialize(u);
                    archive.serialize(f);
                    break;
                }
                }
            }
        }
    }
}

TEST(TableBinaryFuzz, RandomAndTruncatedImages)
{
    qtxtools::TableBinaryWriter w(4);
    w.setColumnMap({3, 1, 0, 2});
    w.setKeyColumn(3);
    for (int r = 0; r < 12; ++r)
        w.addRow({"row" + std::to_string(r), r % 3 ? std::optional<std::string>(std::to_string(r * 7)) : std::nullopt,
                  "1 2 3", r % 2 ? "x" : "-1.5"});
    const std::vector<uint8_t> base = w.write();
    ASSERT_FALSE(base.empty());
    std::mt19937 rng(7);
    int accepted = 0;
    auto exercise = [&](const std::vector<uint8_t>& image) {
        std::unique_ptr<uint8_t[]> block(new uint8_t[image.size() ? image.size() : 1]);
        if (!image.empty()) std::memcpy(block.get(), image.data(), image.size());
        cTableBinary t;
        if (t.attach(block.get(), image.size()) == nullptr) return;
        ++accepted;
        char buffer[8];
        const uint32_t rows = t.getRowCount() < 40 ? t.getRowCount() + 2u : 40u;
        const uint32_t fields = t.getFieldCount() < 40 ? t.getFieldCount() + 2u : 40u;
        for (uint32_t r = 0; r < rows; ++r) {
            t.getRowName(uint16_t(r), buffer, sizeof buffer);
            for (uint32_t f = 0; f < fields; ++f) {
                float v[4];
                int64_t i = 0;
                t.getVec4(uint16_t(f), uint16_t(r), v);
                t.getI64(uint16_t(f), uint16_t(r), &i);
                t.getCellString(uint16_t(f), uint16_t(r), buffer, sizeof buffer);
            }
        }
        t.findRow("row5");
    };
    for (size_t n = 0; n <= base.size(); ++n) exercise(std::vector<uint8_t>(base.begin(), base.begin() + long(n)));
    for (int i = 0; i < 5000; ++i) {
        std::vector<uint8_t> image = base;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % image.size();
            if (rng() % 3 == 0 && at < 40) image[at] = uint8_t(rng() % 4 == 0 ? 0xFF : rng() & 0x3F);
            else image[at] = uint8_t(rng());
        }
        if (rng() % 4 == 0) image.resize(rng() % image.size());
        exercise(image);
    }
    EXPECT_GT(accepted, 0);
}

}  // namespace
