#include "animation/PoseContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "animation/NodePlay.h"
#include "animation/NodePool.h"
#include "model/ModelData.h"
#include "model/Obj.h"
#include "system/file/ErrorLog.h"
#include "system/math/Angle.h"
#include "system/math/EulerBlend.h"

namespace Animation {

PoseContext::~PoseContext() { release(); }

void PoseContext::build(AnimationUnitContext* context)
{
    context_ = context;
    if (context) context->pose = this;
    // Players still listed are let go, so that they never unlink themselves
    // from lists that no longer hold them.
    for (auto& list : lists_) {
        for (Motion::MotionPlayer* p = list.head; p;) {
            Motion::MotionPlayer* next = p->next;
            p->prev = p->next = nullptr;
            p->list = -1;
            p->flags &= ~Motion::MotionPlayer::kEnrolled;
            p = next;
        }
        list = PlayerList{};
    }
    buildPartOrder(context ? context->model : nullptr);
}

void PoseContext::buildPartOrder(const cObj* model)
{
    freePartOrder();
    const uint32_t count = model ? model->partsCount() : 0;
    cParts* records = model ? model->parts() : nullptr;
    Hw::cHeap* heap = Motion::NodePool::instance().heap();
    if (!count || !records || !heap) return;
    // One block: the base positions, then the order.
    void* block = heap->allocate((sizeof(PartBase) + sizeof(cParts*)) * count, alignof(PartBase));
    if (!block) {
        Hw::cErrorLog::instance().warning("pose context: no memory for the order of %u parts", count);
        return;
    }
    bases_ = static_cast<PartBase*>(block);
    partOrder_ = reinterpret_cast<cParts**>(bases_ + count);
    for (uint32_t i = 0; i < count; ++i) partOrder_[i] = &records[i];
    std::stable_sort(partOrder_, partOrder_ + count,
                     [](const cParts* a, const cParts* b) { return a->partNumber < b->partNumber; });
    partCount_ = count;
    for (uint32_t i = 0; i < count; ++i) bases_[i].own = model->getPartsBasePosition(partOrder_[i]->partNumber);
    fillReferencePositions();
}

void PoseContext::freePartOrder()
{
    Hw::deallocate(bases_);
    bases_ = nullptr;
    partOrder_ = nullptr;
    partCount_ = 0;
}

void PoseContext::release()
{
    freePartOrder();
    setReferenceModel(nullptr);
}

bool PoseContext::setReferenceModel(cModelData* data)
{
    if (referenceModel_) referenceModel_->releaseReference();
    referenceModel_ = nullptr;
    if (!data) {
        fillReferencePositions();
        return true;
    }
    if (!data->addReference()) return false;
    referenceModel_ = data;
    fillReferencePositions();
    return true;
}

void PoseContext::enrol(Motion::MotionPlayer* player, int32_t list)
{
    if (!player || list < 0 || list >= kListCount || (player->flags & Motion::MotionPlayer::kEnrolled)) return;
    PlayerList& l = lists_[list];
    player->prev = l.tail;
    player->next = nullptr;
    (l.tail ? l.tail->next : l.head) = player;
    l.tail = player;
    ++l.count;
    player->list = list;
    player->flags |= Motion::MotionPlayer::kEnrolled;
}

void PoseContext::leave(Motion::MotionPlayer* player)
{
    if (!player || !(player->flags & Motion::MotionPlayer::kEnrolled)) return;
    PlayerList& l = lists_[player->list];
    (player->prev ? player->prev->next : l.head) = player->next;
    (player->next ? player->next->prev : l.tail) = player->prev;
    --l.count;
    player->prev = player->next = nullptr;
    player->list = -1;
    player->flags &= ~Motion::MotionPlayer::kEnrolled;
}


// ---------------------------------------------------------------- evaluation

namespace {

using Motion::MotionPlayer;
using Motion::NodePlay;
using Missing = MotionTrackReader::Missing;

constexpr uint32_t kGroupT = 0x1, kGroupR = 0x2, kGroupS = 0x4, kAllGroups = 0x7;

// The channel groups (translation, rotation, scale) whose first channel a
// bone has.
uint32_t groupsOf(uint32_t channels)
{
    return (channels & 0x1) | ((channels >> 2) & 0x2) | ((channels >> 5) & 0x4);
}

bool presentOnly(const MotionPlayer& p) { return p.node && p.node->testFlags(NodePlay::kFlagPresentGroupsOnly); }

// Additive rotations added angle by angle (else composed as rotations).
bool addsAngles(const MotionPlayer& p)
{
    const void* image = p.reader.image();
    return MotionFile::rotationMode(image) == 1 && MotionFile::version(image) >= MotionFile::kRateVersion;
}

struct Sample {
    Hw::cVec4 t, r, s;
};

// The three groups of the reader's bone: translation defaults to the base
// position, rotation to 0, scale to 1.
void readSample(MotionTrackReader& reader, const Hw::cVec4& base, Sample* x)
{
    reader.readTranslation(&x->t.x, &base.x);
    reader.readRotation(&x->r.x);
    reader.readScale(&x->s.x);
    x->t.w = x->r.w = x->s.w = 1.0f;
}

void moveToward(Hw::cVec4* v, const Hw::cVec4& target, float f)
{
    v->x += f * (target.x - v->x);
    v->y += f * (target.y - v->y);
    v->z += f * (target.z - v->z);
}

void turnToward(Hw::cVec4* angles, const Hw::cVec4& target, float f)
{
    const Hw::cVec4 from = *angles;
    InterpolateEuler(angles, from, target, f, 5);
}

// Per axis: b + (s - r) when the reference position r is 0, else |b / r| s.
float retargetAxis(float b, float r, float s) { return r == 0.0f ? b + (s - r) : std::fabs(b / r) * s; }

void retarget(Hw::cVec4* t, const Hw::cVec4& own, const Hw::cVec4& reference)
{
    t->x = retargetAxis(own.x, reference.x, t->x);
    t->y = retargetAxis(own.y, reference.y, t->y);
    t->z = retargetAxis(own.z, reference.z, t->z);
}

// Running weighted means of the three groups; W and the sums of w x k per
// group.
struct Mix {
    Sample mean{};
    float weight[3] = {};
    float kept[3] = {};

    void add(const Sample& x, uint32_t groups, float w, float k)
    {
        if (groups & kGroupT) {
            weight[0] += w;
            kept[0] += w * k;
            moveToward(&mean.t, x.t, w / weight[0]);
        }
        if (groups & kGroupR) {
            weight[1] += w;
            kept[1] += w * k;
            turnToward(&mean.r, x.r, w / weight[1]);
        }
        if (groups & kGroupS) {
            weight[2] += w;
            kept[2] += w * k;
            moveToward(&mean.s, x.s, w / weight[2]);
        }
    }
};

void applyAdditive(cParts* part, const Hw::cVec4& base, const Sample& x, float w, bool angles, float sign)
{
    const float ws = sign * w;
    part->position.x += ws * (x.t.x - base.x);
    part->position.y += ws * (x.t.y - base.y);
    part->position.z += ws * (x.t.z - base.z);
    if (angles) {
        part->angles.x = WrapAngle(part->angles.x + ws * x.r.x);
        part->angles.y = WrapAngle(part->angles.y + ws * x.r.y);
        part->angles.z = WrapAngle(part->angles.z + ws * x.r.z);
    } else {
        const Hw::cVec4 from = part->angles;
        if (sign > 0.0f)
            ComposeEulerPartial(&part->angles, from, x.r, w);
        else
            RelativeEulerPartial(&part->angles, from, x.r, w);
    }
    part->scale.x += ws * (x.s.x - 1.0f);
    part->scale.y += ws * (x.s.y - 1.0f);
    part->scale.z += ws * (x.s.z - 1.0f);
}

}  // namespace

void PoseContext::fillReferencePositions()
{
    for (uint32_t i = 0; i < partCount_; ++i)
        bases_[i].reference = cModelBase::getPartsBasePosition(referenceModel_, partOrder_[i]->partNumber);
}

uint32_t PoseContext::kernelIndex(const MotionPlayer& p) const
{
    uint32_t bits = 0;
    if (!(p.flags & MotionPlayer::kEvaluated) || p.fader.lastStep != 0.0f) bits |= kKernelCrossFade;
    if (referenceModel_ && !(p.node && p.node->testFlags(NodePlay::kFlagRootUnscaled))) bits |= kKernelRetarget;
    if (p.partFilter) bits |= kKernelFilter;
    if (presentOnly(p)) bits |= kKernelPresent;
    if (lists_[1].count) bits |= kKernelOverride;
    if (lists_[2].count) bits |= kKernelAdditive;
    return bits;
}

void PoseContext::evaluate()
{
    if (!lists_[0].count || !partCount_) return;
    for (int l = 0; l < 2; ++l)
        for (MotionPlayer* p = lists_[l].head; p; p = p->next) p->reader.rewind(p->timeToFrame(p->clock.time));
    if (lists_[0].count == 1) {
        MotionPlayer& p = *lists_[0].head;
        const uint32_t bits = kernelIndex(p);
        if (bits & kKernelCrossFade) removeAdditive();
        prepareAdditive();
        (this->*kernel(bits))(p);
    } else {
        bool crossFade = false;
        for (MotionPlayer* p = lists_[0].head; p; p = p->next)
            if (!(p->flags & MotionPlayer::kEvaluated) || p->fader.lastStep != 0.0f) crossFade = true;
        if (crossFade) removeAdditive();
        prepareAdditive();
        evaluateMix(crossFade);
    }
    for (auto& list : lists_)
        for (MotionPlayer* p = list.head; p; p = p->next) p->flags |= MotionPlayer::kEvaluated;
}

void PoseContext::removeAdditive()
{
    bool any = false;
    for (MotionPlayer* a = lists_[2].head; a; a = a->next)
        if (a->evaluatedTime >= 0.0f) {
            a->reader.rewind(a->evaluatedTime * 60.0f);
            any = true;
        }
    if (!any) return;
    for (uint32_t i = 0; i < partCount_; ++i) {
        cParts* part = partOrder_[i];
        if (part->partFlags & cParts::kFlagNoPose) continue;
        for (MotionPlayer* a = lists_[2].head; a; a = a->next) {
            if (a->evaluatedTime < 0.0f || a->effectiveWeight == 0.0f || !a->acceptsPart(part->partNumber)) continue;
            if (!a->reader.seekBone(part->partNumber)) continue;
            Sample x;
            readSample(a->reader, bases_[i].own, &x);
            applyAdditive(part, bases_[i].own, x, a->effectiveWeight, addsAngles(*a), -1.0f);
        }
    }
}

void PoseContext::prepareAdditive()
{
    for (MotionPlayer* a = lists_[2].head; a; a = a->next) {
        const float frame = a->timeToFrame(a->clock.time);
        a->reader.rewind(frame);
        a->evaluatedTime = frame / 60.0f;
        a->effectiveWeight = a->mixWeight();
    }
}

void PoseContext::overrideLayer(cParts* part, const PartBase& base, uint32_t* written)
{
    Mix mix;
    for (MotionPlayer* o = lists_[1].head; o; o = o->next) {
        const float w = o->mixWeight();
        if (!(w > 0.0f) || !o->acceptsPart(part->partNumber) || !o->reader.seekBone(part->partNumber)) continue;
        const uint32_t groups = presentOnly(*o) ? groupsOf(o->reader.channelMask()) : kAllGroups;
        Sample x;
        readSample(o->reader, base.own, &x);
        mix.add(x, groups, w, 0.0f);
    }
    if (mix.weight[0] > 0.0f) {
        moveToward(&part->position, mix.mean.t, std::min(mix.weight[0], 1.0f));
        *written |= kGroupT;
    }
    if (mix.weight[1] > 0.0f) {
        turnToward(&part->angles, mix.mean.r, std::min(mix.weight[1], 1.0f));
        *written |= kGroupR;
    }
    if (mix.weight[2] > 0.0f) {
        moveToward(&part->scale, mix.mean.s, std::min(mix.weight[2], 1.0f));
        *written |= kGroupS;
    }
}

void PoseContext::additiveLayer(cParts* part, const PartBase& base, uint32_t written)
{
    for (MotionPlayer* a = lists_[2].head; a; a = a->next) {
        const float w = a->effectiveWeight;
        if (!(w > 0.0f) || !a->acceptsPart(part->partNumber) || !a->reader.seekBone(part->partNumber)) continue;
        if (written != kAllGroups) {
            if (!(written & kGroupT)) {
                part->position.x = base.own.x;
                part->position.y = base.own.y;
                part->position.z = base.own.z;
            }
            if (!(written & kGroupR)) part->angles.x = part->angles.y = part->angles.z = 0.0f;
            if (!(written & kGroupS)) part->scale.x = part->scale.y = part->scale.z = 1.0f;
            written = kAllGroups;
        }
        Sample x;
        readSample(a->reader, base.own, &x);
        applyAdditive(part, base.own, x, w, addsAngles(*a), 1.0f);
    }
}

void PoseContext::evaluateMix(bool crossFade)
{
    // The weights and keep fractions of the first players, which no part
    // changes, taken once for the frame.
    constexpr int kHeld = 8;
    struct Terms {
        float weight, keep;
        bool present;
    } held[kHeld];
    int n = 0;
    for (MotionPlayer* p = lists_[0].head; p && n < kHeld; p = p->next, ++n)
        held[n] = {p->mixWeight(), crossFade ? p->keepFraction() : 0.0f, presentOnly(*p)};
    for (uint32_t i = 0; i < partCount_; ++i) {
        cParts* part = partOrder_[i];
        if (part->partFlags & cParts::kFlagNoPose) continue;
        const PartBase& base = bases_[i];
        Mix mix;
        int k = 0;
        for (MotionPlayer* p = lists_[0].head; p; p = p->next, ++k) {
            const Terms t = k < kHeld ? held[k]
                                      : Terms{p->mixWeight(), crossFade ? p->keepFraction() : 0.0f, presentOnly(*p)};
            if (!(t.weight > 0.0f) || !p->acceptsPart(part->partNumber) || !p->reader.seekBone(part->partNumber))
                continue;
            const uint32_t groups = t.present ? groupsOf(p->reader.channelMask()) : kAllGroups;
            Sample x;
            readSample(p->reader, base.own, &x);
            mix.add(x, groups, t.weight, t.keep);
        }
        const bool fade = crossFade && !(part->partFlags & cParts::kFlagNoCrossFade);
        uint32_t written = 0;
        Hw::cVec4* values[3] = {&part->position, &part->angles, &part->scale};
        const Hw::cVec4* means[3] = {&mix.mean.t, &mix.mean.r, &mix.mean.s};
        for (int g = 0; g < 3; ++g) {
            const float W = mix.weight[g];
            if (!(W > 0.0f)) continue;
            written |= 1u << g;
            const float f = fade ? 1.0f - mix.kept[g] / W : 1.0f;
            if (g == 1)
                turnToward(values[g], *means[g], f);
            else if (f == 1.0f) {
                values[g]->x = means[g]->x;
                values[g]->y = means[g]->y;
                values[g]->z = means[g]->z;
            } else
                moveToward(values[g], *means[g], f);
        }
        if (lists_[1].count) overrideLayer(part, base, &written);
        if (lists_[2].count) additiveLayer(part, base, written);
    }
}

template <uint32_t Bits>
void PoseContext::runKernel(MotionPlayer& p)
{
    constexpr bool retargets = Bits & kKernelRetarget;
    // Retargeting alone takes no cross-fade: the retargeted pose lands at
    // once. Combined with anything else it runs the general path.
    constexpr bool pureRetarget = retargets && !(Bits & ~(kKernelRetarget | kKernelCrossFade));
    constexpr bool crossFade = (Bits & kKernelCrossFade) && !pureRetarget;
    const float f = crossFade ? 1.0f - p.keepFraction() : 1.0f;
    MotionTrackReader& reader = p.reader;
    for (uint32_t i = 0; i < partCount_; ++i) {
        cParts* part = partOrder_[i];
        if (part->partFlags & cParts::kFlagNoPose) continue;
        const PartBase& base = bases_[i];
        const int16_t number = part->partNumber;
        uint32_t written = 0;
        if ((!(Bits & kKernelFilter) || p.acceptsPart(number)) && reader.seekBone(number)) {
            const uint32_t channels = (Bits & (kKernelPresent | kKernelRetarget)) ? reader.channelMask() : 0;
            written = (Bits & kKernelPresent) ? groupsOf(channels) : kAllGroups;
            if (crossFade && !(part->partFlags & cParts::kFlagNoCrossFade)) {
                Sample x;
                readSample(reader, base.own, &x);
                if (retargets && (channels & 1)) retarget(&x.t, base.own, base.reference);
                if (written & kGroupT) {
                    moveToward(&part->position, x.t, f);
                    part->position.w += f * (1.0f - part->position.w);
                }
                if (written & kGroupR) turnToward(&part->angles, x.r, f);
                if (written & kGroupS) {
                    moveToward(&part->scale, x.s, f);
                    part->scale.w += f * (1.0f - part->scale.w);
                }
            } else {
                if (written & kGroupT) {
                    if (retargets && (channels & 1)) {
                        Hw::cVec4 t{{0.0f, 0.0f, 0.0f}, 1.0f};
                        reader.readTranslation(&t.x);
                        retarget(&t, base.own, base.reference);
                        part->position.x = t.x;
                        part->position.y = t.y;
                        part->position.z = t.z;
                    } else {
                        reader.readTranslation(&part->position.x, Missing::Keep);
                    }
                }
                if (written & kGroupR) reader.readRotation(&part->angles.x, Missing::Keep);
                if (written & kGroupS) reader.readScale(&part->scale.x, Missing::Keep);
            }
        }
        if constexpr ((Bits & kKernelOverride) != 0) overrideLayer(part, base, &written);
        if constexpr ((Bits & kKernelAdditive) != 0) additiveLayer(part, base, written);
    }
}

PoseContext::Kernel PoseContext::kernel(uint32_t index)
{
    static constexpr std::array<Kernel, 64> kTable = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Kernel, 64>{&PoseContext::runKernel<I>...};
    }(std::make_index_sequence<64>{});
    return kTable[index & 63];
}

}  // namespace Animation
