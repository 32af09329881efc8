// Binary XML reading against text XML with pugixml (the reference peer):
// attach a 10,000-node ".bxm" image and do findChild and typed attribute
// reads, versus parsing the same document as text and doing the same lookups.
// vs_pugixml = pugixml's time / ours (above 1: we are faster).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "lib/xml/XmlBinary.h"
#include "lib/xml/XmlTree.h"

namespace {

constexpr int kGroups = 99;
constexpr int kItems = 100;  // 1 root + 99 groups + 9,900 items = 10,000 nodes

struct Documents {
    std::vector<uint8_t> bxm;
    std::string text;
    std::vector<std::string> groupNames;
};

const Documents& documents()
{
    static const Documents docs = [] {
        Documents d;
        cXmlTree tree;
        tree.setNodeName(0, "Root");
        d.text = "<Root>";
        for (int g = 0; g < kGroups; ++g) {
            d.groupNames.push_back("group" + std::to_string(g));
            const int32_t group = tree.addChild(0, d.groupNames.back().c_str());
            d.text += "<" + d.groupNames.back() + ">";
            for (int i = 0; i < kItems; ++i) {
                const int32_t item = tree.addChild(group, "item");
                const std::string id = std::to_string(g * kItems + i);
                const std::string scale = std::to_string(0.25 * i);
                const std::string value = std::to_string(i % 7) + " 1.5 -2";
                tree.setAttribute(item, "id", id);
                tree.setAttribute(item, "scale", scale);
                tree.setAttribute(item, "name", "item" + id);
                tree.setNodeValue(item, value);
                d.text += "<item id=\"" + id + "\" scale=\"" + scale + "\" name=\"item" + id + "\">" + value +
                          "</item>";
            }
            d.text += "</" + d.groupNames.back() + ">";
        }
        d.text += "</Root>";
        tree.writeBinary(d.bxm);
        return d;
    }();
    return docs;
}

double oursOnce(const Documents& d)
{
    cXmlBinary xml;
    xml.attach(d.bxm.data(), uint32_t(d.bxm.size()));
    double sum = 0;
    for (const std::string& name : d.groupNames) {
        const int32_t group = xml.findChild(xml.getRoot(), name.c_str());
        const int32_t count = xml.getChildCount(group);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t item = xml.getChild(group, i);
            int32_t id = 0;
            float scale = 0;
            float v[3] = {};
            xml.getValueI32(xml.findAttribute(item, "id"), &id);
            xml.getValueF32(xml.findAttribute(item, "scale"), &scale);
            xml.getNodeValueVec3(item, v);
            sum += id + scale + v[0];
        }
    }
    return sum;
}

double pugiOnce(const Documents& d)
{
    pugi::xml_document doc;
    doc.load_buffer(d.text.data(), d.text.size());
    const pugi::xml_node root = doc.child("Root");
    double sum = 0;
    for (const std::string& name : d.groupNames) {
        for (const pugi::xml_node item : root.child(name.c_str()).children()) {
            const int id = item.attribute("id").as_int();
            const float scale = item.attribute("scale").as_float();
            // The three components, split on spaces as the binary reader does.
            float v[3] = {};
            const char* p = item.child_value();
            for (int k = 0; k < 3 && p != nullptr; ++k) {
                v[k] = float(std::strtod(p, nullptr));
                p = std::strchr(p, ' ');
                if (p != nullptr)
                    while (*p == ' ') ++p;
            }
            sum += id + scale + v[0];
        }
    }
    return sum;
}

// Runs both sides in turn each iteration; reports vs_pugixml and both
// sides' time per pass.
template <class Ours, class Peer>
void alternate(benchmark::State& state, Ours ours, Peer peer)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{};
    Clock::duration peerTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        peer();
        const auto t2 = Clock::now();
        oursTime += t1 - t0;
        peerTime += t2 - t1;
    }
    state.counters["vs_pugixml"] = double(peerTime.count()) / double(oursTime.count());
    state.counters["ours_us"] = benchmark::Counter(std::chrono::duration<double, std::micro>(oursTime).count(),
                                                   benchmark::Counter::kAvgIterations);
    state.counters["pugixml_us"] = benchmark::Counter(std::chrono::duration<double, std::micro>(peerTime).count(),
                                                      benchmark::Counter::kAvgIterations);
}

void BM_BxmFindChildAndTypedAttributes(benchmark::State& state)
{
    const Documents& d = documents();
    alternate(
        state, [&] { benchmark::DoNotOptimize(oursOnce(d)); }, [&] { benchmark::DoNotOptimize(pugiOnce(d)); });
    state.counters["nodes"] = 1 + kGroups + kGroups * kItems;
}
BENCHMARK(BM_BxmFindChildAndTypedAttributes)->Unit(benchmark::kMicrosecond);

// Attaching the image (with its checks) against parsing the same document
// as text, nothing read.
void BM_BxmAttachVsPugiLoad(benchmark::State& state)
{
    const Documents& d = documents();
    alternate(
        state,
        [&] {
            cXmlBinary xml;
            benchmark::DoNotOptimize(xml.attach(d.bxm.data(), uint32_t(d.bxm.size())));
        },
        [&] {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_buffer(d.text.data(), d.text.size()));
        });
}
BENCHMARK(BM_BxmAttachVsPugiLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
