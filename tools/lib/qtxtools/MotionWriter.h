#pragma once
// Writes motion files (".mot") byte-exact from a description in code: the
// header, the track table sorted by bone and channel and closed by the
// 0x7FFF record, then each track's key data. Bytes the reader does not
// read (header bytes 22-31, the u16 at record offset 6) are zero.
//
// Bones: -1 the root, 0x7000 + 2n and 0x7000 + 2n + 1 camera pair n.
// Channels: 0-2 translation, 3-5 rotation (radians), 7-9 scale, 14 and 15
// camera values.
#include <cstdint>
#include <vector>

namespace qtxtools {

struct MotionTrack {
    // A key of kind 4 (frame, value and the two tangents as stored).
    struct Key {
        uint16_t frame;
        float value, in, out;
    };
    // A key of kinds 5-8: the frame (kind 7: the distance from the previous
    // key; kinds 6 and 7 keep the low byte) and the three quanta.
    struct QuantKey {
        uint16_t frame;
        uint16_t value, in, out;
    };

    int16_t bone = 0;
    uint8_t channel = 0;
    uint8_t kind = 0;
    float constant = 0.0f;          // kind 0
    std::vector<float> values;      // kind 1: one per frame
    float params[6] = {};           // kind 2: base, scale; kind 5: the six pairs
    uint16_t packed[6] = {};        // kind 3: base, scale; kinds 6-8: the six pairs
    std::vector<uint16_t> quanta;   // kinds 2 (u16) and 3 (u8): one per frame
    std::vector<Key> keys;          // kind 4
    std::vector<QuantKey> qkeys;    // kinds 5-8
    // When set, the key count field holds this instead of the data's count.
    int32_t countOverride = -1;

    static MotionTrack constantValue(int16_t bone, uint8_t channel, float value);
    static MotionTrack none(int16_t bone, uint8_t channel);
    static MotionTrack frameFloat(int16_t bone, uint8_t channel, std::vector<float> values);
    static MotionTrack frameU16(int16_t bone, uint8_t channel, float base, float scale, std::vector<uint16_t> q);
    static MotionTrack frameU8(int16_t bone, uint8_t channel, uint16_t base, uint16_t scale, std::vector<uint16_t> q);
    static MotionTrack keyFloat(int16_t bone, uint8_t channel, std::vector<Key> keys);
    static MotionTrack keyU16(int16_t bone, uint8_t channel, const float params[6], std::vector<QuantKey> keys);
    // Kinds 6, 7 and 8.
    static MotionTrack keyPacked(int16_t bone, uint8_t channel, uint8_t kind, const uint16_t packed[6],
                                 std::vector<QuantKey> keys);
};

struct MotionDescription {
    uint32_t version = 0x20111109;
    uint8_t rateByte = 60;
    uint16_t flags = 0;  // bit 1: the file has camera tracks
    uint16_t frameCount = 1;
    uint8_t rotationMode = 0;
    std::vector<MotionTrack> tracks;
};

// The nearest packed 16-bit float (sign, 6-bit exponent biased by 47,
// 9-bit mantissa); values below the smallest exponent give 0.
uint16_t packFloat16(float value);

// The file image. The record count field holds the tracks without the end
// record.
std::vector<uint8_t> writeMotion(const MotionDescription& motion);

}  // namespace qtxtools
