// Grid and ring blends: the weights their sync-length step gives the
// entries.
#include <vector>

#include "animation_test_support.h"

using namespace animtest;
using Animation::Motion::NodeBlend;
using Animation::Motion::NodeGridBlend;
using Animation::Motion::NodeRingBlend;

namespace {

struct Entry {
    int x, y, z;
};

class BlendWeights : public AnimationSystem {
protected:
    template <class Blend>
    Blend* make(const std::vector<Entry>& entries, std::vector<TestLeaf*>* leaves)
    {
        Blend* blend = pool().create<Blend>();
        EXPECT_NE(blend, nullptr);
        blend->setup(-1, "blend", 0, nullptr);
        EXPECT_TRUE(blend->initialize(-1));
        for (const Entry& e : entries) {
            TestLeaf* leaf = makeLeaf(nullptr);
            leaves->push_back(leaf);
            EXPECT_TRUE(blend->addEntry(leaf, e.x, e.y, e.z));
            leaf->refresh();
        }
        return blend;
    }
    static std::vector<float> weights(NodeBlend* blend, const std::vector<TestLeaf*>& leaves)
    {
        float l, w;
        blend->getSyncLength(&l, &w);
        std::vector<float> out;
        for (TestLeaf* leaf : leaves) out.push_back(leaf->getWeight());
        return out;
    }
    static void free(Node* node) { pool().destroy(node); }

    struct Case {
        const char* what;
        std::vector<Entry> entries;
        float px, py, pz;
        std::vector<float> expected;
    };
    // Each case's entry weights at its blend point.
    template <class Blend>
    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            std::vector<TestLeaf*> leaves;
            auto* blend = make<Blend>(c.entries, &leaves);
            blend->setParameter(c.px, c.py, c.pz);
            const std::vector<float> w = weights(blend, leaves);
            for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.expected[i], 1e-5f) << c.what << " entry " << i;
            free(blend);
        }
    }
};

TEST_F(BlendWeights, GridTentWeightsNormalised)
{
    check<NodeGridBlend>({
        {"on an entry", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, 1, 0, 0, {0, 1, 0, 0}},
        {"half-way", {{0, 0, 0}, {1, 0, 0}}, 0.5f, 0, 0, {0.5f, 0.5f}},
        {"one entry near", {{0, 0, 0}}, 0.5f, 0, 0, {1.0f}},
        {"1 away on z", {{0, 0, 0}, {1, 0, 0}}, 0.5f, 0, 1, {0, 0}},
        {"inside a cube", {{0, 0, 0}, {1, 1, 1}}, 0.25f, 0.25f, 0.25f, {0.421875f / 0.4375f, 0.015625f / 0.4375f}},
    });
}

TEST_F(BlendWeights, GridAllZeroAnswersNoPartTransform)
{
    std::vector<TestLeaf*> leaves;
    auto* blend = make<NodeGridBlend>({{0, 0, 0}, {1, 0, 0}}, &leaves);
    // The leaves sample with their weight, as play nodes do.
    auto sampleAll = [&] {
        for (TestLeaf* leaf : leaves) {
            leaf->hasSample = true;
            leaf->sample = makeSample(1, 2, 3, leaf->getAccumulatedWeight());
        }
    };
    blend->setParameter(0.5f, 0.0f, 0.0f);
    weights(blend, leaves);
    sampleAll();
    PartSample out{};
    EXPECT_TRUE(blend->getPartTransform(&out, 0));
    blend->setParameter(3.0f, 0.0f, 0.0f);
    EXPECT_EQ(weights(blend, leaves), (std::vector<float>{0, 0}));
    sampleAll();
    EXPECT_FALSE(blend->getPartTransform(&out, 0));
    free(blend);
}

TEST_F(BlendWeights, GridEntryOwnedElsewhereKeepsItsWeightAndCountsInTheSum)
{
    std::vector<TestLeaf*> leaves;
    auto* blend = make<NodeGridBlend>({{0, 0, 0}, {1, 0, 0}}, &leaves);
    TestLeaf* other = makeLeaf(nullptr, "owner");
    leaves[1]->setWeight(0.7f, blend);
    leaves[1]->setOwner(other);
    blend->setParameter(0.25f, 0.0f, 0.0f);
    const std::vector<float> w = weights(blend, leaves);
    EXPECT_FLOAT_EQ(w[0], 0.75f);
    EXPECT_FLOAT_EQ(w[1], 0.7f);
    leaves[1]->setOwner(blend);
    free(blend);
    free(other);
}

TEST_F(BlendWeights, RingCornerAndAngleShares)
{
    check<NodeRingBlend>({
        {"two corners, two angles", {{2, 0, 0}, {2, 90, 0}, {3, 0, 0}, {3, 90, 0}}, 2.25f, 45, 0,
         {0.375f, 0.375f, 0.125f, 0.125f}},
        {"one-sided corner", {{0, 30, 0}, {0, 60, 0}}, 0.0f, 0, 0, {1.0f, 1.0f}},
        {"nearest angles only", {{0, -90, 0}, {0, -30, 0}, {0, 60, 0}, {0, 120, 0}}, 0.0f, 0, 0,
         {0.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f}},
        {"on the point's angle", {{0, 0, 0}, {0, 90, 0}}, 0.0f, 0, 0, {1.0f, 0.0f}},
        {"x exactly 3", {{3, 0, 0}, {4, 0, 0}, {2, 0, 0}}, 3.0f, 0, 0, {1.0f, 0.0f, 0.0f}},
        {"bilinear corners", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, 0.25f, 0, 0.5f,
         {0.375f, 0.125f, 0.375f, 0.125f}},
        {"outside the cell", {{5, 0, 5}}, 0.5f, 0, 0.5f, {0.0f}},
        {"across the wrap", {{0, 170, 0}, {0, -170, 0}}, 0.0f, 180, 0, {0.5f, 0.5f}},
    });
}

}  // namespace
