// The reader of our shader files: every table, name and register checked
// against the bytes and the stage's limits.
#include "hw/device/ShaderContainer.h"
#include "support/shader_fixture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using testsupport::floatConstant;
using testsupport::samplerConstant;

namespace {

void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}
void put16(std::string& s, size_t at, uint16_t v)
{
    s[at] = char(v);
    s[at + 1] = char(v >> 8);
}

std::string sample()
{
    return testsupport::shaderFile(1, {floatConstant("g_Colour", 3), samplerConstant("g_SamplerTexture", 0, 2)});
}

}  // namespace

TEST(ShaderContainer, ReadsWhatTheWriterWrote)
{
    const std::string file = sample();
    Hw::ShaderContainer c;
    std::string why;
    ASSERT_TRUE(Hw::readShaderContainer(file.data(), file.size(), "x.pso", c, &why)) << why;
    EXPECT_EQ(c.stage, 1u);
    EXPECT_EQ(c.glsl, "#version 450 core\nvoid main() {}\n");
    ASSERT_EQ(c.table.constants().size(), 2u);
    Hw::ShaderConstantDesc d;
    ASSERT_TRUE(c.table.getConstantByName("g_SamplerTexture[1]", &d));
    EXPECT_EQ(d.registerIndex, 1u);
    EXPECT_EQ(d.registerCount, 1u);
    EXPECT_FALSE(c.table.getConstantByName("g_SamplerTexture[2]", &d));
    EXPECT_FALSE(c.table.getConstantByName("g_SamplerTexture[x]", &d));
    EXPECT_FALSE(c.table.getConstantByName("g_SamplerTexture[]", &d));
}

TEST(ShaderContainer, RefusesDamagedFilesNamingThem)
{
    const std::string good = sample();
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Header fields: 12 size, 16 count, 20 table, 24 names, 28 names size,
    // 32 text, 36 text size; records from 40, 16 bytes each.
    const std::vector<Case> cases = {
        {"truncated header", [](std::string& s) { s.resize(20); }},
        {"truncated body", [](std::string& s) { s.resize(s.size() - 5); }},
        {"magic", [](std::string& s) { s[0] = 'X'; }},
        {"version", [](std::string& s) { put32(s, 4, 2); }},
        {"stage", [](std::string& s) { put32(s, 8, 2); }},
        {"size field", [](std::string& s) { put32(s, 12, uint32_t(s.size() + 1)); }},
        {"table past the end", [](std::string& s) { put32(s, 16, 1000); }},
        {"huge count", [](std::string& s) { put32(s, 16, 0xFFFFFFFFu); }},
        {"table offset", [](std::string& s) { put32(s, 20, uint32_t(s.size() - 8)); }},
        {"names past the end", [](std::string& s) { put32(s, 28, 0x7FFFFFFFu); }},
        {"text past the end", [](std::string& s) { put32(s, 36, uint32_t(s.size())); }},
        {"empty text", [](std::string& s) { put32(s, 36, 0); }},
        {"name offset past the area", [](std::string& s) { put32(s, 40, 1000); }},
        {"unterminated name", [](std::string& s) {
             const uint32_t names = uint32_t(uint8_t(s[24])) | uint32_t(uint8_t(s[25])) << 8;
             const uint32_t size = uint32_t(uint8_t(s[28]));
             s[names + size - 1] = 'x';
         }},
        {"float registers past 224", [](std::string& s) { put16(s, 46, 223), put16(s, 48, 2); }},
        {"samplers past 16", [](std::string& s) { put16(s, 56 + 6, 15); }},
        {"zero elements", [](std::string& s) { put16(s, 50, 0); }},
        {"elements above registers", [](std::string& s) { put16(s, 50, 2); }},
        {"register set", [](std::string& s) { put16(s, 44, 1); }},
        {"sampler type in float set", [](std::string& s) { put16(s, 54, 12); }},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        c.damage(bad);
        Hw::ShaderContainer out;
        std::string why;
        EXPECT_FALSE(Hw::readShaderContainer(bad.data(), bad.size(), "broken.pso", out, &why)) << c.what;
        EXPECT_NE(why.find("\"broken.pso\""), std::string::npos) << c.what << ": " << why;
    }
    // A vertex program may use all 256 registers, a pixel program not.
    const std::string vertex = testsupport::shaderFile(0, {floatConstant("g_All", 0, 256)});
    const std::string pixel = testsupport::shaderFile(1, {floatConstant("g_All", 0, 256)});
    Hw::ShaderContainer out;
    EXPECT_TRUE(Hw::readShaderContainer(vertex.data(), vertex.size(), "v.vso", out));
    EXPECT_FALSE(Hw::readShaderContainer(pixel.data(), pixel.size(), "p.pso", out));
}

// Random damage never reads outside the bytes (run under AddressSanitizer).
TEST(ShaderContainer, FuzzedFilesAreReadSafely)
{
    const std::string good = sample();
    std::mt19937 rng(1234);
    for (int round = 0; round < 20000; ++round) {
        std::string bad = good;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % bad.size();
            switch (rng() % 3) {
            case 0: bad[at] = char(rng()); break;
            case 1: bad[at] ^= char(1u << (rng() % 8)); break;
            default: bad.resize(at + 1); break;
            }
        }
        // The bytes live in their own allocation, so any overrun is seen.
        std::vector<char> bytes(bad.begin(), bad.end());
        Hw::ShaderContainer out;
        if (Hw::readShaderContainer(bytes.data(), bytes.size(), "fuzz.pso", out)) {
            for (const auto& c : out.table.constants()) EXPECT_LE(c.registerIndex + c.registerCount, 256u);
        }
    }
}
