// Motion files: the packed floats, the header, the checks at attach, the
// sampling of every key kind, the channel groups, mirroring and the camera
// tracks, on files written by the tools' motion writer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "animation/MotionDequant.h"
#include "animation/MotionFile.h"
#include "motion_fixture.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"

using Animation::MotionFile;
using Animation::MotionTimeState;
using Animation::MotionTrackReader;
using Animation::PackedFloat16;
using qtxtools::MotionDescription;
using qtxtools::MotionTrack;
using Key = MotionTrack::Key;
using QKey = MotionTrack::QuantKey;

namespace {

constexpr uint16_t kOne = 0x5E00;   // 1.0
constexpr uint16_t kHalf = 0x5C00;  // 0.5

// A reader bound to its own copy of the file.
struct Bound {
    std::vector<uint8_t> bytes;
    MotionTrackReader reader;
    explicit Bound(const MotionDescription& d) : bytes(qtxtools::writeMotion(d)) {}
    bool attach() { return reader.attach(bytes.data(), bytes.size()); }
};

float sampleX(MotionTrackReader& r, int32_t bone, float frames)
{
    r.setTrackIndex(0);
    r.seekBone(bone);
    r.setTime(frames);
    float t[3] = {};
    r.readTranslation(t);
    return t[0];
}

TEST(PackedFloat16, DecodesSignExponentAndMantissa)
{
    MotionDequant::initialize();
    const struct {
        uint16_t bits;
        float value;
    } cases[] = {
        {0x5E00, 1.0f},  {0xDE00, -1.0f}, {0x5F00, 1.5f},      {0x6000, 2.0f},
        {kHalf, 0.5f},   {0x0000, 0.0f},  {0x01FF, 0.0f},      {0x81FF, 0.0f},
        {0x0200, std::ldexp(1.0f, -46)},  {0x7FFF, (1.0f + 511.0f / 512.0f) * std::ldexp(1.0f, 16)},
    };
    for (const auto& c : cases) EXPECT_EQ(PackedFloat16::decode(c.bits), c.value) << std::hex << c.bits;
    // The writer's packing is the nearest code.
    for (float v : {1.0f, -1.0f, 0.5f, 3.25f, -0.0078125f, 100.0f})
        EXPECT_EQ(PackedFloat16::decode(qtxtools::packFloat16(v)), v) << v;
    EXPECT_EQ(qtxtools::packFloat16(0.0f), 0);
}

TEST(MotionFileTest, FrameRateTable)
{
    const struct {
        uint32_t version;
        uint8_t rate;
        int32_t expected;
    } cases[] = {{0x20111108, 30, 60}, {0x20111109, 0, 60}, {0x20111109, 30, 30}, {0x20120101, 24, 24}};
    for (const auto& c : cases) {
        MotionDescription d;
        d.version = c.version;
        d.rateByte = c.rate;
        const auto bytes = qtxtools::writeMotion(d);
        EXPECT_EQ(MotionFile::getFrameRate(bytes.data()), c.expected) << std::hex << c.version;
        MotionTrackReader r;
        ASSERT_TRUE(r.attach(bytes.data(), bytes.size()));
        EXPECT_EQ(r.frameRate(), c.expected);
    }
    EXPECT_EQ(MotionFile::getFrameRate(nullptr), -1);
    EXPECT_FALSE(MotionFile::isValid(nullptr));
    EXPECT_FALSE(MotionFile::isValid("mox\0"));
    EXPECT_TRUE(MotionFile::isValid("mot\0"));
}

TEST(MotionFileTest, WriterLaysTheBytesOut)
{
    MotionDescription d;
    d.frameCount = 300;
    d.flags = 2;
    d.rotationMode = 1;
    d.tracks.push_back(MotionTrack::keyPacked(3, 1, 8, std::array<uint16_t, 6>{kOne, kOne, 0, kOne, 0, kOne}.data(),
                                              {{0, 0, 0, 0}, {258, 5, 0, 0}}));
    d.tracks.push_back(MotionTrack::constantValue(-1, 2, 2.5f));
    const auto b = qtxtools::writeMotion(d);
    EXPECT_EQ(std::memcmp(b.data(), "mot\0", 4), 0);
    EXPECT_EQ(MotionFile::version(b.data()), 0x20111109u);
    EXPECT_EQ(MotionFile::flags(b.data()), 2);
    EXPECT_EQ(MotionFile::frameCount(b.data()), 300);
    EXPECT_EQ(MotionFile::rotationMode(b.data()), 1);
    EXPECT_EQ(MotionFile::recordCount(b.data()), 2u);
    const uint32_t table = MotionFile::tableOffset(b.data());
    for (uint32_t i = 22; i < table; ++i) EXPECT_EQ(b[i], 0) << "unread header byte " << i;
    // Sorted: the root's constant first, its value in the record.
    EXPECT_EQ(MotionFile::read<int16_t>(b.data(), table), -1);
    EXPECT_EQ(MotionFile::read<float>(b.data(), table + 8), 2.5f);
    EXPECT_EQ(MotionFile::read<int16_t>(b.data(), table + 24), 0x7FFF);
    // The kind-8 key frame 258 is stored high byte first: 01 02.
    const uint32_t record = table + 12;
    const uint32_t keys = record + MotionFile::read<uint32_t>(b.data(), record + 8) + 12;
    EXPECT_EQ(b[keys + 5], 0x01);
    EXPECT_EQ(b[keys + 6], 0x02);
    EXPECT_EQ(MotionFile::read<uint16_t>(b.data(), record + 6), 0);
}

// One track of each kind on bone 0, channel 0, sampled at times in the
// order given (times that go back reset the key cursor).
struct KindCase {
    const char* name;
    MotionTrack track;
    float first, last;
    std::vector<std::pair<float, float>> samples;  // frames, value
};

std::vector<KindCase> kindCases()
{
    // The keyed kinds share a curve: keys at frames 2, 12 and 20 with values
    // 1, 11 and 5; out-tangent 2 on the first key, in-tangent 2 on the
    // second, used as stored: at frame 4.5 (u = 0.25) the Hermite value is
    // 2.75; at 7 (u = 0.5) the two tangents cancel to 6.
    const std::vector<std::pair<float, float>> keyed = {
        {0.0f, 1.0f},  {2.0f, 1.0f},  {4.5f, 2.75f}, {7.0f, 6.0f}, {12.0f, 11.0f},
        {16.0f, 8.0f}, {25.0f, 5.0f}, {7.0f, 6.0f}, {-3.0f, 1.0f}, {20.0f, 5.0f},
    };
    const float q5[6] = {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    const uint16_t q6[6] = {kOne, kOne, 0, kOne, 0, kOne};
    const std::vector<QKey> qkeys = {{2, 0, 0, 2}, {12, 10, 2, 0}, {20, 4, 0, 0}};
    const std::vector<QKey> deltas = {{2, 0, 0, 2}, {10, 10, 2, 0}, {8, 4, 0, 0}};
    return {
        {"0 constant", MotionTrack::constantValue(0, 0, 2.5f), 2.5f, 2.5f, {{0, 2.5f}, {3.3f, 2.5f}, {900, 2.5f}}},
        {"1 frame float",
         MotionTrack::frameFloat(0, 0, {0, 1, 4, 9}),
         0,
         9,
         {{2, 4}, {1.5f, 2.5f}, {-3, 0}, {10, 9}, {3, 9}, {0.25f, 0.25f}}},
        {"2 frame u16",
         MotionTrack::frameU16(0, 0, 1.0f, 0.5f, {0, 2, 4, 10}),
         1,
         6,
         {{3, 6}, {2.25f, 3.75f}, {-1, 1}, {7, 6}}},
        {"3 frame u8",
         MotionTrack::frameU8(0, 0, kOne, kHalf, {0, 4, 2}),
         1,
         2,
         {{0, 1}, {0.5f, 2}, {1, 3}, {5, 2}}},
        {"4 key float", MotionTrack::keyFloat(0, 0, {{2, 1, 0, 2}, {12, 11, 2, 0}, {20, 5, 0, 0}}), 1, 5, keyed},
        {"5 key u16", MotionTrack::keyU16(0, 0, q5, qkeys), 1, 5, keyed},
        {"6 key u8", MotionTrack::keyPacked(0, 0, 6, q6, qkeys), 1, 5, keyed},
        {"7 key u8 delta", MotionTrack::keyPacked(0, 0, 7, q6, deltas), 1, 5, keyed},
        {"8 key u8 frame16", MotionTrack::keyPacked(0, 0, 8, q6, qkeys), 1, 5, keyed},
        {"9 none", MotionTrack::none(0, 0), 0, 0, {{0, 0}, {5.5f, 0}}},
    };
}

// A file of 21 frames holding the case's one track.
static MotionDescription kindFile(const KindCase& c)
{
    MotionDescription d;
    d.frameCount = 21;
    d.tracks.push_back(c.track);
    return d;
}

TEST(MotionTrackReaderTest, EveryKeyKindAtFramesBetweenBeforeAndAfter)
{
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        Bound b(kindFile(c));
        ASSERT_TRUE(b.attach());
        EXPECT_FLOAT_EQ(b.reader.sampleFirst(0), c.first);
        EXPECT_FLOAT_EQ(b.reader.sampleLast(0), c.last);
        for (const auto& [frames, value] : c.samples) {
            EXPECT_NEAR(sampleX(b.reader, 0, frames), value, 1e-5f) << "cursor at " << frames;
            MotionTimeState t;
            t.set(frames);
            const uint8_t* rec = b.reader.record(0);
            EXPECT_NEAR(MotionTrackReader::kSampleSearch[rec[3]](rec, t, nullptr), value, 1e-5f)
                << "search at " << frames;
        }
    }
}

// The cursor (with its decoded segment) only saves work: on a random walk of
// times, forwards in small steps, on whole frames, with reads that leave the
// cursor alone and jumps back, every cursor sample equals the search from the
// first key, bit for bit.
TEST(MotionTrackReaderTest, CursorSamplesEqualTheSearchOnARandomWalk)
{
    std::mt19937 rng(17);
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        Bound b(kindFile(c));
        ASSERT_TRUE(b.attach());
        const uint8_t* rec = b.reader.record(0);
        float frames = -0.5f;
        for (int step = 0; step < 4000; ++step) {
            const uint32_t pick = rng() % 20;
            if (pick == 0)
                frames = static_cast<float>(rng() % 2400) / 100.0f - 1.0f;  // anywhere, often back
            else if (pick < 4)
                frames = std::floor(frames + 1.0f);  // the next whole frame
            else
                frames += static_cast<float>(rng() % 100) / 250.0f;
            if (frames > 22.0f) frames = -0.5f;
            MotionTimeState t;
            t.set(frames);
            if (rng() % 5 == 0) t.flags |= MotionTimeState::kNoCursor;
            const float search = MotionTrackReader::kSampleSearch[rec[3]](rec, t, nullptr);
            const float cursor = b.reader.sampleTrack(0, t);
            ASSERT_EQ(std::memcmp(&search, &cursor, sizeof search), 0)
                << "at " << frames << ": search " << search << ", cursor " << cursor;
        }
    }
}

TEST(MotionTrackReaderTest, TheKind8FrameIsBigEndian)
{
    const uint16_t q6[6] = {kOne, kOne, 0, kOne, 0, kOne};
    MotionDescription d;
    d.frameCount = 300;
    d.tracks.push_back(MotionTrack::keyPacked(0, 0, 8, q6, {{0, 0, 0, 0}, {258, 7, 0, 0}}));
    Bound b(d);
    ASSERT_TRUE(b.attach());
    EXPECT_FLOAT_EQ(sampleX(b.reader, 0, 258.0f), 8.0f);
    // Between the keys: Hermite with zero tangents, u = 257 / 258.
    const float u = 257.0f / 258.0f;
    EXPECT_NEAR(sampleX(b.reader, 0, 257.0f), 1.0f + 7.0f * (3 * u * u - 2 * u * u * u), 1e-5f);
}

}  // namespace

namespace {

// A file with a track of every kind on bones -1 to 9, camera pair 0 and
// several channels, the base of the damage cases and the mutations.
MotionDescription everyKind()
{
    MotionDescription d;
    d.frameCount = 40;
    d.flags = 2;
    const float q5[6] = {1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f};
    const uint16_t q6[6] = {kOne, kHalf, 0, kOne, 0, kOne};
    int16_t bone = -1;
    for (const KindCase& c : kindCases()) {
        for (uint8_t ch : {uint8_t(0), uint8_t(4), uint8_t(8)}) {
            MotionTrack t = c.track;
            t.bone = bone;
            t.channel = ch;
            d.tracks.push_back(t);
        }
        ++bone;
    }
    (void)q5;
    for (uint8_t ch : {0, 1, 2, 3, 4, 5, 14}) d.tracks.push_back(MotionTrack::keyPacked(0x7000, ch, 6, q6, {{0, 1, 0, 0}, {39, 9, 1, 1}}));
    for (uint8_t ch : {0, 1, 2}) d.tracks.push_back(MotionTrack::frameFloat(0x7001, ch, std::vector<float>(40, ch)));
    return d;
}

void patch16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void patch32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

TEST(MotionTrackReaderTest, BadFilesAreRefusedAtAttach)
{
    const std::vector<uint8_t> good = qtxtools::writeMotion(everyKind());
    const uint32_t table = MotionFile::tableOffset(good.data());
    const uint32_t count = MotionFile::recordCount(good.data());
    const size_t endRecord = table + size_t(count) * 12;
    // The record of a keyed track (bone 3, kind 4) and its data offset.
    size_t keyed = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (good[table + 12 * i + 3] == 4) {
            keyed = table + 12 * i;
            break;
        }
    ASSERT_NE(keyed, 0u);
    const uint32_t lastData = [&] {
        uint32_t end = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const size_t r = table + 12 * i;
            const uint8_t kind = good[r + 3];
            const uint32_t n = MotionFile::read<uint16_t>(good.data(), r + 4);
            if (kind == 0 || kind == 9) continue;
            end = std::max<uint32_t>(end, uint32_t(r + MotionFile::read<uint32_t>(good.data(), r + 8) +
                                                   MotionFile::keyDataSize(kind, n)));
        }
        return end;
    }();
    ASSERT_EQ(lastData, good.size());

    struct Damage {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const Damage cases[] = {
        {"wrong magic", [](auto& b) { b[2] = 'x'; }},
        {"truncated header", [](auto& b) { b.resize(20); }},
        {"table offset beyond the file", [&](auto& b) { patch32(b, 12, uint32_t(b.size() + 4)); }},
        {"table offset inside the header", [](auto& b) { patch32(b, 12, 8); }},
        {"truncated table", [&](auto& b) { b.resize(table + 12 * 3 + 5); }},
        {"truncated key data", [](auto& b) { b.resize(b.size() - 1); }},
        {"key data offset out of range", [&](auto& b) { patch32(b, keyed + 8, 0x7FFFFFF0u); }},
        {"key count beyond the data", [&](auto& b) { patch16(b, keyed + 4, 0xFFFF); }},
        {"key kind 10", [&](auto& b) { b[keyed + 3] = 10; }},
        {"key kind 255", [&](auto& b) { b[keyed + 3] = 255; }},
        {"keyed track without keys", [&](auto& b) { patch16(b, keyed + 4, 0); }},
        {"no end record", [&](auto& b) { patch16(b, endRecord, 0x7FFE); }},
        {"record count far too large", [](auto& b) { patch32(b, 16, 0xFFFFFFFFu); }},
        {"record count too small", [&](auto& b) { patch32(b, 16, count - 5); }},
        {"tracks out of order", [&](auto& b) { std::swap_ranges(&b[table], &b[table + 12], &b[table + 24]); }},
    };
    for (const Damage& c : cases) {
        std::vector<uint8_t> b = good;
        c.apply(b);
        MotionTrackReader r;
        const char* why = nullptr;
        EXPECT_FALSE(MotionFile::validate(b.data(), b.size(), &why)) << c.name;
        EXPECT_FALSE(r.attach(b.data(), b.size())) << c.name;
        EXPECT_FALSE(r.isAttached()) << c.name;
        EXPECT_NE(why, nullptr) << c.name;
    }
    // A count that includes the end record is read the same.
    std::vector<uint8_t> b = good;
    patch32(b, 16, count + 1);
    MotionTrackReader r;
    ASSERT_TRUE(r.attach(b.data(), b.size()));
    EXPECT_EQ(r.trackCount(), count);
    EXPECT_FALSE(r.attach(nullptr, 0) && r.isAttached()) << "null unbinds";
}

// Reads everything a reader offers at a few times.
float exercise(MotionTrackReader& r, uint16_t frames)
{
    float sum = 0.0f;
    for (float t : {0.0f, 1.5f, 7.25f, float(frames) - 1.0f, 3.0f, float(frames) + 10.0f}) {
        r.setTime(t);
        r.setTrackIndex(0);
        for (int32_t bone = -1; bone < 10; ++bone) {
            r.seekBone(bone);
            float v[3] = {};
            r.readTranslation(v, MotionTrackReader::Missing::Keep);
            r.readRotation(v, MotionTrackReader::Missing::Keep);
            r.readScale(v);
            sum += v[0] + v[1] + v[2];
        }
        for (uint32_t i = 0; i < r.trackCount(); ++i) sum += r.sampleFirst(i) + r.sampleLast(i);
        float cam[14];
        if (r.readCameraTracks(0, cam)) sum += cam[0] + cam[13];
    }
    return sum;
}

TEST(MotionTrackReaderTest, RandomMutationsCrashNothing)
{
    const std::vector<uint8_t> good = qtxtools::writeMotion(everyKind());
    const int16_t pairs[] = {0, 1, 2, -1, 0x7000, 0x7001};
    std::mt19937 rng(1234);
    int accepted = 0;
    for (int round = 0; round < 100000; ++round) {
        std::vector<uint8_t> b = good;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % b.size();
            switch (rng() % 4) {
            case 0: b[at] = uint8_t(rng()); break;
            case 1: b[at] ^= uint8_t(1u << (rng() % 8)); break;
            case 2: b[at] = (rng() & 1) ? 0xFF : 0x00; break;
            default: b.resize(at); break;
            }
            if (b.empty()) break;
        }
        // The copy is exactly the size given, so any read past it is caught.
        std::vector<uint8_t> exact(b);
        exact.shrink_to_fit();
        MotionTrackReader r;
        if (round % 2) r.setMirrorTable(pairs, 3);
        if (!r.attach(exact.empty() ? nullptr : exact.data(), exact.size()) || !r.isAttached()) continue;
        ++accepted;
        (void)exercise(r, MotionFile::frameCount(exact.data()));
    }
    EXPECT_GT(accepted, 1000) << "the mutations should leave many files readable";
}

TEST(MotionTrackReaderTest, MirrorPairsMapBonesAndNegate)
{
    MotionDescription d;
    d.frameCount = 2;
    for (int16_t bone : {3, 5, 10, 11}) {
        d.tracks.push_back(MotionTrack::constantValue(bone, 0, float(bone)));
        d.tracks.push_back(MotionTrack::constantValue(bone, 1, 100.0f + bone));
        d.tracks.push_back(MotionTrack::constantValue(bone, 4, 0.1f * bone));
        d.tracks.push_back(MotionTrack::constantValue(bone, 5, 0.01f * bone));
        d.tracks.push_back(MotionTrack::constantValue(bone, 7, 2.0f));
    }
    Bound b(d);
    ASSERT_TRUE(b.attach());
    const int16_t pairs[] = {10, 11, 5, -1};
    b.reader.setMirrorTable(pairs, 2);
    const struct {
        int32_t bone, read;
        bool mirrored;
    } cases[] = {{10, 11, true}, {11, 10, true}, {5, 5, false}, {3, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bone);
        b.reader.setTime(0.0f);
        ASSERT_TRUE(b.reader.seekBone(c.bone));
        EXPECT_EQ(b.reader.currentBone(), c.read);
        EXPECT_EQ(b.reader.isMirrored(), c.mirrored);
        float t[3], r[3], s[3];
        b.reader.readTranslation(t);
        b.reader.readRotation(r);
        b.reader.readScale(s);
        const float sign = c.mirrored ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(t[0], sign * c.read);
        EXPECT_FLOAT_EQ(t[1], 100.0f + c.read);
        EXPECT_FLOAT_EQ(t[2], 0.0f);
        EXPECT_FLOAT_EQ(r[0], 0.0f);
        EXPECT_NEAR(r[1], sign * 0.1f * c.read, 1e-6f);
        EXPECT_NEAR(r[2], sign * 0.01f * c.read, 1e-6f);
        EXPECT_FLOAT_EQ(s[0], 2.0f) << "scale is not mirrored";
        // Kept and default values of missing channels come back unchanged.
        ASSERT_TRUE(b.reader.seekBone(c.bone));
        float kept[3] = {7.0f, 8.0f, 9.0f};
        b.reader.readTranslation(kept, MotionTrackReader::Missing::Keep);
        EXPECT_FLOAT_EQ(kept[0], sign * c.read);
        EXPECT_FLOAT_EQ(kept[2], 9.0f);
        float keptAngles[3] = {0.5f, 0.0f, 0.0f};
        b.reader.readRotation(keptAngles, MotionTrackReader::Missing::Keep);
        EXPECT_FLOAT_EQ(keptAngles[0], 0.5f);
        ASSERT_TRUE(b.reader.seekBone(c.bone));
        const float defaults[3] = {4.0f, 5.0f, 6.0f};
        float withDefaults[3];
        b.reader.readTranslation(withDefaults, defaults);
        EXPECT_FLOAT_EQ(withDefaults[2], 6.0f);
        float keptScale[3] = {3.0f, 3.0f, 3.0f};
        b.reader.readScale(keptScale, MotionTrackReader::Missing::Keep);
        EXPECT_FLOAT_EQ(keptScale[0], 2.0f);
        EXPECT_FLOAT_EQ(keptScale[1], 3.0f);
    }
}

TEST(MotionTrackReaderTest, ChannelGroupsDefaultsAndSeeks)
{
    MotionDescription d;
    d.frameCount = 2;
    d.tracks.push_back(MotionTrack::constantValue(2, 1, 3.0f));
    d.tracks.push_back(MotionTrack::constantValue(2, 8, 0.5f));
    d.tracks.push_back(MotionTrack::constantValue(4, 0, 1.0f));
    Bound b(d);
    ASSERT_TRUE(b.attach());
    b.reader.setTime(0.0f);
    EXPECT_FALSE(b.reader.seekBone(1));
    ASSERT_TRUE(b.reader.seekBone(2));
    float t[3] = {9, 9, 9}, r[3] = {9, 9, 9}, s[3] = {9, 9, 9};
    b.reader.readTranslation(t);
    b.reader.readRotation(r);
    b.reader.readScale(s);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[1], 3.0f);
    EXPECT_EQ(r[2], 0.0f);
    EXPECT_EQ(s[0], 1.0f);
    EXPECT_EQ(s[1], 0.5f);
    EXPECT_FALSE(b.reader.seekBone(3));
    EXPECT_TRUE(b.reader.seekChannel(4, 0));
    EXPECT_FALSE(b.reader.seekBone(2)) << "without a mirror table the seek only moves forwards";
    b.reader.setTrackIndex(0);
    EXPECT_FALSE(b.reader.seekChannel(2, 0));
    b.reader.setTrackIndex(0);
    EXPECT_TRUE(b.reader.seekChannel(2, 8));
}

TEST(MotionTrackReaderTest, RotationTakesTheShortWayRound)
{
    constexpr float kDeg = 3.14159265f / 180.0f;
    MotionDescription d;
    d.frameCount = 2;
    d.tracks.push_back(MotionTrack::frameFloat(0, 4, {170.0f * kDeg, -170.0f * kDeg}));
    Bound b(d);
    ASSERT_TRUE(b.attach());
    for (const float u : {0.25f, 0.5f, 0.75f}) {
        b.reader.setTrackIndex(0);
        b.reader.seekBone(0);
        b.reader.setTime(u);
        float r[3];
        b.reader.readRotation(r);
        // Where the rotation sends +z: the yaw passes through 180 degrees.
        Hw::cMatrix m;
        MatrixFromEuler(&m, Hw::cVec3{r[0], r[1], r[2]}, 5);
        Hw::cVec3 f;
        Vec3TransformVector(&f, Hw::cVec3{0, 0, 1}, m);
        const float yaw = 170.0f * kDeg + 20.0f * kDeg * u;
        EXPECT_NEAR(f.z, std::cos(yaw), 1e-4f) << u;
        EXPECT_LT(f.z, -0.98f) << u;
        for (float a : r) EXPECT_LE(std::fabs(a), 3.1416f);
    }
    // The kept form snaps a fraction below 0.001 to the frame.
    b.reader.setTrackIndex(0);
    b.reader.seekBone(0);
    b.reader.setTime(0.0005f);
    float r[3] = {};
    b.reader.readRotation(r, MotionTrackReader::Missing::Keep);
    EXPECT_FLOAT_EQ(r[1], 170.0f * kDeg);
    b.reader.setTrackIndex(0);
    b.reader.seekBone(0);
    b.reader.setTime(0.9995f);
    b.reader.readRotation(r, MotionTrackReader::Missing::Keep);
    EXPECT_FLOAT_EQ(r[1], -170.0f * kDeg);
}

TEST(MotionTrackReaderTest, AngleChannelWrapsBetweenFrames)
{
    MotionDescription d;
    d.frameCount = 2;
    d.tracks.push_back(MotionTrack::frameFloat(0, 14, {3.0f, -3.0f}));
    Bound b(d);
    ASSERT_TRUE(b.attach());
    b.reader.seekBone(0);
    b.reader.setTime(0.5f);
    const float a = b.reader.readAngle(14, 9.0f);
    EXPECT_NEAR(std::fabs(a), 3.14159265f, 1e-4f) << "halfway the short way round";
    b.reader.setTrackIndex(0);
    b.reader.seekBone(0);
    EXPECT_EQ(b.reader.readAngle(15, 9.0f), 9.0f);
}

TEST(MotionTrackReaderTest, CameraTracks)
{
    const auto camera = [](bool channel15, uint16_t flags) {
        MotionDescription d;
        d.frameCount = 2;
        d.flags = flags;
        const int16_t b = 0x7000 + 2;  // pair 1
        for (uint8_t ch = 0; ch < 3; ++ch) d.tracks.push_back(MotionTrack::constantValue(b, ch, 1.0f + ch));
        d.tracks.push_back(MotionTrack::constantValue(b, 5, 3.14159265f / 2));  // roll 90 degrees
        d.tracks.push_back(MotionTrack::constantValue(b, 14, 0.75f));
        if (channel15) d.tracks.push_back(MotionTrack::constantValue(b, 15, 0.25f));
        for (uint8_t ch = 0; ch < 3; ++ch) d.tracks.push_back(MotionTrack::constantValue(b + 1, ch, 10.0f + ch));
        return d;
    };
    float out[14];
    {
        Bound b(camera(false, 2));
        ASSERT_TRUE(b.attach());
        b.reader.setTime(0.0f);
        EXPECT_FALSE(b.reader.readCameraTracks(0, out)) << "no pair 0";
        ASSERT_TRUE(b.reader.readCameraTracks(1, out));
        EXPECT_FLOAT_EQ(out[0], 1.0f);
        EXPECT_FLOAT_EQ(out[2], 3.0f);
        EXPECT_FLOAT_EQ(out[4], 10.0f);
        EXPECT_FLOAT_EQ(out[6], 12.0f);
        Hw::cMatrix m;
        MatrixFromEuler(&m, Hw::cVec3{0, 0, 3.14159265f / 2}, 5);
        EXPECT_NEAR(out[8], m.m[1][0], 1e-6f);
        EXPECT_NEAR(out[9], m.m[1][1], 1e-6f);
        EXPECT_NEAR(out[10], m.m[1][2], 1e-6f);
        EXPECT_NEAR(std::fabs(out[8]) + std::fabs(out[9]) + std::fabs(out[10]), 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(out[12], 0.75f);
        EXPECT_FLOAT_EQ(out[13], -1.0f) << "without channel 15";
    }
    {
        Bound b(camera(true, 2));
        ASSERT_TRUE(b.attach());
        ASSERT_TRUE(b.reader.readCameraTracks(1, out));
        EXPECT_FLOAT_EQ(out[13], 0.25f);
    }
    {
        Bound b(camera(true, 0));
        ASSERT_TRUE(b.attach());
        EXPECT_FALSE(b.reader.readCameraTracks(1, out)) << "header flag bit 1 clear";
    }
}

}  // namespace

namespace {

TEST(MotionTrackReaderParts, HasPartTrackSearchesFromTheFirstTrack)
{
    MotionDescription d;
    d.tracks = {MotionTrack::constantValue(-1, 0, 1.0f), MotionTrack::constantValue(0x10, 3, 0.5f),
                MotionTrack::constantValue(0x12, 0, 2.0f)};
    Bound b(d);
    ASSERT_TRUE(b.attach());
    // Asked in any order: every search starts at the first track.
    for (const auto& [part, has] : {std::pair{0x12, true}, std::pair{0x10, true}, std::pair{0x11, false},
                                    std::pair{-1, true}, std::pair{0x40, false}, std::pair{0x12, true}})
        EXPECT_EQ(b.reader.hasPartTrack(part), has) << part;
    MotionTrackReader unbound;
    EXPECT_FALSE(unbound.hasPartTrack(0x10));
}

}  // namespace
