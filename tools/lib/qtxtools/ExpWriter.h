#pragma once
// Writes expression files (".exp") byte-exact from tables in code: the
// 20-byte header (word 0 zero, word 4 one, entry table offset, entry count,
// curve table offset), the 12-byte entries, each entry's tokens, the 8-byte
// curve records and their 16-byte keys. Bytes the reader does not read are
// zero. See docs/formats/expression.md.
#include <cstdint>
#include <vector>

namespace qtxtools {

struct ExpToken {
    uint8_t kind = 0;
    uint8_t a = 0;
    int16_t b = 0;
    float c = 0.0f;
    bool wide = false;  // a 16-byte curve token (the curve and its closing token)

    static ExpToken end() { return {0}; }
    static ExpToken open() { return {1}; }
    static ExpToken close() { return {2}; }
    static ExpToken channel(int16_t part, uint8_t channel) { return {3, channel, part}; }
    static ExpToken number(float v) { return {4, 0, 0, v}; }
    static ExpToken op(int16_t code) { return {5, 0, code}; }
    static ExpToken function(int16_t code, uint8_t args) { return {6, args, code}; }
    static ExpToken curve(int16_t number) { return {8, 0, number, 0.0f, true}; }
    static ExpToken curveClose() { return {2, 0, 0, 0.0f, true}; }
};

struct ExpEntry {
    int16_t part = 0;
    uint8_t channel = 0;
    std::vector<ExpToken> tokens;  // written as given (close with end())
};

struct ExpCurve {
    struct Key {
        float x, value, in, out;
    };
    std::vector<Key> keys;
};

struct ExpDescription {
    std::vector<ExpEntry> entries;
    std::vector<ExpCurve> curves;
};

std::vector<uint8_t> writeExp(const ExpDescription& d);

}  // namespace qtxtools
