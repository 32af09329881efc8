#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/AnimationUnit.h"
#include "animation/PostControlWork.h"
#include "animation/WeightFader.h"

using Animation::WeightFader;

namespace {

WeightFader inState(int32_t state, float weight, float elapsed = 0.0f, float duration = 0.0f)
{
    WeightFader f;
    f.state = state;
    f.weight = weight;
    f.elapsed = elapsed;
    f.duration = duration;
    return f;
}

}  // namespace

TEST(WeightFader, StartsIdleAtFullWeight)
{
    WeightFader f;
    EXPECT_EQ(f.state, WeightFader::kIdle);
    EXPECT_EQ(f.weight, 1.0f);
    EXPECT_EQ(f.elapsed, 0.0f);
    EXPECT_EQ(f.duration, 0.0f);
}

TEST(WeightFader, EqualStepsFadeLinearlyAndLandExactly)
{
    WeightFader in;
    in.fadeIn(1.0f, false);
    EXPECT_EQ(in.state, WeightFader::kFadingIn);
    EXPECT_EQ(in.weight, 0.0f) << "idle fades in from 0";
    const float expectIn[] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (float e : expectIn) {
        in.step(0.25f);
        EXPECT_FLOAT_EQ(in.weight, e);
    }
    EXPECT_EQ(in.state, WeightFader::kIn);
    EXPECT_EQ(in.weight, 1.0f);

    WeightFader out;
    out.fadeOut(0.5f);
    EXPECT_EQ(out.weight, 1.0f) << "idle fades out from 1";
    const float expectOut[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (float e : expectOut) {
        out.step(0.125f);
        EXPECT_FLOAT_EQ(out.weight, e);
    }
    EXPECT_EQ(out.state, WeightFader::kOut);
    // Steps outside a fade change nothing.
    out.step(1.0f);
    EXPECT_EQ(out.weight, 0.0f);
}

TEST(WeightFader, FadeInByState)
{
    struct Case {
        const char* what;
        WeightFader before;
        float duration;
        bool force;
        int32_t state;
        float weight, elapsed, fadeDuration;
    } cases[] = {
        {"idle, 0", inState(0, 1.0f), 0.0f, false, 3, 1.0f, 0.0f, 0.0f},
        {"negative waits", inState(3, 0.6f, 0.1f, 0.2f), -1.0f, false, 1, 0.6f, 0.1f, 0.2f},
        {"pending goes on", inState(1, 0.3f), 2.0f, false, 2, 0.3f, 0.0f, 2.0f},
        {"pending, 0", inState(1, 0.3f), 0.0f, false, 3, 1.0f, 0.0f, 0.0f},
        {"out without force", inState(6, 0.0f), 1.0f, false, 6, 0.0f, 0.0f, 0.0f},
        {"out with force", inState(6, 0.0f), 1.0f, true, 2, 0.0f, 0.0f, 1.0f},
        {"in without force", inState(3, 1.0f), 0.5f, false, 3, 1.0f, 0.0f, 0.0f},
        {"fading out with force", inState(5, 0.4f, 0.5f, 1.0f), 1.0f, true, 2, 0.4f, 0.0f, 1.0f},
        {"shorter restarts", inState(2, 0.5f, 0.5f, 2.0f), 1.0f, false, 2, 0.5f, 0.0f, 1.0f},
        {"longer keeps", inState(2, 0.5f, 0.5f, 2.0f), 1.5f, false, 2, 0.5f, 0.5f, 2.0f},
        {"fade-out pending goes on", inState(4, 0.7f), 1.0f, false, 2, 0.7f, 0.0f, 1.0f},
    };
    for (Case c : cases) {
        c.before.fadeIn(c.duration, c.force);
        EXPECT_EQ(c.before.state, c.state) << c.what;
        EXPECT_FLOAT_EQ(c.before.weight, c.weight) << c.what;
        EXPECT_FLOAT_EQ(c.before.elapsed, c.elapsed) << c.what;
        EXPECT_FLOAT_EQ(c.before.duration, c.fadeDuration) << c.what;
    }
}

TEST(WeightFader, FadeOutByState)
{
    struct Case {
        const char* what;
        WeightFader before;
        float duration;
        int32_t state;
        float weight, elapsed, fadeDuration;
    } cases[] = {
        {"idle, 0", inState(0, 0.2f), 0.0f, 6, 0.0f, 0.0f, 0.0f},
        {"idle starts from 1", inState(0, 0.2f), 1.0f, 5, 1.0f, 0.0f, 1.0f},
        {"negative waits", inState(3, 1.0f), -0.5f, 4, 1.0f, 0.0f, 0.0f},
        {"out stays out", inState(6, 0.0f), 1.0f, 6, 0.0f, 0.0f, 0.0f},
        {"shorter restarts", inState(5, 0.5f, 0.5f, 2.0f), 1.0f, 5, 0.5f, 0.0f, 1.0f},
        {"longer keeps", inState(5, 0.5f, 0.5f, 2.0f), 1.5f, 5, 0.5f, 0.5f, 2.0f},
        {"fading in turns", inState(2, 0.5f, 0.2f, 1.0f), 1.0f, 5, 0.5f, 0.0f, 1.0f},
    };
    for (Case c : cases) {
        c.before.fadeOut(c.duration);
        EXPECT_EQ(c.before.state, c.state) << c.what;
        EXPECT_FLOAT_EQ(c.before.weight, c.weight) << c.what;
        EXPECT_FLOAT_EQ(c.before.elapsed, c.elapsed) << c.what;
        EXPECT_FLOAT_EQ(c.before.duration, c.fadeDuration) << c.what;
    }
}

TEST(WeightFader, TheRecordingStepKeepsTheLastFadingStep)
{
    WeightFader f;
    f.lastStep = 9.0f;
    f.stepRecorded(0.1f);
    EXPECT_EQ(f.lastStep, 0.0f) << "idle";
    f.fadeIn(1.0f, false);
    f.stepRecorded(0.25f);
    EXPECT_EQ(f.lastStep, 0.25f);
    EXPECT_FLOAT_EQ(f.weight, 0.25f);
    f.fadeIn(-1.0f, false);  // pending leaves it
    f.stepRecorded(0.5f);
    EXPECT_EQ(f.lastStep, 0.25f);
}

// ---------------------------------------------------------------- works

namespace {

using Animation::PostControl::Work;
using Animation::PostControl::WorkChain;

struct RecordingWork : Work {
    std::vector<std::string>* log;
    std::string name;
    bool accept = true;
    bool changes = false;
    AnimationUnit::Context* context = nullptr;
    RecordingWork(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    bool attach(AnimationUnit::Context* c, const void*) override
    {
        context = c;
        log->push_back(name + ".attach");
        return accept;
    }
    void update(float) override { log->push_back(name + ".update"); }
    void restoreParts() override { log->push_back(name + ".restore"); }
    void prepare() override { log->push_back(name + ".prepare"); }
    bool apply() override
    {
        log->push_back(name + ".apply");
        return changes;
    }
};

}  // namespace

TEST(PostControlWork, TheChainCallsItsWorksInOrderAndKeepsEachOnce)
{
    std::vector<std::string> log;
    AnimationUnit::Context context;
    WorkChain chain;
    RecordingWork a(&log, "a"), b(&log, "b"), refused(&log, "r");
    refused.accept = false;
    ASSERT_TRUE(chain.add(a, &context, nullptr));
    ASSERT_TRUE(chain.add(a, &context, nullptr)) << "added twice";
    EXPECT_FALSE(chain.add(refused, &context, nullptr));
    ASSERT_TRUE(chain.add(b, &context, nullptr));
    EXPECT_EQ(a.context, &context);
    log.clear();
    chain.update(0.1f);
    chain.restoreParts();
    EXPECT_FALSE(chain.prepareAndApply());
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "b.update", "a.restore", "b.restore", "a.prepare",
                                             "b.prepare", "a.apply", "b.apply"}));
    b.changes = true;
    EXPECT_TRUE(chain.prepareAndApply());
    EXPECT_FALSE(chain.contains(refused));
    {
        RecordingWork shortLived(&log, "s");
        ASSERT_TRUE(chain.add(shortLived, &context, nullptr));
    }
    // The destroyed work left the chain.
    log.clear();
    chain.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "b.update"}));
}
