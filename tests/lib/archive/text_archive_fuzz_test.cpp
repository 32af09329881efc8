// Randomised corrupt input for the text archive reader and the values read
// through it. Each text lies in a heap block of exactly its length (no
// terminator), so a read past the end shows under AddressSanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lib/archive/TextArchive.h"
#include "lib/hash/Crc32.h"
#include "lib/serialize/Serializable.h"
#include "lib/serialize/serial_env.h"
#include "lib/text_mutation.h"

namespace {

using serialtest::SerialTest;

std::string hexCode(const char* typeName)
{
    char t[16];
    std::snprintf(t, sizeof t, "0x%x", CalcCrc32String(typeName));
    return t;
}

std::vector<std::string> corpus()
{
    return {
        "-3 0xff 1",
        "0.5 100 0 -0.25 .5 5.",
        "\"a b\" \"\" plain \"q\\\"x\" \"\x81\x5C\"",
        "0x2 a " + hexCode("int") + " 5 b " + hexCode("cVec3") + " 1 0.5 -2",
        "0x1 n " + hexCode("DynamicStringArray") + " 0x3 x \"y z\" w",
        "0x1 m " + hexCode("sys::MetaParam") + " 0x1 k " + hexCode("double") + " 2.5",
        "18446744073709551617 -0x10 0X1F 1e3",
        "0x3 " + hexCode("DynamicIntArray") + " 10 20 30",
    };
}

std::string mutate(const std::string& s, std::mt19937& rng)
{
    static const std::string kInteresting(" \"\\\x81\xE0-+.x09\0f", 13);
    return fuzztext::mutate(s, rng, kInteresting);
}

void readEverything(const char* begin, const char* end, std::mt19937& rng)
{
    lib::TextInputArchive in(begin, end);
    for (int step = 0; step < 12; ++step) {
        switch (rng() % 8) {
        case 0: {
            lib::u64 v;
            in.serialize(v);
            break;
        }
        case 1: {
            lib::i8 v;
            in.serialize(v);
            break;
        }
        case 2: {
            double v;
            in.serialize(v);
            break;
        }
        case 3: {
            float v;
            in.serialize(v);
            break;
        }
        case 4: {
            bool v;
            in.serialize(v);
            break;
        }
        case 5: {
            lib::StaticArray<char, 6> s;
            if (in.readString(&s)) {
                EXPECT_EQ(s[s.size() - 1], '\0');
            }
            break;
        }
        case 6: {
            lib::DynamicArray<char, sys::GlobalAllocator> s;
            if (in.readString(&s)) {
                EXPECT_EQ(s[s.size() - 1], '\0');
            }
            break;
        }
        default: {
            lib::MetaParam p;
            p.serialize(in);
            break;
        }
        }
        ASSERT_GE(in.cursor(), in.begin());
        ASSERT_LE(in.cursor(), in.end());
    }
}

TEST_F(SerialTest, TextReaderSurvivesCorruptInput)
{
    std::mt19937 rng(20261217);
    const std::vector<std::string> seeds = corpus();
    for (int round = 0; round < 1000; ++round) {
        const std::string text = mutate(seeds[size_t(round) % seeds.size()], rng);
        // Exactly the text's bytes, no terminator behind them.
        std::unique_ptr<char[]> exact(new char[text.size() ? text.size() : 1]);
        std::memcpy(exact.get(), text.data(), text.size());
        readEverything(exact.get(), exact.get() + text.size(), rng);

        // The zero-terminated forms stop at the first zero byte.
        const std::string terminated(text.c_str());
        lib::MetaParam p;
        lib::MetaParam::Value any;
        lib::TextInputArchive a(terminated.c_str());
        p.serialize(a);
        lib::TextInputArchive b(terminated.c_str());
        any.serialize(b);
        lib::sany_detail::SerializableAnyImplT<lib::DynamicStringArray> strings{lib::DynamicStringArray{}};
        strings.readText(terminated.c_str());
        int i = 0;
        lib::fromText(i, terminated.c_str());
        double d = 0;
        lib::fromText(d, terminated.c_str());
    }
}

}  // namespace
