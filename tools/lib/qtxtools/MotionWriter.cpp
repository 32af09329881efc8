#include "lib/qtxtools/MotionWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib/qtxtools/ByteOut.h"

namespace qtxtools {

namespace {

constexpr uint32_t kHeaderBytes = 32;
constexpr uint32_t kRecordBytes = 12;

MotionTrack base(int16_t bone, uint8_t channel, uint8_t kind)
{
    MotionTrack t;
    t.bone = bone;
    t.channel = channel;
    t.kind = kind;
    return t;
}

uint32_t keyCountOf(const MotionTrack& t)
{
    if (t.countOverride >= 0) return static_cast<uint32_t>(t.countOverride);
    switch (t.kind) {
    case 1: return static_cast<uint32_t>(t.values.size());
    case 2:
    case 3: return static_cast<uint32_t>(t.quanta.size());
    case 4: return static_cast<uint32_t>(t.keys.size());
    case 5:
    case 6:
    case 7:
    case 8: return static_cast<uint32_t>(t.qkeys.size());
    default: return 0;
    }
}

void keyData(ByteOut& out, const MotionTrack& t)
{
    switch (t.kind) {
    case 1:
        for (float v : t.values) f32(out, v);
        break;
    case 2:
        f32(out, t.params[0]);
        f32(out, t.params[1]);
        for (uint16_t q : t.quanta) out.u16(q);
        break;
    case 3:
        out.u16(t.packed[0]);
        out.u16(t.packed[1]);
        for (uint16_t q : t.quanta) out.u8(static_cast<uint8_t>(q));
        break;
    case 4:
        for (const auto& k : t.keys) {
            out.u16(k.frame);
            out.u16(0);
            f32(out, k.value);
            f32(out, k.in);
            f32(out, k.out);
        }
        break;
    case 5:
        for (float p : t.params) f32(out, p);
        for (const auto& k : t.qkeys) {
            out.u16(k.frame);
            out.u16(k.value);
            out.u16(k.in);
            out.u16(k.out);
        }
        break;
    case 6:
    case 7:
    case 8:
        for (uint16_t p : t.packed) out.u16(p);
        for (const auto& k : t.qkeys) {
            if (t.kind == 8) {
                out.u8(static_cast<uint8_t>(k.frame >> 8));  // big-endian
                out.u8(static_cast<uint8_t>(k.frame));
            } else {
                out.u8(static_cast<uint8_t>(k.frame));
            }
            out.u8(static_cast<uint8_t>(k.value));
            out.u8(static_cast<uint8_t>(k.in));
            out.u8(static_cast<uint8_t>(k.out));
        }
        break;
    default:
        break;
    }
}

}  // namespace

MotionTrack MotionTrack::constantValue(int16_t bone, uint8_t channel, float value)
{
    MotionTrack t = base(bone, channel, 0);
    t.constant = value;
    return t;
}

MotionTrack MotionTrack::none(int16_t bone, uint8_t channel) { return base(bone, channel, 9); }

MotionTrack MotionTrack::frameFloat(int16_t bone, uint8_t channel, std::vector<float> values)
{
    MotionTrack t = base(bone, channel, 1);
    t.values = std::move(values);
    return t;
}

MotionTrack MotionTrack::frameU16(int16_t bone, uint8_t channel, float b, float scale, std::vector<uint16_t> q)
{
    MotionTrack t = base(bone, channel, 2);
    t.params[0] = b;
    t.params[1] = scale;
    t.quanta = std::move(q);
    return t;
}

MotionTrack MotionTrack::frameU8(int16_t bone, uint8_t channel, uint16_t b, uint16_t scale, std::vector<uint16_t> q)
{
    MotionTrack t = frameU16(bone, channel, 0.0f, 0.0f, std::move(q));
    t.kind = 3;
    t.packed[0] = b;
    t.packed[1] = scale;
    return t;
}

MotionTrack MotionTrack::keyFloat(int16_t bone, uint8_t channel, std::vector<Key> keys)
{
    MotionTrack t = base(bone, channel, 4);
    t.keys = std::move(keys);
    return t;
}

MotionTrack MotionTrack::keyU16(int16_t bone, uint8_t channel, const float params[6], std::vector<QuantKey> keys)
{
    MotionTrack t = base(bone, channel, 5);
    std::copy(params, params + 6, t.params);
    t.qkeys = std::move(keys);
    return t;
}

MotionTrack MotionTrack::keyPacked(int16_t bone, uint8_t channel, uint8_t kind, const uint16_t packed[6],
                                   std::vector<QuantKey> keys)
{
    MotionTrack t = base(bone, channel, kind);
    std::copy(packed, packed + 6, t.packed);
    t.qkeys = std::move(keys);
    return t;
}

uint16_t packFloat16(float value)
{
    if (!(value == value) || value == 0.0f) return 0;
    const uint16_t sign = value < 0.0f ? 0x8000 : 0;
    int e2 = 0;
    const float m = std::frexp(std::fabs(value), &e2);  // m in [0.5, 1)
    int e = e2 - 1 + 47;                                 // value = 2m x 2^(e2 - 1)
    int mantissa = static_cast<int>(std::lround((2.0f * m - 1.0f) * 512.0f));
    if (mantissa == 512) {
        mantissa = 0;
        ++e;
    }
    if (e <= 0) return 0;
    if (e > 63) return static_cast<uint16_t>(sign | (63 << 9) | 0x1FF);
    return static_cast<uint16_t>(sign | (e << 9) | mantissa);
}

std::vector<uint8_t> writeMotion(const MotionDescription& motion)
{
    std::vector<const MotionTrack*> tracks;
    for (const auto& t : motion.tracks) tracks.push_back(&t);
    std::stable_sort(tracks.begin(), tracks.end(), [](const MotionTrack* a, const MotionTrack* b) {
        return a->bone != b->bone ? a->bone < b->bone : a->channel < b->channel;
    });
    const uint32_t count = static_cast<uint32_t>(tracks.size());

    ByteOut out;
    out.bytes("mot\0", 4);
    out.u32(motion.version);
    out.u16(motion.flags);
    out.u16(motion.frameCount);
    out.u32(kHeaderBytes);
    out.u32(count);
    out.u8(motion.rotationMode);
    out.u8(motion.rateByte);
    out.zeros(kHeaderBytes - out.size());

    // The table, with the data offsets patched in once the data is placed.
    for (const MotionTrack* t : tracks) {
        out.u16(static_cast<uint16_t>(t->bone));
        out.u8(t->channel);
        out.u8(t->kind);
        out.u16(static_cast<uint16_t>(keyCountOf(*t)));
        out.u16(0);
        if (t->kind == 0) {
            f32(out, t->constant);
        } else {
            out.u32(0);
        }
    }
    out.u16(0x7FFF);
    out.zeros(kRecordBytes - 2);

    for (uint32_t i = 0; i < count; ++i) {
        const MotionTrack& t = *tracks[i];
        if (t.kind == 0 || t.kind == 9) continue;
        out.align(4);
        const size_t record = kHeaderBytes + size_t(i) * kRecordBytes;
        out.patch32(record + 8, static_cast<uint32_t>(out.size() - record));
        keyData(out, t);
    }
    return out.take();
}

}  // namespace qtxtools
