#include "animation/NodePlay.h"

#include <algorithm>
#include <cmath>

#include "animation/PoseContext.h"
#include "animation/SequenceData.h"
#include "model/Obj.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"

namespace Animation {
namespace Motion {

const TypeRecord NodeSequence::kType{&Node::kType, "Animation::Motion::NodeSequence"};
const TypeRecord NodePlay::kType{&NodeSequence::kType, "Animation::Motion::NodePlay"};

// ---------------------------------------------------------------- sequence node

void NodeSequence::release()
{
    releaseSequences();
    Node::release();
}

int32_t NodeSequence::attachSequence(const char* name, const void* file, size_t size, Entity* owner)
{
    (void)owner;
    if (!sequenceTable_ || !file || sequenceCount_ >= kMaxSequences) return -1;
    const int32_t slot = sequenceTable_->firstFree(name);
    if (slot < 0) return -1;
    SequenceData* data = SequenceData::create();
    if (!data) return -1;
    if (!data->load(name, file, size, this)) {
        SequenceData::destroy(data);
        return -1;
    }
    sequenceTable_->entries[slot] = data;
    sequenceIndex_[sequenceCount_] = slot;
    return sequenceCount_++;
}

SequenceData* NodeSequence::getSequence(int32_t i) const
{
    if (!sequenceTable_ || i < 0 || i >= sequenceCount_) return nullptr;
    return sequenceTable_->getSlot(sequenceIndex_[i]);
}

void NodeSequence::releaseSequences()
{
    if (sequenceTable_)
        for (int32_t i = 0; i < sequenceCount_; ++i) {
            const int32_t slot = sequenceIndex_[i];
            if (slot < 0 || slot >= SequenceTable::kCount) continue;
            SequenceData::destroy(sequenceTable_->entries[slot]);
            sequenceTable_->entries[slot] = nullptr;
        }
    sequenceCount_ = 0;
}

void NodeSequence::stopSequences(Entity* actor)
{
    SequenceDispatchContext context;
    context.actor = actor;
    if (sequenceTable_) {
        context.layerMask = sequenceTable_->layerMask;
        context.effectTag = sequenceTable_->effectTag;
    }
    for (int32_t i = 0; i < sequenceCount_; ++i)
        if (SequenceData* data = getSequence(i)) data->stop(context);
}

void NodeSequence::dispatchSequences(Entity* actor, const MotionClock& clock)
{
    if (!sequenceCount_ || !sequenceTable_) return;
    SequenceDispatchContext context;
    context.actor = actor;
    context.current = clock.time;
    context.previous = clock.previousTime;
    context.direction = clock.direction;
    context.wraps = clock.wrapsThisStep;
    context.seek = (clock.flags & MotionClock::kFlagKeepPreviousPrev) != 0;
    context.layerMask = sequenceTable_->layerMask;
    context.effectTag = sequenceTable_->effectTag;
    for (int32_t i = 0; i < sequenceCount_; ++i)
        if (SequenceData* data = getSequence(i)) data->dispatch(context);
}

void NodeSequence::setSequenceProperties(uint32_t mask, uint32_t value)
{
    for (int32_t i = 0; i < sequenceCount_; ++i)
        if (SequenceData* data = getSequence(i)) data->setProperties(mask, value);
    Node::setSequenceProperties(mask, value);
}

float NodeSequence::getSpeedFactor(float time) const
{
    const uint32_t mask = sequenceTable_ ? sequenceTable_->layerMask : 0xFFFFFFFFu;
    float speed = 1.0f;
    for (int32_t i = 0; i < sequenceCount_; ++i)
        if (const SequenceData* data = getSequence(i))
            if (data->getSpeed(time, mask, &speed)) return speed;
    return 1.0f;
}

// ---------------------------------------------------------------- player

float MotionPlayer::timeToFrame(float seconds) const
{
    float frames = seconds * 60.0f;
    if (node && node->testFlags(NodePlay::kFlagFrameSnap))
        frames = std::floor(std::floor(frames * 512.0f + 0.5f) / 512.0f);
    return frames;
}

bool MotionPlayer::acceptsPart(int32_t part) const
{
    if (!partFilter) return true;
    const int16_t* end = partFilter + partFilterCount;
    const int16_t* at = std::lower_bound(partFilter, end, part);
    const bool listed = at != end && *at == part;
    return (flags & kPartFilterExcluded) ? !listed : listed;
}

float MotionPlayer::keepFraction() const
{
    switch (fader.state) {
    case WeightFader::kIdle:
    case WeightFader::kIn: return 0.0f;
    case WeightFader::kOut: return 1.0f;
    default: break;
    }
    const float s = fader.lastStep;
    if (!(s > 0.0f)) return 1.0f;
    const float r = (fader.duration - fader.elapsed) / s;
    return fader.state == WeightFader::kFadingIn ? r / (r + 1.0f) : 1.0f / (r + 1.0f);
}

// ---------------------------------------------------------------- play node

NodePlay::~NodePlay()
{
    if (player_.poseContext && (player_.flags & MotionPlayer::kEnrolled)) player_.poseContext->leave(&player_);
    player_.reader.releaseCursors();
}

bool NodePlay::attachMotion(const AnimationUnitContext& context, MotionImage motion, float blendTime, float start,
                            float rate)
{
    MotionPlayer& p = player_;
    PoseContext* pose = context.pose;
    if (p.poseContext || !pose) return false;
    // Only a whole, sound motion file is played (an "_anim.hkx" found by
    // the lookup is not one).
    if (!motion.data || !MotionFile::isValid(motion.data) || !p.reader.attach(motion.data, motion.size)) return false;
    p.weight = 1.0f;
    p.previousWeight = -1.0f;
    p.poseContext = pose;
    p.node = this;
    p.partFilter = nullptr;
    p.partFilterCount = 0;
    p.flags &= ~MotionPlayer::kPartFilterExcluded;
    const float length = static_cast<float>(MotionFile::frameCount(motion.data) - 1) / 60.0f;
    p.clock.init(start, rate, length > 0.0f ? length : 0.0f);
    p.fader = WeightFader{};
    p.fader.fadeIn(blendTime, false);
    pose->enrol(&p, (flags_ & kFlagPoseList2) ? 2 : ((flags_ & kFlagPoseList1) ? 1 : 0));
    if (flags_ & kFlagMirror) p.reader.setMirrorTable(pose->getMirrorPairs(), pose->getMirrorPairCount());
    p.evaluatedTime = -1.0f;
    p.effectiveWeight = 0.0f;
    speed_ = rate;
    updateRate();
    weight_ = 1.0f;
    updateWeight();
    return true;
}

void NodePlay::update(float dt, float syncLength)
{
    dt = stepFor(dt);
    MotionPlayer& p = player_;
    const float speedFactor = getSpeedFactor(p.clock.time);
    p.clock.advance(dt, speedFactor, syncLength, looping());
    // The fader moves even when the clock cannot (a motion of one frame), so
    // that a held pose still fades in and out and a stopped one finishes.
    if (std::isfinite(dt)) p.fader.stepRecorded(dt);
}

bool NodePlay::isFinished()
{
    const bool layer = (flags_ & (kFlagPoseList2 | kFlagPoseList1)) != 0;
    if (!(flags_ & kFlagNeverFinish) && (flags_ & kFlagNoLoop) && layer && isEnd()) return true;
    return player_.fader.state == WeightFader::kOut;
}

void NodePlay::release()
{
    if (player_.poseContext && (player_.flags & MotionPlayer::kEnrolled)) player_.poseContext->leave(&player_);
    NodeSequence::release();
}

void NodePlay::setFlags(uint32_t mask, bool set)
{
    if ((mask & kFlagPoseList1) && player_.poseContext && (player_.flags & MotionPlayer::kEnrolled)) {
        const int32_t list = set ? 1 : 0;
        if (player_.list != list) {
            player_.poseContext->leave(&player_);
            player_.poseContext->enrol(&player_, list);
        }
    }
    Node::setFlags(mask, set);
}

void NodePlay::startFadeOut(float fadeTime)
{
    if (!(flags_ & (kFlagPoseList1 | kFlagPoseList2)) && fadeTime >= 0.0f) fadeTime = 0.0f;
    player_.fader.fadeOut(fadeTime);
}

void NodePlay::stop(Entity* context, float fadeTime)
{
    if (fadeTime >= 0.0f) stopSequences(context);
    Node::stop(context, fadeTime);
    startFadeOut(fadeTime);
}

void NodePlay::setFadeTime(float time)
{
    Node::setFadeTime(time);
    WeightFader& f = player_.fader;
    if (f.state == WeightFader::kFadeInPending) {
        if (time < 0.0f) return;
        if (time <= 0.0f) {
            f.state = WeightFader::kIn;
            f.weight = 1.0f;
            return;
        }
        f.state = WeightFader::kFadingIn;
        f.elapsed = 0.0f;
        f.duration = time;
    } else if (f.state == WeightFader::kFadeOutPending) {
        startFadeOut(time);
    }
}

void NodePlay::setPartFilter(const int16_t* parts, uint32_t count)
{
    player_.partFilter = parts;
    player_.partFilterCount = count;
    player_.flags &= ~MotionPlayer::kPartFilterExcluded;
}

void NodePlay::setPartFilterExcluded(const int16_t* parts, uint32_t count)
{
    player_.partFilter = parts;
    player_.partFilterCount = count;
    player_.flags |= MotionPlayer::kPartFilterExcluded;
}

bool NodePlay::setFrame(float time, const Node* caller)
{
    if (!canChange(caller)) return false;
    MotionClock& c = player_.clock;
    c.time = time == -1.0f ? (accumulatedRate_ < 0.0f ? c.length : 0.0f) : time;
    c.previousTime = -1.0f;
    c.flags = (c.flags & ~MotionClock::kFlagStarted) | MotionClock::kFlagJumped;
    return true;
}

bool NodePlay::setFrameKeepPrevious(float time, const Node* caller)
{
    if (!canChange(caller)) return false;
    MotionClock& c = player_.clock;
    if (!(c.flags & (MotionClock::kFlagStarted | MotionClock::kFlagJumped))) c.previousTime = c.time;
    c.time = time == -1.0f ? (accumulatedRate_ < 0.0f ? c.length : 0.0f) : time;
    c.flags = (c.flags & ~MotionClock::kFlagStarted) | MotionClock::kFlagJumped | MotionClock::kFlagKeepPrevious;
    return true;
}

void NodePlay::getSyncLength(float* length, float* weight)
{
    if (player_.clock.length > 0.0f) {
        *length = player_.clock.length;
        *weight = accumulatedWeight_;
    } else {
        *length = 0.0f;
        *weight = 0.0f;
    }
}

void NodePlay::dispatchSequence(Entity* context) { dispatchSequences(context, player_.clock); }

void NodePlay::reset()
{
    MotionClock& c = player_.clock;
    c.flags = MotionClock::kFlagStarted;
    c.previousTime = -1.0f;
    c.totalWraps = 0;
    c.step = 0.0f;
}

void NodePlay::updateRate()
{
    Node::updateRate();
    player_.clock.rate = accumulatedRate_;
}

void NodePlay::updateWeight()
{
    Node::updateWeight();
    player_.weight = accumulatedWeight_;
}

bool NodePlay::setFrameRate(uint8_t rate)
{
    const void* image = player_.reader.image();
    if (image && MotionFile::version(image) >= MotionFile::kRateVersion) {
        const uint8_t own = MotionFile::read<uint8_t>(image, 21);
        if (own != 0 && own != rate) return true;
    }
    player_.reader.setFrameRate(rate);
    return true;
}

// ---------------------------------------------------------------- root queries

bool NodePlay::sampleRoot(float seconds, float position[3], float rotation[3])
{
    MotionTrackReader& r = player_.reader;
    if (!r.isAttached()) return false;
    r.setTrackIndex(0);
    if (!r.seekBone(MotionFile::kRootBone)) return false;
    r.setTime(player_.timeToFrame(seconds));
    r.readTranslation(position);
    r.readRotation(rotation);
    return true;
}

float NodePlay::rootScaleFactor() const
{
    // |part 0 of the actor's model| / |part 0 of the reference model|, 1.0
    // when the latter is 0.
    const PoseContext* pose = player_.poseContext;
    const cModelData* reference = pose ? pose->getReferenceModel() : nullptr;
    const cObj* model = pose && pose->getContext() ? pose->getContext()->model : nullptr;
    if (!reference || !model) return 1.0f;
    const Hw::cVec4 r = cModelBase::getPartsBasePosition(reference, 0), b = model->getPartsBasePosition(0);
    const float lr = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    if (lr == 0.0f) return 1.0f;
    return std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z) / lr;
}

bool NodePlay::sampleRootPair(RootPair* pair)
{
    const MotionClock& c = player_.clock;
    float now = c.time;
    float before = c.previousTime;
    if ((c.flags & MotionClock::kFlagJumpedPrev) && !(c.flags & MotionClock::kFlagKeepPreviousPrev)) before = now;
    int64_t wraps = c.wrapsThisStep;
    pair->previousValid = true;
    if (before < 0.0f) {
        if ((flags_ & kFlagRebuildPrevious) && looping() && c.length > 0.0f) {
            double b = double(now) - c.rawStep;
            if (b < 0.0) {
                const double k = std::ceil(-b / c.length);
                b += k * c.length;
                wraps += static_cast<int64_t>(k);
            } else if (b >= c.length) {
                const double k = std::floor(b / c.length);
                b -= k * c.length;
                wraps -= static_cast<int64_t>(k);
            }
            before = static_cast<float>(b);
        } else {
            pair->previousValid = false;
        }
    }
    if (pair->previousValid) {
        if (!sampleRoot(before, pair->position[1], pair->rotation[1])) return false;
    } else {
        for (int i = 0; i < 3; ++i) pair->position[1][i] = pair->rotation[1][i] = 0.0f;
    }
    if (!sampleRoot(now, pair->position[0], pair->rotation[0])) return false;
    if (wraps != 0) {
        float lastP[3], lastR[3], firstP[3], firstR[3];
        sampleRoot(c.length, lastP, lastR);
        sampleRoot(0.0f, firstP, firstR);
        const float w = static_cast<float>(wraps);
        for (int i = 0; i < 3; ++i) {
            pair->position[0][i] += w * (lastP[i] - firstP[i]);
            pair->rotation[0][i] += w * (lastR[i] - firstR[i]);
        }
    }
    if (player_.poseContext && player_.poseContext->getReferenceModel() && !(flags_ & kFlagRootUnscaled)) {
        const float f = rootScaleFactor();
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < 3; ++i) pair->position[k][i] *= f;
    }
    return true;
}

void NodePlay::weighRoot(Hw::cVec4* position, Hw::cVec4* rotation) const
{
    const float w = player_.fader.weight;
    if (!(flags_ & kFlagRootUnweightedX)) position->x *= w;
    if (!(flags_ & kFlagRootUnweightedY)) position->y *= w;
    if (!(flags_ & kFlagRootUnweightedZ)) position->z *= w;
    if (!(flags_ & kFlagRootRotation)) {
        rotation->x = rotation->y = rotation->z = 0.0f;
        return;
    }
    rotation->x *= w;
    rotation->y *= w;
    rotation->z *= w;
}

bool NodePlay::getRootMotion(PartSample* current, PartSample* previous, const cObj*)
{
    MotionPlayer& p = player_;
    float scratch[3];
    if (!sampleRoot(p.clock.time, scratch, scratch)) return false;
    current->weight = p.weight;
    previous->weight = p.previousWeight > 0.0f ? p.previousWeight : p.weight;
    p.previousWeight = p.weight;
    const Hw::cVec4 none{{0.0f, 0.0f, 0.0f}, 0.0f};
    if (flags_ & kFlagNoRootMotion) {
        current->position = current->rotation = previous->position = previous->rotation = none;
        return true;
    }
    RootPair pair;
    if (!sampleRootPair(&pair)) return false;
    PartSample* out[2] = {current, previous};
    for (int k = 0; k < 2; ++k) {
        out[k]->position = {{pair.position[k][0], pair.position[k][1], pair.position[k][2]}, 0.0f};
        out[k]->rotation = {{pair.rotation[k][0], pair.rotation[k][1], pair.rotation[k][2]}, 0.0f};
        weighRoot(&out[k]->position, &out[k]->rotation);
    }
    return true;
}

bool NodePlay::getPartTransform(PartSample* out, int32_t)
{
    float scratch[3];
    if (!sampleRoot(player_.clock.time, scratch, scratch)) return false;
    out->weight = player_.weight;
    out->scale = {{1.0f, 1.0f, 1.0f}, 0.0f};
    if (flags_ & kFlagNoRootMotion) {
        out->position = out->rotation = Hw::cVec4{{0.0f, 0.0f, 0.0f}, 0.0f};
        return true;
    }
    RootPair pair;
    if (!sampleRootPair(&pair)) return false;
    const Hw::cVec3 d{pair.position[0][0] - pair.position[1][0], pair.position[0][1] - pair.position[1][1],
                      pair.position[0][2] - pair.position[1][2]};
    // The movement in the previous root frame.
    Hw::cMatrix back;
    MatrixFromEuler(&back, Hw::cVec3{-pair.rotation[1][0], -pair.rotation[1][1], -pair.rotation[1][2]}, 0);
    Hw::cVec3 moved;
    Vec3TransformVector(&moved, d, back);
    out->position = {{moved.x, moved.y, moved.z}, 0.0f};
    out->rotation = {{pair.rotation[0][0] - pair.rotation[1][0], pair.rotation[0][1] - pair.rotation[1][1],
                      pair.rotation[0][2] - pair.rotation[1][2]},
                     0.0f};
    weighRoot(&out->position, &out->rotation);
    return true;
}

bool NodePlay::getRootTransform(PartSample* out, const cObj*)
{
    float position[3], rotation[3];
    if (!sampleRoot(player_.clock.time, position, rotation)) return false;
    float scale[3];
    player_.reader.readScale(scale);  // the root's tracks go on from the rotation
    out->position = {{position[0], position[1], position[2]}, 0.0f};
    out->rotation = {{rotation[0], rotation[1], rotation[2]}, 0.0f};
    out->scale = {{scale[0], scale[1], scale[2]}, 0.0f};
    out->weight = player_.weight;
    return true;
}

}  // namespace Motion
}  // namespace Animation
