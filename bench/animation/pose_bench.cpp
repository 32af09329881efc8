// Pose evaluation: a frame of 50 units of 100 parts, each with two base
// players and one additive player, on one thread (`ms_per_frame`, with
// every allocation of the frame counted: game heap and C allocator); and
// the cross-fade base mix of 100 parts against the same mix written with
// GLM quaternions (`vs_glm` = GLM's time / ours, above 1: we are faster),
// both sampling the same motions through the same readers.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <vector>

#include "animation/NodePlay.h"
#include "animation/PoseContext.h"
#include "bench_support.h"
#include "model/Obj.h"

namespace {

using namespace animbench;
using Animation::PoseContext;
using Animation::WeightFader;
using Animation::Motion::MotionPlayer;
using Animation::Motion::Node;
using Animation::Motion::NodePlay;
using Animation::Motion::NodePool;

constexpr int kParts = 100;

const std::vector<uint8_t>& motion(int which)
{
    static const std::vector<uint8_t> files[3] = {qtxtools::writeMotion(skeletonMotion(99)),
                                                  qtxtools::writeMotion(skeletonMotion(100)),
                                                  qtxtools::writeMotion(skeletonMotion(101))};
    return files[which];
}

// One actor: a model of 100 parts (numbers -1 and 0 to 98 as the motion's
// bones, listed backwards) with its pose context and players.
struct Actor {
    cObj model;
    cParts* records = nullptr;
    AnimationUnitContext context;
    PoseContext pose;
    std::vector<NodePlay*> players;

    Actor()
    {
        model.partsBlock.create(kParts, 1);
        records = model.partsBlock.records;
        for (int i = 0; i < kParts; ++i) {
            records[i].partNumber = static_cast<int16_t>(kParts - 2 - i);
            records[i].parent = &model;
        }
        context.model = &model;
        pose.build(&context);
    }
    ~Actor()
    {
        for (NodePlay* n : players) NodePool::instance().destroy(n);
        pose.release();
    }
    NodePlay* play(int which, uint32_t flags, float weight, float start)
    {
        NodePlay* n = NodePool::instance().create<NodePlay>();
        n->setup(-1, "play", flags, nullptr);
        const std::vector<uint8_t>& file = motion(which);
        n->attachMotion(context, {file.data(), file.size()}, 0.0f, start, 1.0f);
        n->setWeight(weight, nullptr);
        players.push_back(n);
        return n;
    }
    void step(float dt)
    {
        for (NodePlay* n : players) n->update(dt, -1.0f);
        pose.evaluate();
    }
};

void BM_PoseFiftyUnits(benchmark::State& state)
{
    CountingHeap& heap = gameHeap();
    if (!allocationHooksCount(heap)) {
        state.SkipWithError("the allocation hooks count nothing");
        return;
    }
    std::vector<std::unique_ptr<Actor>> actors;
    for (int u = 0; u < 50; ++u) {
        actors.push_back(std::make_unique<Actor>());
        Actor& a = *actors.back();
        a.play(0, 0, 0.6f, 0.01f * u);
        a.play(1, 0, 0.4f, 0.02f * u);
        a.play(2, Node::kFlagPoseList2, 0.5f, 0.03f * u);
        a.step(1.0f / 60.0f);
    }
    const float dt = 1.0f / 60.0f * 1.37f;  // between frames most of the time
    int64_t frames = 0;
    double total = 0.0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t heapBefore = heap.allocations.load(), mallocBefore = mallocCount().load();
        const auto t0 = Clock::now();
        for (auto& a : actors) a->step(dt);
        const double s = seconds(t0, Clock::now());
        allocations += heap.allocations.load() - heapBefore + mallocCount().load() - mallocBefore;
        total += s;
        ++frames;
        state.SetIterationTime(s);
    }
    state.counters["ms_per_frame"] = total * 1e3 / static_cast<double>(frames);
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_PoseFiftyUnits)->UseManualTime()->Unit(benchmark::kMillisecond);

// The GLM mix of one part: the players' samples into running means
// (positions and scales by lerp, rotations by glm::slerp), then the part
// moved toward the means by 1 - K.
glm::quat toQuat(const float e[3]) { return glm::quat(glm::vec3(e[0], e[1], e[2])); }

void glmCrossFadeMix(Actor& a, const float keep[2], const float weight[2])
{
    for (MotionPlayer* p = a.pose.getList(0).head; p; p = p->next)
        p->reader.rewind(p->timeToFrame(p->clock.time));
    for (uint32_t i = 0; i < a.pose.getPartCount(); ++i) {
        cParts* part = a.pose.getPartOrder()[i];
        const Hw::cVec4& base = a.pose.getBasePosition(i);
        glm::vec3 t(0.0f), s(0.0f);
        glm::quat r(1.0f, 0.0f, 0.0f, 0.0f);
        float W = 0.0f, K = 0.0f;
        int k = 0;
        for (MotionPlayer* p = a.pose.getList(0).head; p; p = p->next, ++k) {
            if (!p->reader.seekBone(part->partNumber)) continue;
            float st[3], sr[3], ss[3];
            p->reader.readTranslation(st, &base.x);
            p->reader.readRotation(sr);
            p->reader.readScale(ss);
            W += weight[k];
            K += weight[k] * keep[k];
            const float f = weight[k] / W;
            t += f * (glm::vec3(st[0], st[1], st[2]) - t);
            s += f * (glm::vec3(ss[0], ss[1], ss[2]) - s);
            r = f >= 1.0f ? toQuat(sr) : glm::slerp(r, toQuat(sr), f);
        }
        if (!(W > 0.0f)) continue;
        const float f = 1.0f - K / W;
        part->position.x += f * (t.x - part->position.x);
        part->position.y += f * (t.y - part->position.y);
        part->position.z += f * (t.z - part->position.z);
        part->scale.x += f * (s.x - part->scale.x);
        part->scale.y += f * (s.y - part->scale.y);
        part->scale.z += f * (s.z - part->scale.z);
        const float from[3] = {part->angles.x, part->angles.y, part->angles.z};
        const glm::vec3 e = glm::eulerAngles(glm::slerp(toQuat(from), r, f));
        part->angles.x = e.x;
        part->angles.y = e.y;
        part->angles.z = e.z;
    }
}

void BM_CrossFadeMix(benchmark::State& state)
{
    gameHeap();
    Actor ours, theirs;
    for (Actor* a : {&ours, &theirs}) {
        a->play(0, 0, 0.6f, 0.5f);
        a->play(1, 0, 0.4f, 1.0f);
    }
    // Both players half-way through a fade in.
    auto fading = [](Actor& a) {
        for (NodePlay* n : a.players) {
            MotionPlayer& p = n->player();
            p.flags |= MotionPlayer::kEvaluated;
            p.fader.state = WeightFader::kFadingIn;
            p.fader.duration = 1.0f;
            p.fader.elapsed = 0.5f;
            p.fader.lastStep = 1.0f / 60.0f;
            p.fader.weight = 0.5f;
        }
    };
    fading(ours);
    fading(theirs);
    const float keep[2] = {ours.players[0]->player().keepFraction(), ours.players[1]->player().keepFraction()};
    const float weight[2] = {ours.players[0]->player().mixWeight(), ours.players[1]->player().mixWeight()};
    double usTime = 0.0, glmTime = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int k = 0; k < 100; ++k) {
            for (NodePlay* n : ours.players) n->player().clock.time = 0.013f * k;
            ours.pose.evaluate();
        }
        auto t1 = Clock::now();
        for (int k = 0; k < 100; ++k) {
            for (NodePlay* n : theirs.players) n->player().clock.time = 0.013f * k;
            glmCrossFadeMix(theirs, keep, weight);
        }
        auto t2 = Clock::now();
        usTime += seconds(t0, t1);
        glmTime += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    benchmark::DoNotOptimize(ours.records[5].angles.x);
    benchmark::DoNotOptimize(theirs.records[5].angles.x);
    state.counters["vs_glm"] = usTime > 0 ? glmTime / usTime : 0;
    state.counters["us_per_mix"] = usTime * 1e6 / (100.0 * double(state.iterations()));
}
BENCHMARK(BM_CrossFadeMix)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
