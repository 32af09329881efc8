#include "animation_test_support.h"

#include <cmath>
#include <string>

#include "system/file/ErrorLog.h"

using namespace animtest;
using Animation::Motion::BlendEntry;
using Animation::Motion::NodeBlend;
using Animation::Motion::NodeParallel;

namespace {

class MotionNodes : public AnimationSystem {
protected:
    template <class T>
    T* make(const char* name, uint32_t flags = 0)
    {
        T* n = pool().create<T>();
        EXPECT_NE(n, nullptr);
        n->setup(-1, name, flags, nullptr);
        return n;
    }
    NodeBlend* makeBlend(int32_t capacity)
    {
        NodeBlend* b = make<NodeBlend>("blend");
        EXPECT_TRUE(b->initialize(capacity));
        return b;
    }
    TestLeaf* entry(NodeBlend* blend, int x, float length = 1.0f, float weight = 1.0f)
    {
        TestLeaf* leaf = makeLeaf(nullptr, "entry", 1.0f, length);
        EXPECT_TRUE(blend->addEntry(leaf, x, 0, 0));
        leaf->setWeight(weight, blend);
        leaf->refresh();
        return leaf;
    }
};

}  // namespace

TEST_F(MotionNodes, TypeRecordsGiveExactAndKindOfCasts)
{
    NodeBlend* blend = make<NodeBlend>("b");
    NodeParallel* par = make<NodeParallel>("p");
    Node* asNode = blend;
    EXPECT_EQ(exactCast<NodeBlend>(asNode), blend);
    EXPECT_EQ(kindCast<NodeBlend>(asNode), blend);
    EXPECT_EQ(kindCast<Node>(asNode), asNode);
    EXPECT_EQ(exactCast<Node>(asNode), nullptr);
    EXPECT_EQ(kindCast<NodeBlend>(static_cast<Node*>(par)), nullptr);
    EXPECT_EQ(kindCast<NodeBlend>(static_cast<Node*>(nullptr)), nullptr);
    EXPECT_EQ(NodeBlend::kType.parent, &Node::kType);
    EXPECT_EQ(NodeParallel::kType.parent, &Node::kType);
    pool().destroy(blend);
    pool().destroy(par);
}

TEST_F(MotionNodes, ANodeWithoutChildren)
{
    for (Node* n : {static_cast<Node*>(make<NodeParallel>("p")), static_cast<Node*>(makeBlend(-1))}) {
        EXPECT_TRUE(n->isFinished());
        EXPECT_TRUE(n->isEnd());
        float l = -1.0f, w = -1.0f;
        n->getSyncLength(&l, &w);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(w, 0.0f);
        PartSample a = makeSample(5, 5, 5, 5), b = a;
        EXPECT_FALSE(n->getRootMotion(&a, &b, nullptr));
        EXPECT_FALSE(n->getPartTransform(&a, 0));
        EXPECT_FALSE(n->getRootTransform(&a, nullptr));
        pool().destroy(n);
    }
}

TEST_F(MotionNodes, SyncLengthIsTheWeightedMeanOrThePlainMeanBelowEpsilon)
{
    struct Case {
        float w1, w2;
        float length, weight;
    } cases[] = {
        {1.0f, 1.0f, 3.0f, 2.0f},           // (2 + 4) / 2
        {0.25f, 0.75f, 3.5f, 1.0f},         // 0.5 + 3
        {0.0f, 0.0f, 3.0f, 0.0f},           // plain mean
        {1e-8f, 1e-8f, 3.0f, 0.0f},         // below epsilon: plain mean
    };
    for (const Case& c : cases) {
        NodeParallel* p = make<NodeParallel>("p");
        makeLeaf(p, "a", c.w1, 2.0f);
        makeLeaf(p, "b", c.w2, 4.0f);
        float l = 0, w = 0;
        p->getSyncLength(&l, &w);
        EXPECT_FLOAT_EQ(l, c.length) << c.w1;
        EXPECT_FLOAT_EQ(w, c.weight) << c.w1;
        EXPECT_FLOAT_EQ(p->getStoredSyncLength(), c.length);
        pool().destroy(p);
    }
}

TEST_F(MotionNodes, RateAndWeightTravelDownAsProducts)
{
    NodeParallel* top = make<NodeParallel>("top");
    NodeParallel* mid = make<NodeParallel>("mid");
    top->appendChild(mid);
    TestLeaf* leaf = makeLeaf(mid, "leaf", 0.5f);
    ASSERT_TRUE(top->setSpeed(2.0f, nullptr));
    ASSERT_TRUE(mid->setRate(3.0f, nullptr));
    ASSERT_TRUE(leaf->setSpeed(0.5f, nullptr));
    EXPECT_FLOAT_EQ(top->getAccumulatedRate(), 2.0f);
    EXPECT_FLOAT_EQ(mid->getAccumulatedRate(), 6.0f);
    EXPECT_FLOAT_EQ(leaf->getAccumulatedRate(), 3.0f);
    ASSERT_TRUE(mid->setWeight(0.5f, nullptr));
    EXPECT_FLOAT_EQ(leaf->getAccumulatedWeight(), 0.25f);
    // A parent weight of 0 zeroes the subtree; the own weights stay.
    ASSERT_TRUE(top->setWeight(0.0f, nullptr));
    EXPECT_EQ(mid->getAccumulatedWeight(), 0.0f);
    EXPECT_EQ(leaf->getAccumulatedWeight(), 0.0f);
    EXPECT_FLOAT_EQ(mid->getWeight(), 0.5f);
    EXPECT_FLOAT_EQ(leaf->getWeight(), 0.5f);
    pool().destroy(top);
}

TEST_F(MotionNodes, FlagsReachTheSubtreeAndTheDominantChildWinsTiesByOrder)
{
    NodeParallel* top = make<NodeParallel>("top", Node::kFlagDominantChild);
    TestLeaf* a = makeLeaf(top, "a", 0.7f);
    TestLeaf* b = makeLeaf(top, "b", 0.7f);
    TestLeaf* c = makeLeaf(top, "c", 0.2f);
    top->dispatchSequence(nullptr);
    EXPECT_FALSE(a->testFlags(Node::kFlagMuted));
    EXPECT_TRUE(b->testFlags(Node::kFlagMuted));
    EXPECT_TRUE(c->testFlags(Node::kFlagMuted));
    // Children weighing -1.0 or less: none is dominant, all are muted.
    a->setWeight(-1.0f, nullptr);
    b->setWeight(-2.0f, nullptr);
    c->setWeight(-1.0f, nullptr);
    top->dispatchSequence(nullptr);
    EXPECT_TRUE(a->testFlags(Node::kFlagMuted));
    // Muting a node mutes its whole subtree, and clearing clears it.
    NodeParallel* other = make<NodeParallel>("other");
    NodeParallel* mid = make<NodeParallel>("mid");
    other->appendChild(mid);
    TestLeaf* deep = makeLeaf(mid);
    other->setFlags(Node::kFlagMuted, true);
    EXPECT_TRUE(mid->testFlags(Node::kFlagMuted));
    EXPECT_TRUE(deep->testFlags(Node::kFlagMuted));
    other->setFlags(Node::kFlagMuted, false);
    EXPECT_FALSE(deep->testFlags(Node::kFlagMuted));
    pool().destroy(top);
    pool().destroy(other);
}

TEST_F(MotionNodes, StopWalksStopOnlyWhereTheFlagsMatch)
{
    struct Case {
        uint32_t mask;
        uint32_t aFlags, bFlags;
        bool topStopped, aStopped, bStopped;
    } cases[] = {
        {0, 0, 0, true, true, true},  // mask 0 matches the first node: it stops (with its children)
        {0x4, 0x4, 0, false, true, false},
        {0x6, 0x4, 0x6, false, false, true},
    };
    for (const Case& c : cases) {
        NodeParallel* top = make<NodeParallel>("top");
        TestLeaf* a = makeLeaf(top, "a");
        TestLeaf* b = makeLeaf(top, "b");
        a->setFlags(c.aFlags, true);
        b->setFlags(c.bFlags, true);
        top->stopWhereFlags(nullptr, 0.5f, c.mask);
        EXPECT_EQ(top->isStopped(), c.topStopped) << c.mask;
        EXPECT_EQ(a->isStopped(), c.aStopped) << c.mask;
        EXPECT_EQ(b->isStopped(), c.bStopped) << c.mask;
        pool().destroy(top);
    }
    // Replaceable: 0x20 with one of 0x10 and 0x40000.
    NodeParallel* top = make<NodeParallel>("top");
    TestLeaf* only20 = makeLeaf(top);
    TestLeaf* with10 = makeLeaf(top);
    TestLeaf* with40000 = makeLeaf(top);
    only20->setFlags(0x20, true);
    with10->setFlags(0x30, true);
    with40000->setFlags(0x40020, true);
    top->stopReplaceable(nullptr, 0.0f);
    EXPECT_FALSE(only20->isStopped());
    EXPECT_TRUE(with10->isStopped());
    EXPECT_TRUE(with40000->isStopped());
    EXPECT_FALSE(top->isStopped());
    pool().destroy(top);
}

TEST_F(MotionNodes, TheGlobalStepFlagIgnoresTheGivenStep)
{
    NodeParallel* top = make<NodeParallel>("top", Node::kFlagGlobalStep);
    TestLeaf* leaf = makeLeaf(top);
    top->update(0.5f, -1.0f);
    EXPECT_FLOAT_EQ(leaf->lastDt, Node::globalTimeStep());
    EXPECT_FLOAT_EQ(Node::globalTimeStep(), 1.0f / 60.0f);  // rates at 1.0
    top->setFlags(Node::kFlagGlobalStep, false);
    top->update(0.5f, -1.0f);
    EXPECT_FLOAT_EQ(leaf->lastDt, 0.5f);
    // The base forwards levels raised by 10.
    leaf->propagateLevel(3);
    EXPECT_EQ(leaf->lastLevel, 3);
    pool().destroy(top);
}

TEST_F(MotionNodes, NamesKeepAtMost63Characters)
{
    NodeParallel* n = pool().create<NodeParallel>();
    const std::string longName(80, 'x');
    n->setup(3, longName.c_str(), 0x10, nullptr);
    EXPECT_EQ(std::string(n->getName()), std::string(63, 'x'));
    const auto* logged = Hw::cErrorLog::instance().newestRecord(0);
    ASSERT_NE(logged, nullptr);
    EXPECT_NE(std::string(logged->text).find("80 characters cut to 63"), std::string::npos) << logged->text;
    EXPECT_EQ(n->getId(), 3);
    n->setup(3, nullptr, 0, nullptr);
    EXPECT_STREQ(n->getName(), "");
    pool().destroy(n);
}

TEST_F(MotionNodes, ListenersAreDetachedWhenTheNodeGoesOrTheListenerDies)
{
    NodeParallel* n = make<NodeParallel>("n");
    Animation::Motion::NodeSlot::NodeHandler first, second;
    EXPECT_TRUE(first.attach(n));
    EXPECT_FALSE(first.attach(n)) << "already attached";
    EXPECT_TRUE(second.attach(n));
    {
        Animation::Motion::NodeSlot::NodeHandler dying;
        EXPECT_TRUE(dying.attach(n));
    }
    // The dead listener left the chain: two remain, in order.
    EXPECT_EQ(n->listeners().head(), &first);
    EXPECT_EQ(n->listeners().tail(), &second);
    pool().destroy(n);
    EXPECT_EQ(first.getNode(), nullptr);
    EXPECT_EQ(second.getNode(), nullptr);
    EXPECT_FALSE(first.hasLinks());
}

// ---------------------------------------------------------------- blends

TEST_F(MotionNodes, BlendTablesFixedAndGrowable)
{
    NodeBlend* grow = makeBlend(NodeBlend::kGrowable);
    for (int i = 0; i < 3; ++i) entry(grow, i);
    EXPECT_EQ(grow->getCount(), 3);
    EXPECT_EQ(grow->getCapacity(), -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(grow->getEntries()[i].x, static_cast<float>(i));
        EXPECT_EQ(grow->getEntries()[i].child->getOwner(), grow);
    }
    EXPECT_FALSE(grow->initialize(4)) << "a second initialize";

    NodeBlend* fixed = makeBlend(2);
    entry(fixed, 0);
    entry(fixed, 1);
    TestLeaf* extra = makeLeaf(nullptr);
    EXPECT_FALSE(fixed->addEntry(extra, 2, 0, 0));
    EXPECT_EQ(extra->getOwner(), nullptr);
    // A child with a parent is refused.
    NodeBlend* third = makeBlend(4);
    EXPECT_FALSE(third->addEntry(fixed->firstChild(), 0, 0, 0));
    EXPECT_EQ(third->getCount(), 0);

    for (int32_t bad : {0, -2, -100}) {
        NodeBlend* b = make<NodeBlend>("bad");
        EXPECT_FALSE(b->initialize(bad)) << bad;
        EXPECT_EQ(b->getCapacity(), 0);
        pool().destroy(b);
    }
    for (Node* n : {static_cast<Node*>(grow), static_cast<Node*>(fixed), static_cast<Node*>(third),
                    static_cast<Node*>(extra)})
        pool().destroy(n);
}

TEST_F(MotionNodes, BlendEntriesFollowTheBlendNotTheUnit)
{
    NodeBlend* blend = makeBlend(2);
    TestLeaf* e = entry(blend, 0);
    EXPECT_FALSE(e->setWeight(0.3f, nullptr));
    EXPECT_FALSE(e->setSpeed(2.0f, nullptr));
    EXPECT_FALSE(e->setFrame(0.5f, nullptr));
    EXPECT_TRUE(e->setWeight(0.3f, blend));
    EXPECT_TRUE(e->setWeight(0.4f, e)) << "a node may change itself";
    EXPECT_FLOAT_EQ(e->getWeight(), 0.4f);
    // An entry freed on its own leaves no pointer in the table.
    pool().destroy(e);
    EXPECT_EQ(blend->getEntries()[0].child, nullptr);
    pool().destroy(blend);
}

TEST_F(MotionNodes, BlendUpdatePassesItsSharedLength)
{
    NodeBlend* blend = makeBlend(-1);
    TestLeaf* a = entry(blend, 0, 2.0f, 0.5f);
    TestLeaf* b = entry(blend, 1, 4.0f, 0.5f);
    float l, w;
    blend->getSyncLength(&l, &w);
    EXPECT_FLOAT_EQ(l, 3.0f);
    blend->update(0.1f, -1.0f);
    EXPECT_FLOAT_EQ(a->lastSync, 3.0f);
    EXPECT_FLOAT_EQ(b->lastSync, 3.0f);
    blend->update(0.1f, 5.0f);
    EXPECT_FLOAT_EQ(a->lastSync, 5.0f);
    // All entries weightless and lengthless: length 0, no entry is updated.
    a->length = b->length = 0.0f;
    a->setWeight(0.0f, blend);
    b->setWeight(0.0f, blend);
    blend->getSyncLength(&l, &w);
    EXPECT_EQ(blend->getStoredSyncLength(), 0.0f);
    const int before = a->updates;
    blend->update(0.1f, -1.0f);
    EXPECT_EQ(a->updates, before);
    pool().destroy(blend);
}

TEST_F(MotionNodes, BlendFramesAreFractionsOfEachEntrysLength)
{
    NodeBlend* blend = makeBlend(-1);
    EXPECT_EQ(blend->getFrame(), -1.0f);
    EXPECT_FALSE(blend->setFrame(1.0f, nullptr)) << "no entries";
    TestLeaf* a = entry(blend, 0, 2.0f, 0.5f);
    TestLeaf* b = entry(blend, 1, 4.0f, 0.5f);
    float l, w;
    blend->getSyncLength(&l, &w);  // 3.0
    EXPECT_TRUE(blend->setFrame(1.0f, nullptr));
    EXPECT_FLOAT_EQ(a->time, 1.0f);
    EXPECT_FLOAT_EQ(b->time, 2.0f);
    EXPECT_FLOAT_EQ(blend->getFrame(), 1.5f);  // 3 x 1 / 2
    EXPECT_FLOAT_EQ(blend->getFrameCount(), 3.0f);
    EXPECT_FLOAT_EQ(blend->getTotalFrame(), 1.0f);
    // A first entry that reports -1.0 makes the frame -1.0.
    a->time = -1.0f;
    EXPECT_EQ(blend->getFrame(), -1.0f);
    // A first entry of one frame (length 0): no division by 0.
    a->length = 0.0f;
    a->time = 0.0f;
    EXPECT_EQ(blend->getFrame(), 0.0f);
    EXPECT_TRUE(blend->setFrame(1.0f, nullptr));
    EXPECT_EQ(b->time, 0.0f);
    // An owner refuses other callers.
    NodeBlend* outer = makeBlend(1);
    outer->addEntry(blend, 0, 0, 0);
    EXPECT_FALSE(blend->setFrame(0.5f, nullptr));
    EXPECT_TRUE(blend->setFrame(0.5f, outer));
    pool().destroy(outer);
}

TEST_F(MotionNodes, BlendSamplesAreWeightedMeans)
{
    NodeBlend* blend = makeBlend(-1);
    TestLeaf* a = entry(blend, 0);
    TestLeaf* b = entry(blend, 1);
    a->hasSample = b->hasSample = true;
    a->sample = makeSample(2, 0, 0, 0.25f);
    b->sample = makeSample(0, 4, 0, 0.75f);
    PartSample out = makeSample(9, 9, 9, 9);
    ASSERT_TRUE(blend->getPartTransform(&out, 0));
    EXPECT_FLOAT_EQ(out.position.x, 0.5f);
    EXPECT_FLOAT_EQ(out.position.y, 3.0f);
    EXPECT_FLOAT_EQ(out.weight, 1.0f);
    // A weight of -0.5 counts (only exactly 0 is skipped).
    b->sample = makeSample(0, 4, 0, -0.5f);
    EXPECT_FALSE(blend->getPartTransform(&out, 0)) << "a total weight of -0.25 is no sample";
    // All weights 0: false and a cleared output.
    a->sample.weight = b->sample.weight = 0.0f;
    out = makeSample(9, 9, 9, 9);
    EXPECT_FALSE(blend->getPartTransform(&out, 0));
    EXPECT_EQ(out.position.x, 0.0f);
    EXPECT_EQ(out.weight, 0.0f);
    pool().destroy(blend);
}

TEST_F(MotionNodes, NegativeWeightsCountForPartsButNotForRootMotion)
{
    NodeBlend* blend = makeBlend(-1);
    TestLeaf* a = entry(blend, 0);
    TestLeaf* b = entry(blend, 1);
    a->hasSample = b->hasSample = a->hasRoot = b->hasRoot = true;
    a->sample = makeSample(1, 0, 0, 1.0f);
    b->sample = makeSample(3, 0, 0, -0.5f);
    PartSample out{};
    ASSERT_TRUE(blend->getPartTransform(&out, 0));
    EXPECT_FLOAT_EQ(out.weight, 0.5f);
    EXPECT_FLOAT_EQ(out.position.x, (1.0f - 1.5f) / 0.5f);
    a->rootCurrent = a->rootPrevious = makeSample(1, 0, 0, 1.0f);
    b->rootCurrent = b->rootPrevious = makeSample(3, 0, 0, -0.5f);
    PartSample cur{}, prev{};
    ASSERT_TRUE(blend->getRootMotion(&cur, &prev, nullptr));
    EXPECT_FLOAT_EQ(cur.weight, 1.0f);
    EXPECT_FLOAT_EQ(cur.position.x, 1.0f);
    EXPECT_FLOAT_EQ(prev.position.x, 1.0f);
    pool().destroy(blend);
}

TEST_F(MotionNodes, ParallelNodesAddUpSamplesAndScaleTheirStep)
{
    NodeParallel* par = make<NodeParallel>("par");
    TestLeaf* a = makeLeaf(par, "a", 1.0f, 2.0f);
    TestLeaf* b = makeLeaf(par, "b", 1.0f, 2.0f);
    a->hasSample = b->hasSample = true;
    a->sample = makeSample(1, 0, 0, 0.5f);
    b->sample = makeSample(0, 2, 0, 0.5f);
    PartSample out{};
    ASSERT_TRUE(par->getPartTransform(&out, 0));
    EXPECT_FLOAT_EQ(out.position.x, 1.0f);
    EXPECT_FLOAT_EQ(out.position.y, 2.0f);
    EXPECT_FLOAT_EQ(out.position.z, 0.0f);
    EXPECT_FLOAT_EQ(out.weight, 1.0f);
    a->hasRoot = true;
    a->rootCurrent = makeSample(1, 0, 0, 1.0f);
    a->rootPrevious = makeSample(0, 0, 0, 0.0f);
    PartSample cur{}, prev{};
    EXPECT_FALSE(par->getRootMotion(&cur, &prev, nullptr)) << "no previous weight";

    float l, w;
    par->getSyncLength(&l, &w);  // 2.0
    struct Case {
        float sync;
        int updates;
        float dt;
    } cases[] = {{-1.0f, 1, 0.1f}, {0.0f, 0, 0.0f}, {4.0f, 1, 0.05f}};
    for (const Case& c : cases) {
        const int before = a->updates;
        a->lastDt = 0.0f;
        par->update(0.1f, c.sync);
        EXPECT_EQ(a->updates - before, c.updates) << c.sync;
        EXPECT_FLOAT_EQ(a->lastDt, c.dt) << c.sync;
        if (c.updates) EXPECT_EQ(a->lastSync, -1.0f);
    }
    EXPECT_TRUE(par->setFrame(0.25f, nullptr));
    EXPECT_FLOAT_EQ(b->time, 0.25f);
    EXPECT_EQ(par->getFrame(), -1.0f);
    pool().destroy(par);
}

TEST_F(MotionNodes, StoppedNodesTakeNoEffectHolderAndDropTheirs)
{
    static int stops = 0;
    struct Holder : Animation::SequenceEffectHolder {
        void stopAll() override { ++stops; }
    };
    Animation::SequenceEffectHolder* table[4] = {};
    NodeParallel* n = pool().create<NodeParallel>();
    n->setup(-1, "n", 0, table);
    auto* h = new Holder;
    table[2] = h;
    ASSERT_TRUE(n->giveEffectHolder(h));
    EXPECT_FALSE(n->giveEffectHolder(h)) << "holds one already";
    EXPECT_EQ(n->getEffectHolder(), h);
    n->stop(nullptr, 0.0f);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(table[2], nullptr);
    EXPECT_EQ(n->getEffectHolder(), nullptr);
    pool().destroy(n);
}
