#include "animation/MotionFile.h"

#include <climits>
#include <cmath>
#include <new>

#include "animation/MotionDequant.h"
#include "system/math/Angle.h"
#include "system/math/EulerBlend.h"
#include "system/math/FastTrig.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"
#include "system/mem/Heap.h"

namespace Animation {

namespace {

using Evaluator = MotionTrackReader::Evaluator;
using Cursor = MotionTrackReader::Cursor;

template <class T>
T at(const uint8_t* p, size_t offset)
{
    return MotionFile::read<T>(p, offset);
}

float packed(const uint8_t* p, size_t offset) { return PackedFloat16::decode(at<uint16_t>(p, offset)); }

uint32_t keyCount(const uint8_t* record) { return at<uint16_t>(record, 4); }
const uint8_t* keyData(const uint8_t* record) { return record + at<uint32_t>(record, 8); }

// ---- kinds 1-3: one value per frame

// Value i of a per-frame track of kind K (kinds 1 to 3).
template <uint8_t K>
float frameValueOf(const uint8_t* d, uint32_t i)
{
    if constexpr (K == kKeyFrameFloat) return at<float>(d, 4 * size_t(i));
    if constexpr (K == kKeyFrameU16)
        return at<float>(d, 0) + at<float>(d, 4) * static_cast<float>(at<uint16_t>(d, 8 + 2 * size_t(i)));
    return packed(d, 0) + packed(d, 2) * static_cast<float>(d[4 + i]);
}

float frameValue(const uint8_t* record, uint32_t i)
{
    const uint8_t* d = keyData(record);
    switch (record[3]) {
    case kKeyFrameFloat: return frameValueOf<kKeyFrameFloat>(d, i);
    case kKeyFrameU16: return frameValueOf<kKeyFrameU16>(d, i);
    default: return frameValueOf<kKeyFrameU8>(d, i);
    }
}

template <uint8_t K>
float sampleFrames(const uint8_t* record, const MotionTimeState& t)
{
    const uint8_t* d = keyData(record);
    const uint32_t n = keyCount(record);
    if (t.ceilFrame > static_cast<int32_t>(n) - 1) return frameValueOf<K>(d, n - 1);
    const float low = frameValueOf<K>(d, static_cast<uint32_t>(t.floorFrame));
    if (t.whole()) return low;
    const float dt = static_cast<float>(t.ceilFrame) - t.time;
    return frameValueOf<K>(d, static_cast<uint32_t>(t.ceilFrame)) * (1.0f - dt) + dt * low;
}

// ---- kinds 4-8: keys with tangents

// Key access of one kind K: the stored frame (kind 7: the distance from the
// previous key) and quantity q (0 value, 1 in-tangent, 2 out-tangent) of
// key i. The quantised kinds decode their base and scale pairs lazily.
template <uint8_t K>
struct Keys {
    const uint8_t* data;
    const uint8_t* keys;
    uint32_t n;

    explicit Keys(const uint8_t* record)
        : data(keyData(record)),
          keys(data + (K == kKeyFloat ? 0 : (K == kKeyU16 ? 24 : 12))),
          n(keyCount(record))
    {
    }
    uint32_t rawFrame(uint32_t i) const
    {
        if constexpr (K == kKeyFloat) return at<uint16_t>(keys, 16 * size_t(i));
        if constexpr (K == kKeyU16) return at<uint16_t>(keys, 8 * size_t(i));
        if constexpr (K == kKeyU8Frame16) return uint32_t(keys[5 * size_t(i)]) << 8 | keys[5 * size_t(i) + 1];
        return keys[4 * size_t(i)];
    }
    float get(uint32_t i, int q) const
    {
        if constexpr (K == kKeyFloat) return at<float>(keys, 16 * size_t(i) + 4 + 4 * size_t(q));
        if constexpr (K == kKeyU16)
            return at<float>(data, 8 * size_t(q)) +
                   at<float>(data, 8 * size_t(q) + 4) * static_cast<float>(at<uint16_t>(keys, 8 * size_t(i) + 2 + 2 * size_t(q)));
        const uint8_t quantum = K == kKeyU8Frame16 ? keys[5 * size_t(i) + 2 + q] : keys[4 * size_t(i) + 1 + q];
        return packed(data, 4 * size_t(q)) + packed(data, 4 * size_t(q) + 2) * static_cast<float>(quantum);
    }
};

// A cursor on a key, without a decoded segment.
Cursor plainCursor(uint32_t index, uint32_t frame) { return {index, frame, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f}; }

template <uint8_t K>
float sampleKeys(const uint8_t* record, const MotionTimeState& t, Cursor* cursor)
{
    if (cursor && cursor->cached && static_cast<int64_t>(cursor->from) < t.ceilFrame &&
        t.ceilFrame <= static_cast<int64_t>(cursor->to) &&
        !(t.whole() && static_cast<int64_t>(cursor->to) == t.floorFrame)) {
        // The search from this cursor would stop on the same segment and
        // leave the cursor where it is.
        return hermiteInterpolate(static_cast<float>(cursor->from), cursor->p0, cursor->out0,
                                  static_cast<float>(cursor->to), cursor->p1, cursor->in1, t.time);
    }
    const Keys<K> k(record);
    constexpr bool delta = K == kKeyU8Delta;
    uint32_t i = 0, before = 0;  // key reached; frame before it (kind 7)
    if (cursor) {
        if (t.ceilFrame < static_cast<int32_t>(cursor->frame)) *cursor = plainCursor(0, 0);
        if (cursor->index < k.n) {
            i = cursor->index;
            before = cursor->frame;
        }
    }
    auto frameOf = [&](uint32_t index, uint32_t prior) { return delta ? prior + k.rawFrame(index) : k.rawFrame(index); };
    uint32_t f = frameOf(i, before);
    while (static_cast<int64_t>(f) < t.ceilFrame) {
        if (++i == k.n) return k.get(k.n - 1, 0);
        before = f;
        f = frameOf(i, before);
    }
    const bool move = cursor && !(t.flags & MotionTimeState::kNoCursor);
    if (t.whole() && static_cast<int64_t>(f) == t.floorFrame) {
        if (move) *cursor = plainCursor(i, delta ? before : f);
        return k.get(i, 0);
    }
    if (i == 0) {
        if (move) *cursor = plainCursor(0, delta ? 0u : f);
        return k.get(0, 0);
    }
    const uint32_t fp = delta ? before : k.rawFrame(i - 1);
    const float p0 = k.get(i - 1, 0), out0 = k.get(i - 1, 2), p1 = k.get(i, 0), in1 = k.get(i, 1);
    if (move) *cursor = {i - 1, delta ? before - k.rawFrame(i - 1) : fp, 1, fp, f, p0, out0, p1, in1};
    return hermiteInterpolate(static_cast<float>(fp), p0, out0, static_cast<float>(f), p1, in1, t.time);
}

// ---- the evaluator entries

float constant(const uint8_t* r, const MotionTimeState&, Cursor*) { return at<float>(r, 8); }
float zero(const uint8_t*, const MotionTimeState&, Cursor*) { return 0.0f; }
float firstFrame(const uint8_t* r, const MotionTimeState&, Cursor*) { return frameValue(r, 0); }
float lastFrame(const uint8_t* r, const MotionTimeState&, Cursor*) { return frameValue(r, keyCount(r) - 1); }
template <uint8_t K>
float firstKey(const uint8_t* r, const MotionTimeState&, Cursor*)
{
    return Keys<K>(r).get(0, 0);
}
template <uint8_t K>
float lastKey(const uint8_t* r, const MotionTimeState&, Cursor*)
{
    return Keys<K>(r).get(keyCount(r) - 1, 0);
}
template <uint8_t K>
float frames(const uint8_t* r, const MotionTimeState& t, Cursor*)
{
    return sampleFrames<K>(r, t);
}
template <uint8_t K>
float keysSearch(const uint8_t* r, const MotionTimeState& t, Cursor*)
{
    return sampleKeys<K>(r, t, nullptr);
}

}  // namespace

const Evaluator MotionTrackReader::kSampleFirst[kKeyKindCount] = {
    constant,     firstFrame,   firstFrame,   firstFrame,   firstKey<4>,
    firstKey<5>,  firstKey<6>,  firstKey<7>,  firstKey<8>,  zero};
const Evaluator MotionTrackReader::kSampleLast[kKeyKindCount] = {
    constant,    lastFrame,   lastFrame,   lastFrame,   lastKey<4>,
    lastKey<5>,  lastKey<6>,  lastKey<7>,  lastKey<8>,  zero};
const Evaluator MotionTrackReader::kSampleSearch[kKeyKindCount] = {
    constant,       frames<1>,      frames<2>,      frames<3>,      keysSearch<4>,
    keysSearch<5>,  keysSearch<6>,  keysSearch<7>,  keysSearch<8>,  zero};
// Kind 8 goes through a cursor too: the cursor only shortens the search.
const Evaluator MotionTrackReader::kSampleCursor[kKeyKindCount] = {
    constant,        frames<1>,       frames<2>,       frames<3>,       sampleKeys<4>,
    sampleKeys<5>,   sampleKeys<6>,   sampleKeys<7>,   sampleKeys<8>,   zero};

// ---------------------------------------------------------------- file

bool MotionFile::isValid(const void* image)
{
    return image && std::memcmp(image, "mot\0", 4) == 0;
}

int32_t MotionFile::getFrameRate(const void* image)
{
    if (!image) return -1;
    const uint8_t rate = read<uint8_t>(image, 21);
    return version(image) >= kRateVersion && rate != 0 ? rate : 60;
}

int64_t MotionFile::keyDataSize(uint8_t kind, uint32_t n)
{
    switch (kind) {
    case kKeyConstant:
    case kKeyNone: return 0;
    case kKeyFrameFloat: return 4 * int64_t(n);
    case kKeyFrameU16: return 8 + 2 * int64_t(n);
    case kKeyFrameU8: return 4 + int64_t(n);
    case kKeyFloat: return 16 * int64_t(n);
    case kKeyU16: return 24 + 8 * int64_t(n);
    case kKeyU8:
    case kKeyU8Delta: return 12 + 4 * int64_t(n);
    case kKeyU8Frame16: return 12 + 5 * int64_t(n);
    default: return -1;
    }
}

bool MotionFile::validate(const void* image, size_t size, const char** why)
{
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    if (!image) return fail("no image");
    if (size < kHeaderSize) return fail("truncated header");
    if (!isValid(image)) return fail("not a motion file (magic)");
    const auto* bytes = static_cast<const uint8_t*>(image);
    const uint64_t table = tableOffset(image), count = recordCount(image);
    if (table < kHeaderSize || table > size) return fail("track table offset out of range");
    const uint64_t room = (size - table) / kRecordSize;
    // The end record closes the table: the count holds the tracks, with or
    // without it.
    const uint64_t scan = count + 1 < room ? count + 1 : room;
    uint64_t end = scan;
    for (uint64_t i = 0; i < scan; ++i)
        if (read<int16_t>(bytes, table + i * kRecordSize) == kEndBone) {
            end = i;
            break;
        }
    if (end == scan) return fail(scan < count + 1 ? "track table truncated" : "track table without end record");
    if (end != count && end + 1 != count) return fail("track count does not match the end record");
    int32_t previous = INT32_MIN;  // bone << 8 | channel of the record before
    for (uint64_t i = 0; i < end; ++i) {
        const uint64_t at = table + i * kRecordSize;
        const int32_t order = int32_t(read<int16_t>(bytes, at)) * 256 + bytes[at + 2];
        if (order < previous) return fail("track table not sorted by bone and channel");
        previous = order;
        const uint8_t kind = bytes[at + 3];
        const uint32_t n = read<uint16_t>(bytes, at + 4);
        const int64_t need = keyDataSize(kind, n);
        if (need < 0) return fail("key kind of 10 or more");
        if (kind == kKeyConstant || kind == kKeyNone) continue;
        if (n == 0) return fail("track without keys");
        const uint64_t start = at + read<uint32_t>(bytes, at + 8);
        if (start > size || uint64_t(need) > size - start) return fail("key data out of range");
    }
    return true;
}

void MotionTimeState::set(float frames)
{
    constexpr float kLast = 65536.0f;  // past every key and frame a file can hold
    if (!(frames >= 0.0f)) frames = 0.0f;
    if (frames > kLast) frames = kLast;
    time = frames;
    // frames lies in [0, 65536] here: truncation is the floor.
    floorFrame = static_cast<int32_t>(frames);
    const float low = static_cast<float>(floorFrame);
    if (low == frames) {
        flags |= kWhole;
        ceilFrame = floorFrame;
    } else {
        flags &= ~kWhole;
        ceilFrame = floorFrame + 1;
    }
}

// ---------------------------------------------------------------- reader

void MotionTrackReader::reset()
{
    image_ = nullptr;
    table_ = nullptr;
    cursors_ = nullptr;
    trackCount_ = 0;
    trackIndex_ = 0;
    bone_ = -1;
    time_.flags = 0;
    mirrorPairs_ = nullptr;
    mirrorPairCount_ = 0;
    flags_ = 0;
}

void MotionTrackReader::releaseCursors()
{
    Hw::deallocate(cursors_);
    cursors_ = nullptr;
}

bool MotionTrackReader::attach(const void* image, size_t size)
{
    releaseCursors();
    image_ = nullptr;
    table_ = nullptr;
    trackCount_ = 0;
    trackIndex_ = 0;
    bone_ = -1;
    if (!image) return true;
    if (!MotionFile::validate(image, size)) return false;
    const auto* bytes = static_cast<const uint8_t*>(image);
    const uint8_t* table = bytes + MotionFile::tableOffset(image);
    uint32_t count = 0;
    while (MotionFile::read<int16_t>(table, size_t(count) * MotionFile::kRecordSize) != MotionFile::kEndBone) ++count;
    const size_t bytesNeeded = sizeof(Cursor) * (count ? count : 1);
    void* block = Hw::systemAllocate(bytesNeeded, 32);
    if (!block) return false;
    std::memset(block, 0, bytesNeeded);
    cursors_ = static_cast<Cursor*>(block);
    image_ = image;
    table_ = table;
    trackCount_ = count;
    frameRate_ = MotionFile::getFrameRate(image);
    return true;
}

void MotionTrackReader::setMirrorTable(const int16_t* pairs, uint32_t count)
{
    mirrorPairs_ = count ? pairs : nullptr;
    mirrorPairCount_ = pairs ? count : 0;
}

int32_t MotionTrackReader::mapBone(int32_t bone)
{
    if (!mirrorPairs_) {
        flags_ &= ~kMirror;
        return bone;
    }
    flags_ |= kMirror;
    for (uint32_t i = 0; i < mirrorPairCount_; ++i) {
        const int32_t a = mirrorPairs_[2 * i], b = mirrorPairs_[2 * i + 1];
        if (bone == a) {
            if (b == -1) {
                flags_ &= ~kMirror;
                return bone;
            }
            return b;
        }
        if (b != -1 && bone == b) return a;
    }
    return bone;
}

bool MotionTrackReader::seekBone(int32_t bone)
{
    if (mirrorPairs_) {
        trackIndex_ = 0;
        bone = mapBone(bone);
    }
    bone_ = bone;
    while (trackIndex_ < trackCount_ && recordBone(trackIndex_) < bone) ++trackIndex_;
    return atBone();
}

bool MotionTrackReader::seekChannel(int32_t bone, int32_t channel)
{
    if (!seekBone(bone)) return false;
    skipBelow(channel);
    return atBone() && recordChannel(trackIndex_) == channel;
}

void MotionTrackReader::skipBelow(int32_t channel)
{
    while (atBone() && recordChannel(trackIndex_) < channel) ++trackIndex_;
}

float MotionTrackReader::sampleTrack(uint32_t index, const MotionTimeState& time)
{
    const uint8_t* r = record(index);
    return kSampleCursor[r[3]](r, time, &cursors_[index]);
}

float MotionTrackReader::sampleFirst(uint32_t index) const
{
    const uint8_t* r = record(index);
    return kSampleFirst[r[3]](r, time_, nullptr);
}

float MotionTrackReader::sampleLast(uint32_t index) const
{
    const uint8_t* r = record(index);
    return kSampleLast[r[3]](r, time_, nullptr);
}

void MotionTrackReader::readGroup(float out[3], int32_t first, const float defaults[3], bool keep,
                                  const MotionTimeState& time)
{
    skipBelow(first);
    if (!keep)
        for (int c = 0; c < 3; ++c) out[c] = defaults[c];
    while (atBone()) {
        const int32_t c = recordChannel(trackIndex_) - first;
        if (c < 0 || c > 2) break;
        out[c] = sampleTrack(trackIndex_, time);
        ++trackIndex_;
    }
}

void MotionTrackReader::readTranslation(float out[3], Missing missing)
{
    static constexpr float kZero[3] = {};
    const bool keep = missing == Missing::Keep;
    const bool mirror = isMirrored();
    if (mirror && keep) out[0] = -out[0];
    readGroup(out, kChannelTranslateX, kZero, keep, time_);
    if (mirror) out[0] = -out[0];
}

void MotionTrackReader::readTranslation(float out[3], const float defaults[3])
{
    const bool mirror = isMirrored();
    const float d[3] = {mirror ? -defaults[0] : defaults[0], defaults[1], defaults[2]};
    readGroup(out, kChannelTranslateX, d, false, time_);
    if (mirror) out[0] = -out[0];
}

void MotionTrackReader::readScale(float out[3], Missing missing)
{
    static constexpr float kOne[3] = {1.0f, 1.0f, 1.0f};
    readGroup(out, kChannelScaleX, kOne, missing == Missing::Keep, time_);
}

void MotionTrackReader::readRotationAt(float out[3], bool keep, const MotionTimeState& time)
{
    static constexpr float kZero[3] = {};
    if (time.whole()) {
        readGroup(out, kChannelRotateX, kZero, keep, time);
        for (int c = 0; c < 3; ++c) out[c] = WrapAngle(out[c]);
        return;
    }
    MotionTimeState low = time, high = time;
    low.set(static_cast<float>(time.floorFrame));
    high.set(static_cast<float>(time.ceilFrame));
    high.flags |= MotionTimeState::kNoCursor;
    skipBelow(kChannelRotateX);
    const uint32_t start = trackIndex_;
    Hw::cVec4 a{{out[0], out[1], out[2]}, 1.0f}, b = a;
    readGroup(&a.x, kChannelRotateX, kZero, keep, low);
    trackIndex_ = start;
    readGroup(&b.x, kChannelRotateX, kZero, keep, high);
    // Both triples wrapped at once (w is 1 and stays 1).
    const auto wrap = [](__m128 v) { return fasttrig::WrapAngle4(v, [](float x) { return WrapAngle(x); }); };
    const __m128 va = wrap(_mm_loadu_ps(&a.x)), vb = wrap(_mm_loadu_ps(&b.x));
    _mm_storeu_ps(&a.x, va);
    _mm_storeu_ps(&b.x, vb);
    if ((_mm_movemask_ps(_mm_cmpeq_ps(va, vb)) & 0x7) == 0x7) {
        // The interpolation of a rotation with itself is that rotation.
        out[0] = a.x;
        out[1] = a.y;
        out[2] = a.z;
        return;
    }
    Hw::cVec4 r;
    InterpolateEulerStable(&r, a, b, time.time - static_cast<float>(time.floorFrame));
    out[0] = WrapAngle(r.x);
    out[1] = WrapAngle(r.y);
    out[2] = WrapAngle(r.z);
}

void MotionTrackReader::readRotation(float out[3], Missing missing)
{
    const bool keep = missing == Missing::Keep;
    const bool mirror = isMirrored();
    MotionTimeState time = time_;
    if (keep && !time.whole()) {
        const float fraction = time.time - static_cast<float>(time.floorFrame);
        if (fraction < 0.001f)
            time.set(static_cast<float>(time.floorFrame));
        else if (fraction > 0.999f)
            time.set(static_cast<float>(time.ceilFrame));
    }
    if (mirror && keep) {
        out[1] = -out[1];
        out[2] = -out[2];
    }
    readRotationAt(out, keep, time);
    if (mirror) {
        out[1] = -out[1];
        out[2] = -out[2];
    }
}

float MotionTrackReader::readAngle(int32_t channel, float missing)
{
    skipBelow(channel);
    if (!atBone() || recordChannel(trackIndex_) != channel) return missing;
    const uint32_t index = trackIndex_++;
    if (time_.whole()) return WrapAngle(sampleTrack(index, time_));
    MotionTimeState low = time_, high = time_;
    low.set(static_cast<float>(time_.floorFrame));
    high.set(static_cast<float>(time_.ceilFrame));
    high.flags |= MotionTimeState::kNoCursor;
    const float a = sampleTrack(index, low);
    const float b = sampleTrack(index, high);
    return WrapAngle(a + WrapAngle(b - a) * (time_.time - static_cast<float>(time_.floorFrame)));
}

bool MotionTrackReader::readCameraTracks(int32_t n, float out[14])
{
    if (!image_ || !(MotionFile::flags(image_) & MotionFile::kFlagCamera)) return false;
    if (n < 0 || n >= (MotionFile::kEndBone - MotionFile::kCameraBone) / 2) return false;
    const int32_t bone = MotionFile::kCameraBone + 2 * n;
    trackIndex_ = 0;
    if (!seekBone(bone) || recordChannel(trackIndex_) != kChannelTranslateX) return false;
    float position[3], angles[3], target[3];
    readTranslation(position);
    readRotation(angles);
    const float first = readAngle(kChannelCamera0, 0.0f);
    const float second = readAngle(kChannelCamera1, -1.0f);
    seekBone(bone + 1);
    readTranslation(target);
    Hw::cMatrix m;
    MatrixFromEuler(&m, Hw::cVec3{angles[0], angles[1], angles[2]}, 5);
    Hw::cVec3 up;
    Vec3TransformVector(&up, Hw::cVec3{0.0f, 1.0f, 0.0f}, m);
    const float values[14] = {position[0], position[1], position[2], 0.0f, target[0], target[1], target[2], 0.0f,
                              up.x,        up.y,        up.z,        0.0f, first,     second};
    std::memcpy(out, values, sizeof values);
    return true;
}

}  // namespace Animation
