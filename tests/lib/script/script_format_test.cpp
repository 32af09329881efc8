#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace {

struct Args {
    std::vector<uint32_t> words;
    Args& word(uint32_t w)
    {
        words.push_back(w);
        return *this;
    }
    Args& real(double d)
    {
        uint32_t w[2];
        std::memcpy(w, &d, 8);
        words.push_back(w[0]);
        words.push_back(w[1]);
        return *this;
    }
};

std::string format(const char* f, const Args& a, size_t outSize = 256, const lib::ScriptContext* memory = nullptr)
{
    std::vector<char> out(outSize + 1, '#');
    size_t n = lib::formatScriptText(out.data(), outSize, f, a.words.data(), a.words.size(), memory);
    if (outSize == 0) {
        EXPECT_EQ(out[0], '#');
        return {};
    }
    EXPECT_EQ(std::strlen(out.data()), n);
    EXPECT_EQ(out[outSize], '#');  // nothing past the given size
    return std::string(out.data());
}

}  // namespace

TEST(ScriptFormat, ConversionsTakeWordsAndDoubles)
{
    struct Case {
        const char* format;
        Args args;
        const char* expected;
    } cases[] = {
        {"%5.2f|%d", Args().real(3.14159).word(7), " 3.14|7"},
        {"%%d", Args().word(5), "%d"},
        {"a%db%uc", Args().word(uint32_t(-2)).word(uint32_t(-2)), "a-2b4294967294c"},
        {"%08X %x %o", Args().word(0xBEEF).word(255).word(8), "0000BEEF ff 10"},
        {"%c%c", Args().word('o').word('k'), "ok"},
        {"%hd %hhu", Args().word(0x18000).word(300), "-32768 44"},
        {"%ld %lld", Args().word(uint32_t(-1)).word(3), "-1 3"},
        {"%e|%G", Args().real(1500.0).real(0.5), "1.500000e+03|0.5"},
        {"%-4d|", Args().word(1), "1   |"},
        {"%d %d", Args().word(1), "1 0"},  // missing words read as 0
        {"no conversion", Args(), "no conversion"},
        {"tail %", Args().word(1), "tail "},    // ends inside a conversion
        {"tail %5.", Args().word(1), "tail "},
        {"%n%d", Args().word(1), "%n%d"},    // refused conversions are written as text
        {"%*d", Args().word(1), "%*d"},
        {"%1$d", Args().word(1), "%1$d"},
        {"%p %d", Args().word(1), "%p %d"},
        {"%99999d", Args().word(1), "%99999d"},
        {"%5%d", Args().word(1), "%d"},
    };
    for (const Case& c : cases) EXPECT_EQ(format(c.format, c.args), c.expected) << c.format;
}

TEST(ScriptFormat, OutputIsBoundedAndTerminated)
{
    EXPECT_EQ(format("%d-%d", Args().word(12345).word(678), 6), "12345");
    EXPECT_EQ(format("abcdef", Args(), 4), "abc");
    EXPECT_EQ(format("%1000d", Args().word(7), 10), "         ");
    EXPECT_EQ(format("abc", Args(), 1), "");
    format("abc", Args(), 0);  // writes nothing at all

    // A conversion over 255 bytes is written as text; the next one still
    // takes its own word.
    std::string longSpec = "%" + std::string(300, '-') + "d";
    std::string f = longSpec + "|%d";
    EXPECT_EQ(format(f.c_str(), Args().word(1).word(2), 1024), longSpec + "|2");
}

TEST(ScriptFormat, TextsComeFromScriptMemory)
{
    scripttest::Script s;
    uint32_t at = s.w.constantText("world");
    s.w.op(0);
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(s.start());
    uint32_t address = s.module.constBase() + at;
    EXPECT_EQ(format("hello %s", Args().word(address), 256, &s.ctx), "hello world");
    EXPECT_EQ(format("[%.3s]", Args().word(address), 256, &s.ctx), "[wor]");
    EXPECT_EQ(format("%s", Args().word(0x1234), 256, &s.ctx), "(null)");
    EXPECT_EQ(format("%s", Args().word(address), 256, nullptr), "(null)");
}
