#pragma once
// Motion files (".mot"): the animation of a skeleton as one track per bone
// and channel, read in place from the loaded image.
//
// Layout (little-endian, offsets from the start of the image):
//   0  "mot\0"           4  u32 version          8  u16 flags (bit 1: camera)
//   10 u16 frame count   12 u32 track table      16 u32 track records
//   20 u8 rotation mode  21 u8 frames per second
// The track table holds 12-byte records sorted by bone and channel and ends
// with a record of bone 0x7FFF:
//   0 i16 bone   2 u8 channel   3 u8 key kind   4 u16 key count
//   6 u16 (unused)   8 u32 key data offset from the record (kind 0: an f32)
// The key kinds are described with MotionKeyKind. Records and keys are not
// aligned: every read goes through memcpy.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Animation {

enum MotionKeyKind : uint8_t {
    kKeyConstant = 0,      // the f32 at record offset 8
    kKeyFrameFloat = 1,    // f32 per frame
    kKeyFrameU16 = 2,      // f32 base, f32 scale, u16 per frame
    kKeyFrameU8 = 3,       // packed base, packed scale, u8 per frame
    kKeyFloat = 4,         // 16-byte keys: u16 frame, u16, f32 value, in, out
    kKeyU16 = 5,           // six f32, then 8-byte keys: u16 frame, value, in, out
    kKeyU8 = 6,            // six packed, then 4-byte keys: u8 frame, value, in, out
    kKeyU8Delta = 7,       // as 6, the frame counted from the previous key
    kKeyU8Frame16 = 8,     // six packed, then 5-byte keys: big-endian u16 frame, u8 x3
    kKeyNone = 9,          // 0.0
    kKeyKindCount = 10,
};

// Channel numbers.
enum MotionChannel : uint8_t {
    kChannelTranslateX = 0,
    kChannelRotateX = 3,
    kChannelRotateZ = 5,
    kChannelScaleX = 7,
    kChannelScaleZ = 9,
    kChannelCamera0 = 14,
    kChannelCamera1 = 15,
};

struct MotionFile {
    static constexpr uint32_t kHeaderSize = 22;  // bytes read of the header
    static constexpr uint32_t kRecordSize = 12;
    static constexpr uint32_t kRateVersion = 0x20111109;  // first version with a frame rate
    static constexpr int16_t kEndBone = 0x7FFF;
    static constexpr int16_t kRootBone = -1;
    static constexpr int16_t kCameraBone = 0x7000;  // + 2n and + 2n + 1: camera pair n
    static constexpr uint16_t kFlagCamera = 0x2;

    // True when the image starts with "mot" and a zero byte.
    static bool isValid(const void* image);
    // Frames per second: the rate byte from version 0x20111109 on when not
    // 0, else 60; -1 without an image.
    static int32_t getFrameRate(const void* image);

    // Checks every size, offset and count of an image of `size` bytes once:
    // the header, the track table up to its end record, key kinds 0-9 and
    // every track's key data. False, with a reason, for a bad file.
    static bool validate(const void* image, size_t size, const char** why = nullptr);
    // Key data bytes of a track of that kind and key count; -1 for a kind
    // of 10 or more.
    static int64_t keyDataSize(uint8_t kind, uint32_t count);

    static uint32_t version(const void* image) { return read<uint32_t>(image, 4); }
    static uint16_t flags(const void* image) { return read<uint16_t>(image, 8); }
    static uint16_t frameCount(const void* image) { return read<uint16_t>(image, 10); }
    static uint32_t tableOffset(const void* image) { return read<uint32_t>(image, 12); }
    static uint32_t recordCount(const void* image) { return read<uint32_t>(image, 16); }
    static uint8_t rotationMode(const void* image) { return read<uint8_t>(image, 20); }

    template <class T>
    static T read(const void* base, size_t offset)
    {
        T v;
        std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
        return v;
    }
};

// The time at which tracks are sampled, in frames.
struct MotionTimeState {
    static constexpr uint32_t kWhole = 0x1;     // the time is a whole frame
    static constexpr uint32_t kNoCursor = 0x2;  // sample without moving cursors

    uint32_t flags = 0;
    float time = 0.0f;
    int32_t floorFrame = 0;
    int32_t ceilFrame = 0;

    // A negative or non-finite time is the first frame; times beyond the
    // last possible frame are held there.
    void set(float frames);
    bool whole() const { return (flags & kWhole) != 0; }
};

class MotionTrackReader {
public:
    // One per track record: the key index reached and its frame (kind 7:
    // the frame before that key). After a sample between two keys, the
    // cursor also holds that segment decoded (its key frames, the values
    // and the tangents used), so later samples inside it skip the search
    // and the decoding; any other move of the cursor clears `cached`.
    struct Cursor {
        uint32_t index;
        uint32_t frame;
        uint32_t cached;
        uint32_t from, to;  // key frames of the segment
        float p0, out0, p1, in1;
    };
    // How a channel group treats a channel without a track.
    enum class Missing { Default, Keep };

    MotionTrackReader() = default;
    ~MotionTrackReader() { releaseCursors(); }
    MotionTrackReader(const MotionTrackReader&) = delete;
    MotionTrackReader& operator=(const MotionTrackReader&) = delete;

    // Drops the image, the cursor pointer, the time flags and the mirror
    // table without freeing the cursors.
    void reset();
    // Binds an image of `size` bytes after MotionFile::validate: allocates
    // zeroed cursors, track index 0, no current bone. Null unbinds (true).
    // False (unbound) for a bad file or when no memory can be had.
    bool attach(const void* image, size_t size);
    void releaseCursors();
    bool isAttached() const { return image_ != nullptr; }

    const void* image() const { return image_; }
    int32_t frameRate() const { return frameRate_; }
    // Replaces the low byte of the frame rate.
    void setFrameRate(uint8_t rate) { frameRate_ = (frameRate_ & ~0xFF) | rate; }
    uint32_t trackCount() const { return trackCount_; }

    // Pairs of i16 (first, second); null or 0 pairs: no mirroring.
    void setMirrorTable(const int16_t* pairs, uint32_t count);
    bool isMirrored() const { return (flags_ & kMirror) != 0; }
    // The bone whose tracks are read for `bone`, with the mirror flag.
    int32_t mapBone(int32_t bone);
    // Moves to the bone's first track (restarting at 0 with a mirror table);
    // false when it has none.
    bool seekBone(int32_t bone);
    bool seekChannel(int32_t bone, int32_t channel);
    // Whether the image has a track for a part number (searched from the
    // first track, mapped through the mirror table when one is set).
    bool hasPartTrack(int32_t part)
    {
        trackIndex_ = 0;
        return seekBone(part);
    }
    void setTrackIndex(uint32_t index) { trackIndex_ = index < trackCount_ ? index : trackCount_; }
    // Back to the first track without a current bone, at a time in frames.
    void rewind(float frames)
    {
        trackIndex_ = 0;
        bone_ = -1;
        time_.set(frames);
    }
    // The channels (bit c for channel c below 32) of the current bone's
    // tracks from the track index on.
    uint32_t channelMask() const
    {
        uint32_t mask = 0;
        for (uint32_t i = trackIndex_; i < trackCount_ && recordBone(i) == bone_; ++i)
            if (recordChannel(i) < 32) mask |= 1u << recordChannel(i);
        return mask;
    }
    uint32_t trackIndex() const { return trackIndex_; }
    int32_t currentBone() const { return bone_; }

    // The time of the channel groups, in frames.
    void setTime(float frames) { time_.set(frames); }
    // Samples without moving the key cursors (for reads out of order).
    void setCursorFree(bool on)
    {
        time_.flags = on ? (time_.flags | MotionTimeState::kNoCursor) : (time_.flags & ~MotionTimeState::kNoCursor);
    }
    const MotionTimeState& timeState() const { return time_; }

    // Channel groups of the current bone at the reader's time, from the
    // track index forwards; each moves the index past its tracks.
    // Translation: missing channels 0, the defaults, or kept.
    void readTranslation(float out[3], Missing missing = Missing::Default);
    void readTranslation(float out[3], const float defaults[3]);
    // Rotation (Euler, radians, wrapped into [-pi, pi]): missing channels 0
    // or kept; the kept form snaps times within 0.001 of a frame to it.
    void readRotation(float out[3], Missing missing = Missing::Default);
    // Scale: missing channels 1.0 or kept.
    void readScale(float out[3], Missing missing = Missing::Default);
    // One angle channel of the current bone (missing: `missing`), sampled
    // between frames along the shorter way round.
    float readAngle(int32_t channel, float missing);

    // Camera pair n: the first bone's position, the second bone's position,
    // the first bone's up vector (each 4 floats, w 0), channel 14, channel
    // 15 (-1.0 without it). False without camera tracks.
    bool readCameraTracks(int32_t n, float out[14]);

    // The four evaluators over one track record (kind 0-9, checked at
    // attach). The cursor may be null for the search form.
    using Evaluator = float (*)(const uint8_t* record, const MotionTimeState& time, Cursor* cursor);
    static const Evaluator kSampleFirst[kKeyKindCount];
    static const Evaluator kSampleLast[kKeyKindCount];
    static const Evaluator kSampleSearch[kKeyKindCount];
    static const Evaluator kSampleCursor[kKeyKindCount];

    // Samples track `index` through its cursor at a time.
    float sampleTrack(uint32_t index, const MotionTimeState& time);
    float sampleFirst(uint32_t index) const;
    float sampleLast(uint32_t index) const;
    const uint8_t* record(uint32_t index) const { return table_ + size_t(index) * MotionFile::kRecordSize; }
    int16_t recordBone(uint32_t index) const { return MotionFile::read<int16_t>(record(index), 0); }
    uint8_t recordChannel(uint32_t index) const { return record(index)[2]; }

private:
    static constexpr uint32_t kMirror = 0x1;

    // Samples one channel group [first, first + 2] into out at the time.
    void readGroup(float out[3], int32_t first, const float defaults[3], bool keep, const MotionTimeState& time);
    void readRotationAt(float out[3], bool keep, const MotionTimeState& time);
    // Skips the current bone's tracks below a channel.
    void skipBelow(int32_t channel);
    bool atBone() const { return trackIndex_ < trackCount_ && recordBone(trackIndex_) == bone_; }

    const void* image_ = nullptr;
    int32_t frameRate_ = 60;
    int32_t bone_ = -1;
    const uint8_t* table_ = nullptr;
    Cursor* cursors_ = nullptr;
    uint32_t flags_ = 0;
    uint32_t trackIndex_ = 0;
    uint32_t trackCount_ = 0;  // records before the end record
    MotionTimeState time_;
    const int16_t* mirrorPairs_ = nullptr;
    uint32_t mirrorPairCount_ = 0;
};

// The cubic Hermite value at `time` between key (t0, p0) leaving with
// tangent out0 and key (t1, p1) arriving with tangent in1; the tangents are
// not scaled by the key distance. p1 when t1 is not after t0.
inline float hermiteInterpolate(float t0, float p0, float out0, float t1, float p1, float in1, float time)
{
    if (!(t1 > t0)) return p1;
    const float u = (time - t0) / (t1 - t0);
    const float u2 = u * u, u3 = u2 * u;
    return (2.0f * u3 - 3.0f * u2 + 1.0f) * p0 + (3.0f * u2 - 2.0f * u3) * p1 + (u3 - 2.0f * u2 + u) * out0 +
           (u3 - u2) * in1;
}

}  // namespace Animation
