// Text XML parsing against pugixml (the reference peer): the same generated
// 1 MB document parsed into a tree and the tree freed, alternated in one
// process. vs_pugixml = pugixml's time / ours (above 1: we are faster).
//
// Natural-order sorting against glibc's strverscmp: 100,000 generated names
// sorted with each comparator from the same shuffled order.
// vs_strverscmp = strverscmp's time / ours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <malloc.h>
#include <pugixml.hpp>
#include <random>
#include <string>
#include <vector>

#include "lib/text/Multibyte.h"
#include "lib/xml/XmlDocument.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace {

using Clock = std::chrono::steady_clock;

// The global heap with "GLOBAL" (64 MiB) under it, made once. The C
// allocator keeps freed memory (no trimming, no separate mappings), so that
// neither side pays page faults for memory the other side gave back.
bool heapsReady()
{
    static const bool ready = mallopt(M_TRIM_THRESHOLD, 512 << 20) && mallopt(M_MMAP_THRESHOLD, 64 << 20) &&
                              Hw::cHeapGlobal::create(std::size_t(160) << 20, "ALL RESOURCE") &&
                              g_GlobalHeap.create(std::size_t(64) << 20, &Hw::cHeapGlobal::GetInstance(), "GLOBAL");
    return ready;
}

const std::string& document()
{
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\"?>\n<!-- generated -->\n<Root version=\"2\">\n";
        for (int g = 0; s.size() < (1u << 20) - 200; ++g) {
            s += "  <group" + std::to_string(g) + " name=\"g" + std::to_string(g) + "\">\n";
            for (int i = 0; i < 50; ++i) {
                const std::string id = std::to_string(g * 50 + i);
                s += "    <item id=\"" + id + "\" scale=\"" + std::to_string(0.25 * i) + "\" name=\"item" + id +
                     "\">" + std::to_string(i % 7) + " 1.5 -2</item>\n";
            }
            s += "    <empty/>\n  </group" + std::to_string(g) + ">\n";
        }
        s += "</Root>\n";
        return s;
    }();
    return text;
}

size_t oursOnce(const std::string& text, Hw::cHeap* heap)
{
    cXmlDocument doc(heap);
    doc.parse(text.data(), text.size());
    return doc.getLastChild()->attributeCount();
}

size_t pugiOnce(const std::string& text)
{
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_pi | pugi::parse_comments);
    return size_t(doc.last_child().first_attribute() ? 1 : 0);
}

// Runs both sides once per iteration, taking turns at going first, and
// reports their average times and vs_<peer> from each side's fastest run
// (the machine is shared; the fastest runs are the least disturbed).
template <class Ours, class Peer>
void alternate(benchmark::State& state, const char* peerName, Ours ours, Peer peer)
{
    Clock::duration total[2] = {};
    Clock::duration best[2] = {Clock::duration::max(), Clock::duration::max()};
    bool oursFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (turn == 0) == oursFirst ? 0 : 1;
            const auto t0 = Clock::now();
            if (side == 0) ours();
            else peer();
            const Clock::duration d = Clock::now() - t0;
            total[side] += d;
            if (d < best[side]) best[side] = d;
        }
        oursFirst = !oursFirst;
    }
    using Micro = std::chrono::duration<double, std::micro>;
    state.counters[std::string("vs_") + peerName] = double(best[1].count()) / double(best[0].count());
    state.counters["ours_us"] = benchmark::Counter(Micro(total[0]).count(), benchmark::Counter::kAvgIterations);
    state.counters[std::string(peerName) + "_us"] =
        benchmark::Counter(Micro(total[1]).count(), benchmark::Counter::kAvgIterations);
}

// Nodes and strings on the variable heap "GLOBAL".
void BM_TextXmlParse(benchmark::State& state)
{
    if (!heapsReady()) {
        state.SkipWithError("no heaps");
        return;
    }
    const std::string& text = document();
    alternate(
        state, "pugixml", [&] { benchmark::DoNotOptimize(oursOnce(text, &g_GlobalHeap)); },
        [&] { benchmark::DoNotOptimize(pugiOnce(text)); });
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_TextXmlParse)->Unit(benchmark::kMillisecond);

// Nodes and strings on a one-time heap, reset after each document.
void BM_TextXmlParseOneTimeHeap(benchmark::State& state)
{
    if (!heapsReady()) {
        state.SkipWithError("no heaps");
        return;
    }
    static Hw::cHeapOneTime arena;
    if (!arena.isCreated() && !arena.create(std::size_t(64) << 20, &Hw::cHeapGlobal::GetInstance(), "PARSE")) {
        state.SkipWithError("no arena");
        return;
    }
    const std::string& text = document();
    alternate(
        state, "pugixml",
        [&] {
            benchmark::DoNotOptimize(oursOnce(text, &arena));
            arena.initialize();
        },
        [&] { benchmark::DoNotOptimize(pugiOnce(text)); });
}
BENCHMARK(BM_TextXmlParseOneTimeHeap)->Unit(benchmark::kMillisecond);

std::vector<std::string> names()
{
    std::mt19937 rng(42);
    static const char* const kStems[] = {"file", "File", "tex_", "model", "em", "pl", "scene", "v", "a", "track"};
    std::vector<std::string> out;
    out.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        std::string s = kStems[rng() % 10];
        s += std::to_string(rng() % 5000);
        if (rng() % 2) s += "_part" + std::to_string(rng() % 40);
        if (rng() % 3 == 0) s += ".v" + std::to_string(rng() % 12) + "." + std::to_string(rng() % 100);
        s += rng() % 2 ? ".dat" : ".bxm";
        out.push_back(std::move(s));
    }
    return out;
}

void BM_NaturalSort(benchmark::State& state)
{
    // The names lie one after another in one block, terminated, in the
    // shuffled order.
    static const std::vector<char> block = [] {
        std::vector<char> b;
        for (const std::string& s : names()) b.insert(b.end(), s.c_str(), s.c_str() + s.size() + 1);
        return b;
    }();
    std::vector<const char*> shuffled;
    for (const char* p = block.data(); p < block.data() + block.size(); p += std::strlen(p) + 1) shuffled.push_back(p);
    std::vector<const char*> work;
    alternate(
        state, "strverscmp",
        [&] {
            work = shuffled;
            std::sort(work.begin(), work.end(),
                      [](const char* a, const char* b) { return lib::naturalCompareText(a, b) < 0; });
            benchmark::DoNotOptimize(work.data());
        },
        [&] {
            work = shuffled;
            std::sort(work.begin(), work.end(), [](const char* a, const char* b) { return strverscmp(a, b) < 0; });
            benchmark::DoNotOptimize(work.data());
        });
    state.counters["names"] = double(shuffled.size());
}
BENCHMARK(BM_NaturalSort)->Unit(benchmark::kMillisecond);

}  // namespace
