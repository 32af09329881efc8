#pragma once
// A small skeleton model and random motions for the pose tests: part
// records with base positions, play nodes enrolled in a pose context.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <span>
#include <vector>

#include "animation/NodePlay.h"
#include "animation/PoseContext.h"
#include "animation_test_support.h"
#include "model/ModelData.h"
#include "model/Obj.h"
#include "motion_fixture.h"

namespace animtest {

using Animation::Motion::MotionPlayer;
using Animation::Motion::NodePlay;

// Model data of bones with part numbers 0 to 255 and their positions
// relative to their parents: the 32-byte bone records and the three-level
// part-index table of a model file.
struct TestModelData {
    std::vector<uint8_t> bones;
    std::vector<uint16_t> table;
    cModelData data;

    // Model-space positions (bone bytes 20-31) are given or zero.
    void set(const std::vector<int16_t>& numbers, const std::vector<Hw::cVec4>& positions,
             const std::vector<Hw::cVec4>& modelPositions = {})
    {
        bones.assign(numbers.size() * 32, 0);
        table.assign(32 + 256, 0xFFFF);
        table[0] = 16;
        for (int hi = 0; hi < 16; ++hi) table[16 + hi] = static_cast<uint16_t>(32 + 16 * hi);
        for (size_t i = 0; i < numbers.size(); ++i) {
            uint8_t* b = &bones[i * 32];
            const uint16_t number = static_cast<uint16_t>(numbers[i]);
            const int16_t parent = -1;
            std::memcpy(b, &number, 2);
            std::memcpy(b + 4, &parent, 2);
            std::memcpy(b + 8, &positions[i].x, 12);
            if (i < modelPositions.size()) std::memcpy(b + 20, &modelPositions[i].x, 12);
            table[32 + numbers[i]] = static_cast<uint16_t>(i);
        }
        data.bones = bones.data();
        data.boneCount = static_cast<uint32_t>(numbers.size());
        data.partIndexTable = reinterpret_cast<const uint8_t*>(table.data());
    }
};

// A model of n parts whose part numbers are given out of order (the pose
// context sorts them), with base positions in its model data (commit
// writes changed ones).
struct TestSkeleton {
    std::vector<int16_t> numbers;
    std::span<cParts> records;  // the model's part records
    std::vector<Hw::cVec4> bases;
    TestModelData modelData;
    cObj model;

    explicit TestSkeleton(const std::vector<int16_t>& parts, float baseScale = 1.0f) : numbers(parts)
    {
        model.partsBlock.create(uint32_t(numbers.size()), 1);
        records = std::span<cParts>(model.partsBlock.records, model.partsBlock.count);
        bases.resize(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) {
            records[i].partNumber = numbers[i];
            records[i].parent = &model;
            bases[i] = {{baseScale * (0.1f + numbers[i]), baseScale * (numbers[i] % 3 - 1.0f), baseScale * 0.5f}, 1.0f};
        }
        model.modelData = &modelData.data;
        commit();
    }
    void commit() { modelData.set(numbers, bases); }
    cModelData* data() { return &modelData.data; }
};

// Runs `count` random mutations of a valid file image (one to four bytes
// changed, every seventh image also cut short) through `tryBind`, which
// binds and evaluates one image and says whether it bound; gives the number
// of images that bound.
template <class TryBind>
int mutateImages(const std::vector<uint8_t>& good, uint32_t seed, int count, TryBind tryBind)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> where(0, good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255), edits(1, 4);
    int bound = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> b = good;
        for (int e = edits(rng); e > 0; --e) b[where(rng)] = uint8_t(byte(rng));
        if (i % 7 == 0) b.resize(where(rng));
        if (tryBind(b)) ++bound;
    }
    return bound;
}

// A random motion over bones 0 to `bones` - 1: each bone gets a random
// subset of its nine channels as per-frame tracks.
inline std::string randomMotion(std::mt19937& rng, int bones, uint16_t frames, uint8_t rotationMode = 0,
                                bool allChannels = false)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f), angle(-3.0f, 3.0f), scale(0.5f, 1.5f);
    std::bernoulli_distribution keep(0.6);
    MotionDescription d;
    d.frameCount = frames;
    d.rotationMode = rotationMode;
    for (int b = 0; b < bones; ++b)
        for (uint8_t c = 0; c < 10; ++c) {
            if (c == 6 || !(allChannels || keep(rng))) continue;
            std::vector<float> v;
            for (uint16_t f = 0; f < frames; ++f) v.push_back(c < 3 ? value(rng) : (c < 6 ? angle(rng) : scale(rng)));
            d.tracks.push_back(MotionTrack::frameFloat(static_cast<int16_t>(b), c, v));
        }
    return motionString(d);
}

// A play node from the pool with its motion attached to the context.
inline NodePlay* startPlayer(const AnimationUnitContext& context, const std::string& motion, uint32_t flags,
                             float blendTime = 0.0f)
{
    NodePlay* node = NodePool::instance().create<NodePlay>();
    if (!node) return nullptr;
    node->setup(-1, "play", flags, nullptr);
    if (!node->attachMotion(context, {motion.data(), motion.size()}, blendTime, 0.0f, 1.0f)) {
        NodePool::instance().destroy(node);
        return nullptr;
    }
    return node;
}

}  // namespace animtest
