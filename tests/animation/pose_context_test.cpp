// Pose evaluation: every single-player kernel and the mixes against a slow
// per-part evaluation written from the rules, then the fades, layers,
// flags and retargeting on small fixtures.
#include <cmath>
#include <map>
#include <memory>

#include "pose_support.h"
#include "system/math/Angle.h"
#include "system/math/EulerBlend.h"

using namespace animtest;
using Animation::MotionTrackReader;
using Animation::PoseContext;
using Animation::WeightFader;
using Missing = MotionTrackReader::Missing;

namespace {

constexpr uint32_t kT = 1, kR = 2, kS = 4, kAll = 7;

// ---------------------------------------------------------------- the slow evaluation

float keepOf(const WeightFader& f)
{
    if (f.state == WeightFader::kIdle || f.state == WeightFader::kIn) return 0.0f;
    if (f.state == WeightFader::kOut) return 1.0f;
    if (f.lastStep <= 0.0f) return 1.0f;
    const float r = (f.duration - f.elapsed) / f.lastStep;
    return f.state == WeightFader::kFadingIn ? r / (r + 1.0f) : 1.0f / (r + 1.0f);
}

bool accepts(const MotionPlayer& p, int part)
{
    if (!p.partFilter) return true;
    bool listed = false;
    for (uint32_t i = 0; i < p.partFilterCount; ++i) listed |= p.partFilter[i] == part;
    return (p.flags & MotionPlayer::kPartFilterExcluded) ? !listed : listed;
}

struct Sample {
    Hw::cVec4 t{{0, 0, 0}, 1}, r{{0, 0, 0}, 1}, s{{1, 1, 1}, 1};
};

// A player seen through a reader of its own, every read from the first
// track on.
struct RefPlayer {
    MotionPlayer* p;
    std::unique_ptr<MotionTrackReader> reader = std::make_unique<MotionTrackReader>();
    float evaluatedTime, effectiveWeight;  // as before the frame

    explicit RefPlayer(MotionPlayer* player, const std::string& image)
        : p(player), evaluatedTime(player->evaluatedTime), effectiveWeight(player->effectiveWeight)
    {
        reader->attach(image.data(), image.size());
    }
    bool tracks(int bone)
    {
        reader->setTrackIndex(0);
        return reader->seekBone(bone);
    }
    bool channel(int bone, int c)
    {
        reader->setTrackIndex(0);
        return reader->seekChannel(bone, c);
    }
    uint32_t groups(int bone) { return (channel(bone, 0) ? kT : 0) | (channel(bone, 3) ? kR : 0) | (channel(bone, 7) ? kS : 0); }
    Sample sample(int bone, const Hw::cVec4& base)
    {
        Sample x;
        tracks(bone);
        reader->readTranslation(&x.t.x, &base.x);
        reader->readRotation(&x.r.x);
        reader->readScale(&x.s.x);
        return x;
    }
    float weight() const { return p->fader.weight * p->weight; }
    bool presentOnly() const { return p->node->testFlags(0x80000); }
    bool angleMode() const { return Animation::MotionFile::rotationMode(reader->image()) == 1; }
};

void lerp3(Hw::cVec4* v, const Hw::cVec4& t, float f)
{
    v->x += f * (t.x - v->x);
    v->y += f * (t.y - v->y);
    v->z += f * (t.z - v->z);
}

void slerpEuler(Hw::cVec4* v, const Hw::cVec4& t, float f)
{
    const Hw::cVec4 a = *v;
    InterpolateEuler(v, a, t, f, 5);
}

struct RefMix {
    Sample mean;
    float W[3] = {}, K[3] = {};
    RefMix() { mean.t = mean.r = mean.s = Hw::cVec4{{0, 0, 0}, 0}; }
    void add(const Sample& x, uint32_t groups, float w, float k)
    {
        const Hw::cVec4* xs[3] = {&x.t, &x.r, &x.s};
        Hw::cVec4* ms[3] = {&mean.t, &mean.r, &mean.s};
        for (int g = 0; g < 3; ++g) {
            if (!(groups & (1u << g))) continue;
            W[g] += w;
            K[g] += w * k;
            if (g == 1)
                slerpEuler(ms[g], *xs[g], w / W[g]);
            else
                lerp3(ms[g], *xs[g], w / W[g]);
        }
    }
};

void additive(cParts* P, const Hw::cVec4& b, const Sample& x, float w, bool angles, float sign)
{
    const float ws = sign * w;
    P->position.x += ws * (x.t.x - b.x);
    P->position.y += ws * (x.t.y - b.y);
    P->position.z += ws * (x.t.z - b.z);
    if (angles) {
        P->angles.x = WrapAngle(P->angles.x + ws * x.r.x);
        P->angles.y = WrapAngle(P->angles.y + ws * x.r.y);
        P->angles.z = WrapAngle(P->angles.z + ws * x.r.z);
    } else {
        const Hw::cVec4 a = P->angles;
        if (sign > 0)
            ComposeEulerPartial(&P->angles, a, x.r, w);
        else
            RelativeEulerPartial(&P->angles, a, x.r, w);
    }
    P->scale.x += ws * (x.s.x - 1.0f);
    P->scale.y += ws * (x.s.y - 1.0f);
    P->scale.z += ws * (x.s.z - 1.0f);
}

float retargetAxis(float b, float r, float s) { return r == 0.0f ? b + (s - r) : std::fabs(b / r) * s; }

// The frame step written part by part from the rules. parts: the records
// by ascending part number; own/ref: their base positions.
struct SlowPose {
    std::vector<RefPlayer*> base, over, add;
    bool reference = false;
    std::vector<cParts*> parts;
    std::vector<Hw::cVec4> own, ref;

    void evaluate()
    {
        if (base.empty()) return;
        for (auto* list : {&base, &over})
            for (RefPlayer* p : *list) p->reader->setTime(p->p->timeToFrame(p->p->clock.time));
        auto never = [](RefPlayer* p) {
            return !(p->p->flags & MotionPlayer::kEvaluated) || p->p->fader.lastStep != 0.0f;
        };
        bool crossFade = false;
        for (RefPlayer* p : base) crossFade |= never(p);
        if (crossFade) remove();
        for (RefPlayer* a : add) {
            const float frame = a->p->timeToFrame(a->p->clock.time);
            a->reader->setTime(frame);
            a->effectiveWeight = a->weight();
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            cParts* P = parts[i];
            if (P->partFlags & 0x8) continue;
            uint32_t written = base.size() == 1 ? single(i) : mix(i, crossFade);
            if (!over.empty()) overrideLayer(i, &written);
            if (!add.empty()) additiveLayer(i, written);
        }
    }

    void remove()
    {
        for (RefPlayer* a : add)
            if (a->evaluatedTime >= 0) a->reader->setTime(a->evaluatedTime * 60.0f);
        for (size_t i = 0; i < parts.size(); ++i) {
            cParts* P = parts[i];
            if (P->partFlags & 0x8) continue;
            for (RefPlayer* a : add) {
                if (a->evaluatedTime < 0 || a->effectiveWeight == 0 || !accepts(*a->p, P->partNumber) ||
                    !a->tracks(P->partNumber))
                    continue;
                additive(P, own[i], a->sample(P->partNumber, own[i]), a->effectiveWeight, a->angleMode(), -1.0f);
            }
        }
    }

    uint32_t single(size_t i)
    {
        RefPlayer& p = *base[0];
        cParts* P = parts[i];
        const int n = P->partNumber;
        const bool bit0 = !(p.p->flags & MotionPlayer::kEvaluated) || p.p->fader.lastStep != 0.0f;
        const bool retarget = reference && !p.p->node->testFlags(0x200000);
        const bool others = p.p->partFilter || p.presentOnly() || !over.empty() || !add.empty();
        const bool crossFade = bit0 && !(retarget && !others);
        if (p.p->partFilter && !accepts(*p.p, n)) return 0;
        if (!p.tracks(n)) return 0;
        const uint32_t groups = p.presentOnly() ? p.groups(n) : kAll;
        const bool ch0 = p.channel(n, 0);
        auto retargeted = [&](Hw::cVec4 t) {
            t.x = retargetAxis(own[i].x, ref[i].x, t.x);
            t.y = retargetAxis(own[i].y, ref[i].y, t.y);
            t.z = retargetAxis(own[i].z, ref[i].z, t.z);
            return t;
        };
        if (crossFade && !(P->partFlags & 0x1000)) {
            const float f = 1.0f - keepOf(p.p->fader);
            Sample x = p.sample(n, own[i]);
            if (retarget && ch0) x.t = retargeted(x.t);
            if (groups & kT) {
                lerp3(&P->position, x.t, f);
                P->position.w += f * (1.0f - P->position.w);
            }
            if (groups & kR) slerpEuler(&P->angles, x.r, f);
            if (groups & kS) {
                lerp3(&P->scale, x.s, f);
                P->scale.w += f * (1.0f - P->scale.w);
            }
            return groups;
        }
        if (groups & kT) {
            p.tracks(n);
            if (retarget && ch0) {
                Hw::cVec4 t{{0, 0, 0}, 1};
                p.reader->readTranslation(&t.x);
                t = retargeted(t);
                P->position.x = t.x;
                P->position.y = t.y;
                P->position.z = t.z;
            } else {
                p.reader->readTranslation(&P->position.x, Missing::Keep);
            }
        }
        if (groups & kR) {
            p.tracks(n);
            p.reader->readRotation(&P->angles.x, Missing::Keep);
        }
        if (groups & kS) {
            p.tracks(n);
            p.reader->readScale(&P->scale.x, Missing::Keep);
        }
        return groups;
    }

    uint32_t mix(size_t i, bool crossFade)
    {
        cParts* P = parts[i];
        RefMix m;
        for (RefPlayer* p : base) {
            const float w = p->weight();
            if (!(w > 0) || !accepts(*p->p, P->partNumber) || !p->tracks(P->partNumber)) continue;
            m.add(p->sample(P->partNumber, own[i]), p->presentOnly() ? p->groups(P->partNumber) : kAll, w,
                  crossFade ? keepOf(p->p->fader) : 0.0f);
        }
        const bool fade = crossFade && !(P->partFlags & 0x1000);
        Hw::cVec4* v[3] = {&P->position, &P->angles, &P->scale};
        const Hw::cVec4* mean[3] = {&m.mean.t, &m.mean.r, &m.mean.s};
        uint32_t written = 0;
        for (int g = 0; g < 3; ++g) {
            if (!(m.W[g] > 0)) continue;
            written |= 1u << g;
            const float f = fade ? 1.0f - m.K[g] / m.W[g] : 1.0f;
            if (g == 1) {
                slerpEuler(v[g], *mean[g], f);
            } else if (f == 1.0f) {
                v[g]->x = mean[g]->x;
                v[g]->y = mean[g]->y;
                v[g]->z = mean[g]->z;
            } else {
                lerp3(v[g], *mean[g], f);
            }
        }
        return written;
    }

    void overrideLayer(size_t i, uint32_t* written)
    {
        cParts* P = parts[i];
        RefMix m;
        for (RefPlayer* o : over) {
            const float w = o->weight();
            if (!(w > 0) || !accepts(*o->p, P->partNumber) || !o->tracks(P->partNumber)) continue;
            m.add(o->sample(P->partNumber, own[i]), o->presentOnly() ? o->groups(P->partNumber) : kAll, w, 0.0f);
        }
        if (m.W[0] > 0) lerp3(&P->position, m.mean.t, std::min(m.W[0], 1.0f)), *written |= kT;
        if (m.W[1] > 0) slerpEuler(&P->angles, m.mean.r, std::min(m.W[1], 1.0f)), *written |= kR;
        if (m.W[2] > 0) lerp3(&P->scale, m.mean.s, std::min(m.W[2], 1.0f)), *written |= kS;
    }

    void additiveLayer(size_t i, uint32_t written)
    {
        cParts* P = parts[i];
        for (RefPlayer* a : add) {
            const float w = a->effectiveWeight;
            if (!(w > 0) || !accepts(*a->p, P->partNumber) || !a->tracks(P->partNumber)) continue;
            if (!(written & kT)) P->position.x = own[i].x, P->position.y = own[i].y, P->position.z = own[i].z;
            if (!(written & kR)) P->angles.x = P->angles.y = P->angles.z = 0;
            if (!(written & kS)) P->scale.x = P->scale.y = P->scale.z = 1;
            written = kAll;
            additive(P, own[i], a->sample(P->partNumber, own[i]), w, a->angleMode(), 1.0f);
        }
    }
};

// ---------------------------------------------------------------- fixture

class PoseTest : public AnimationSystem {
protected:
    static constexpr int kBones = 8;
    TestSkeleton skeleton{{5, 0, 7, 3, 1, 6, 2, 4}};
    TestSkeleton referenceSkeleton{{0, 1, 2, 3, 4, 5, 6, 7}, -2.0f};
    AnimationUnitContext context;
    PoseContext pose;
    std::mt19937 rng{1234};
    std::vector<NodePlay*> nodes;
    std::vector<std::string> images;

    void SetUp() override
    {
        AnimationSystem::SetUp();
        // Reference part 3 at 0, part 5 at the actor's own base position.
        referenceSkeleton.bases[3] = {{0, 0, 0}, 1};
        referenceSkeleton.bases[5] = skeleton.bases[0];
        referenceSkeleton.commit();
        context.model = &skeleton.model;
        pose.build(&context);
    }
    void TearDown() override
    {
        for (NodePlay* n : nodes) pool().destroy(n);
        nodes.clear();
        pose.release();
        AnimationSystem::TearDown();
    }
    NodePlay* add(uint32_t flags, uint8_t rotationMode = 0, bool allChannels = false, int bones = kBones)
    {
        images.reserve(64);
        images.push_back(randomMotion(rng, bones, 12, rotationMode, allChannels));
        NodePlay* n = startPlayer(context, images.back(), flags);
        EXPECT_NE(n, nullptr);
        nodes.push_back(n);
        return n;
    }
    void clearPlayers()
    {
        for (NodePlay* n : nodes) pool().destroy(n);
        nodes.clear();
        images.clear();
    }
    void randomParts()
    {
        std::uniform_real_distribution<float> v(-1.5f, 1.5f), s(0.6f, 1.4f);
        for (cParts& p : skeleton.records) {
            p.position = {{v(rng), v(rng), v(rng)}, s(rng)};
            p.angles = {{v(rng), v(rng), v(rng)}, 1.0f};
            p.scale = {{s(rng), s(rng), s(rng)}, s(rng)};
        }
    }
    void randomFader(MotionPlayer& p, bool moving)
    {
        std::uniform_real_distribution<float> u(0.05f, 0.5f);
        p.clock.time = std::uniform_real_distribution<float>(0.0f, 11.0f / 60.0f)(rng);
        if (!moving) {
            p.flags |= MotionPlayer::kEvaluated;
            p.fader.state = WeightFader::kIn;
            p.fader.lastStep = 0.0f;
            p.fader.weight = 1.0f;
            return;
        }
        switch (rng() % 4) {
        case 0:  // never evaluated, fully in
            p.flags &= ~MotionPlayer::kEvaluated;
            p.fader.state = WeightFader::kIn;
            p.fader.lastStep = 0.0f;
            break;
        case 1:
        case 2:
            p.flags |= MotionPlayer::kEvaluated;
            p.fader.state = rng() % 2 ? WeightFader::kFadingIn : WeightFader::kFadingOut;
            p.fader.duration = 0.5f;
            p.fader.elapsed = u(rng);
            p.fader.lastStep = 1.0f / 60.0f;
            p.fader.weight = u(rng) * 2.0f;
            break;
        default:
            p.flags |= MotionPlayer::kEvaluated;
            p.fader.state = WeightFader::kFadeOutPending;
            p.fader.lastStep = 1.0f / 30.0f;
            p.fader.duration = p.fader.elapsed = 0.0f;
            break;
        }
    }
    // The slow evaluation over a copy of the records, in part order.
    SlowPose slowOver(std::vector<cParts>* copy, std::vector<std::unique_ptr<RefPlayer>>* refs)
    {
        copy->assign(skeleton.records.begin(), skeleton.records.end());
        SlowPose slow;
        std::map<int, size_t> byNumber;
        for (size_t i = 0; i < copy->size(); ++i) byNumber[(*copy)[i].partNumber] = i;
        for (auto [number, i] : byNumber) {
            slow.parts.push_back(&(*copy)[i]);
            slow.own.push_back(skeleton.model.getPartsBasePosition(number));
            slow.ref.push_back(referenceSkeleton.model.getPartsBasePosition(number));
        }
        slow.reference = pose.getReferenceModel() != nullptr;
        for (size_t k = 0; k < nodes.size(); ++k) {
            refs->push_back(std::make_unique<RefPlayer>(&nodes[k]->player(), images[k]));
            RefPlayer* r = refs->back().get();
            (r->p->list == 0 ? slow.base : (r->p->list == 1 ? slow.over : slow.add)).push_back(r);
        }
        // List order, as enrolled.
        return slow;
    }
    void expectSame(const std::vector<cParts>& want, const char* what)
    {
        for (size_t i = 0; i < want.size(); ++i) {
            const cParts& a = skeleton.records[i];
            const cParts& b = want[i];
            const float got[10] = {a.position.x, a.position.y, a.position.z, a.position.w, a.angles.x,
                                   a.angles.y,   a.angles.z,   a.scale.x,    a.scale.y,    a.scale.z};
            const float exp[10] = {b.position.x, b.position.y, b.position.z, b.position.w, b.angles.x,
                                   b.angles.y,   b.angles.z,   b.scale.x,    b.scale.y,    b.scale.z};
            for (int c = 0; c < 10; ++c)
                ASSERT_NEAR(got[c], exp[c], 1e-6f) << what << ", part " << a.partNumber << ", value " << c;
        }
    }
};

TEST_F(PoseTest, EverySingleKernelEqualsTheSlowEvaluation)
{
    static const int16_t kFilter[] = {1, 4, 6};
    for (uint32_t bits = 0; bits < 64; ++bits)
        for (int round = 0; round < 6; ++round) {
            clearPlayers();
            randomParts();
            for (cParts& p : skeleton.records) p.partFlags = static_cast<uint16_t>(rng() % 5 == 0 ? 0x8 : (rng() % 4 == 0 ? 0x1000 : 0));
            uint32_t flags = (bits & PoseContext::kKernelPresent) ? NodePlay::kFlagPresentGroupsOnly : 0;
            if (!(bits & PoseContext::kKernelRetarget) && round % 2) flags |= NodePlay::kFlagRootUnscaled;
            NodePlay* base = add(flags);
            randomFader(base->player(), bits & PoseContext::kKernelCrossFade);
            pose.setReferenceModel((bits & PoseContext::kKernelRetarget) || round % 2 ? referenceSkeleton.data() : nullptr);
            if (bits & PoseContext::kKernelFilter) {
                if (round % 2)
                    base->setPartFilterExcluded(kFilter, 3);
                else
                    base->setPartFilter(kFilter, 3);
            }
            if (bits & PoseContext::kKernelOverride) {
                for (int k = 0; k <= round % 2; ++k) {
                    NodePlay* o = add(Node::kFlagPoseList1 | (rng() % 2 ? NodePlay::kFlagPresentGroupsOnly : 0));
                    o->setWeight(std::uniform_real_distribution<float>(0.2f, 0.9f)(rng), nullptr);
                    randomFader(o->player(), false);
                }
            }
            if (bits & PoseContext::kKernelAdditive) {
                NodePlay* a = add(Node::kFlagPoseList2, static_cast<uint8_t>(round % 2));
                randomFader(a->player(), false);
                a->player().evaluatedTime = round % 3 ? 5.0f / 60.0f : -1.0f;
                a->player().effectiveWeight = 0.5f;
                a->setWeight(0.75f, nullptr);
            }
            ASSERT_EQ(pose.kernelIndex(base->player()), bits);
            std::vector<cParts> want;
            std::vector<std::unique_ptr<RefPlayer>> refs;
            SlowPose slow = slowOver(&want, &refs);
            const std::vector<cParts> before(skeleton.records.begin(), skeleton.records.end());
            slow.evaluate();
            pose.evaluate();
            expectSame(want, ("kernel " + std::to_string(bits) + " round " + std::to_string(round)).c_str());
            if (bits & PoseContext::kKernelRetarget) {
                bool moved = false;
                for (size_t i = 0; i < before.size(); ++i)
                    moved |= before[i].position.x != skeleton.records[i].position.x;
                EXPECT_TRUE(moved) << "kernel " << bits << " wrote no pose";
            }
            for (NodePlay* n : nodes) EXPECT_TRUE(n->player().flags & MotionPlayer::kEvaluated);
        }
}

TEST_F(PoseTest, MixesEqualTheSlowEvaluation)
{
    for (int round = 0; round < 24; ++round) {
        clearPlayers();
        randomParts();
        for (cParts& p : skeleton.records) p.partFlags = static_cast<uint16_t>(rng() % 6 == 0 ? 0x8 : (rng() % 4 == 0 ? 0x1000 : 0));
        const int players = 2 + round % 3;
        for (int k = 0; k < players; ++k) {
            NodePlay* b = add(rng() % 3 == 0 ? NodePlay::kFlagPresentGroupsOnly : 0);
            b->setWeight(std::uniform_real_distribution<float>(0.0f, 1.5f)(rng), nullptr);
            randomFader(b->player(), round % 2);
        }
        if (round % 4 >= 2) {
            NodePlay* o = add(Node::kFlagPoseList1);
            o->setWeight(0.6f, nullptr);
            randomFader(o->player(), false);
        }
        if (round % 3) {
            NodePlay* a = add(Node::kFlagPoseList2, static_cast<uint8_t>(round % 2));
            randomFader(a->player(), false);
            a->player().evaluatedTime = 3.0f / 60.0f;
            a->player().effectiveWeight = 0.8f;
        }
        std::vector<cParts> want;
        std::vector<std::unique_ptr<RefPlayer>> refs;
        SlowPose slow = slowOver(&want, &refs);
        slow.evaluate();
        pose.evaluate();
        expectSame(want, ("mix round " + std::to_string(round)).c_str());
    }
}

}  // namespace
