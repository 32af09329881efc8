// The camera sample of a pose context: the camera track pairs of the
// playing motions mixed by the players' weights and lists.
#include <cmath>

#include "animation/NodePlay.h"
#include "animation/PoseContext.h"

namespace Animation {

namespace {

constexpr int kVectorFloats = 12;
constexpr float kPi = 3.14159265358979f;

struct CameraMix {
    float v[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, -1.0f};
    float total = 0.0f;
    int32_t count = 0;
};

// Pair `pair` of the player's camera tracks at its clock time.
bool samplePlayer(Motion::MotionPlayer& p, int32_t pair, float out[14])
{
    MotionTrackReader& reader = p.reader;
    const MotionTimeState saved = reader.timeState();
    reader.setTime(p.timeToFrame(p.clock.time));
    reader.setCursorFree(true);
    const bool ok = reader.readCameraTracks(pair, out);
    reader.setCursorFree((saved.flags & MotionTimeState::kNoCursor) != 0);
    return ok;
}

bool hasCamera(const Motion::MotionPlayer& p)
{
    return p.reader.image() && (MotionFile::flags(p.reader.image()) & MotionFile::kFlagCamera);
}

void normaliseUp(float* up)
{
    const float sq = up[0] * up[0] + up[1] * up[1] + up[2] * up[2];
    if (sq > 0.0f && std::isfinite(up[0]) && std::isfinite(up[1]) && std::isfinite(up[2])) {
        const float inv = 1.0f / std::sqrt(sq);
        up[0] *= inv;
        up[1] *= inv;
        up[2] *= inv;
    } else {
        up[0] = 0.0f;
        up[1] = 1.0f;
        up[2] = 0.0f;
    }
}

// Moves `out` toward `sample` by f: the twelve vector floats and the two
// values.
void moveToward(float* out, const float* sample, float f)
{
    for (int i = 0; i < kVectorFloats; ++i) out[i] += f * (sample[i] - out[i]);
    out[12] = out[12] * (1.0f - f) + sample[12] * f;
    out[13] = out[13] * (1.0f - f) + sample[13] * f;
}

// The running weighted mean of a list's samples.
void mixList(const PoseContext::PlayerList& list, CameraMix* mix)
{
    float sample[14];
    for (Motion::MotionPlayer* p = list.head; p; p = p->next) {
        const float w = p->weight;
        if (w == 0.0f || !hasCamera(*p) || !samplePlayer(*p, p->cameraTrack, sample)) continue;
        mix->total += w;
        moveToward(mix->v, sample, w / mix->total);
        ++mix->count;
    }
}

float wrapAngle(float a)
{
    if (!std::isfinite(a)) return a;
    const float turn = 2.0f * kPi;
    a = std::fmod(a, turn);
    if (a > kPi) a -= turn;
    if (a < -kPi) a += turn;
    return a;
}

}  // namespace

bool PoseContext::sampleCamera(float out[14]) const
{
    CameraMix base;
    mixList(lists_[0], &base);
    if (base.count > 0 && base.total > 0.0f) {
        normaliseUp(base.v + 8);
        for (int i = 0; i < 14; ++i) out[i] = base.v[i];
    } else {
        bool found = false;
        for (Motion::MotionPlayer* p = lists_[0].head; p && !found; p = p->next)
            found = hasCamera(*p) && samplePlayer(*p, 0, out);
        if (!found) return false;
    }

    CameraMix over;
    mixList(lists_[1], &over);
    if (over.count > 0 && over.total > 0.0f) {
        const float total = over.total < 1.0f ? over.total : 1.0f;
        normaliseUp(over.v + 8);
        moveToward(out, over.v, total);
        const float sq = out[8] * out[8] + out[9] * out[9] + out[10] * out[10];
        if (sq > 0.0f) normaliseUp(out + 8);
    }

    float sample[14];
    for (Motion::MotionPlayer* p = lists_[2].head; p; p = p->next) {
        const float w = p->weight;
        if (w == 0.0f || !hasCamera(*p) || !samplePlayer(*p, p->cameraTrack, sample)) continue;
        for (int i = 0; i < kVectorFloats; ++i) out[i] += w * sample[i];
        out[12] = wrapAngle(out[12] + w * sample[12]);
    }
    normaliseUp(out + 8);
    return true;
}

}  // namespace Animation
