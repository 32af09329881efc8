// Number text parsing against std::from_chars on the same texts, measured in
// the same run: one million numbers of mixed forms (signed decimal integers,
// hexadecimal after "0x", fractions with and without sign or leading point).
// vs_from_chars = from_chars' time / ours (above 1: we are faster).
#include "lib/text/NumberText.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Form : uint8_t { Decimal, Hex, Fraction };

struct Token {
    uint32_t begin;
    uint32_t end;
    Form form;
};

struct Texts {
    std::string bytes;
    std::vector<Token> tokens;

    Texts()
    {
        std::mt19937_64 gen(20261217);
        char buffer[64];
        constexpr int kCount = 1000000;
        tokens.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            int n = 0;
            Form form;
            switch (gen() % 3) {
            case 0: {
                const int64_t v = int64_t(gen() % 2000000001) - 1000000000;
                n = std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
                form = Form::Decimal;
                break;
            }
            case 1:
                n = std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(gen() >> (gen() % 56)));
                form = Form::Hex;
                break;
            default: {
                const double v = double(int64_t(gen() % 2000000) - 1000000) / double(1 + gen() % 1000);
                n = std::snprintf(buffer, sizeof buffer, "%f", v);
                form = Form::Fraction;
                break;
            }
            }
            tokens.push_back({uint32_t(bytes.size()), uint32_t(bytes.size() + size_t(n)), form});
            bytes.append(buffer, size_t(n));
            bytes.push_back(' ');
        }
    }
};

const Texts& texts()
{
    static const Texts t;
    return t;
}

double parseOurs(const Texts& t)
{
    const char* base = t.bytes.data();
    double sum = 0;
    for (const Token& k : t.tokens) {
        if (k.form == Form::Fraction) {
            double d = 0;
            lib::parseReal(&d, base + k.begin, base + k.end);
            sum += d;
        } else {
            int64_t v = 0;
            lib::parseInteger(&v, base + k.begin, base + k.end);
            sum += double(v);
        }
    }
    return sum;
}

double parsePeer(const Texts& t)
{
    const char* base = t.bytes.data();
    double sum = 0;
    for (const Token& k : t.tokens) {
        const char* b = base + k.begin;
        const char* e = base + k.end;
        switch (k.form) {
        case Form::Fraction: {
            double d = 0;
            std::from_chars(b, e, d, std::chars_format::fixed);
            sum += d;
            break;
        }
        case Form::Hex: {
            uint64_t v = 0;
            std::from_chars(b + 2, e, v, 16);
            sum += double(int64_t(v));
            break;
        }
        default: {
            int64_t v = 0;
            std::from_chars(b, e, v);
            sum += double(v);
            break;
        }
        }
    }
    return sum;
}

void BM_NumberTextMillionMixed(benchmark::State& state)
{
    const Texts& t = texts();
    if (parseOurs(t) != parsePeer(t)) {
        state.SkipWithError("the two parsers disagree");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double oursNs = 0, peerNs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(parseOurs(t));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(parsePeer(t));
        const auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        peerNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double items = double(state.iterations()) * double(t.tokens.size());
    state.counters["ns_ours"] = oursNs / items;
    state.counters["ns_from_chars"] = peerNs / items;
    state.counters["vs_from_chars"] = peerNs / oursNs;
}
BENCHMARK(BM_NumberTextMillionMixed)->Unit(benchmark::kMillisecond);

}  // namespace
