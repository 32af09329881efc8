#pragma once
// The player's free-run sensor. Once per frame it casts rays ahead of, above
// and below the player and reports, per kind of free-run move, whether the
// move is possible now and at which distance and height. It decides
// nothing: the player's movement states read the reports (of the previous
// run, through the player's copy) and choose the move.
//
// Casts: layer 26 holds the solid world, layer 27 the bodies that carry
// free-run markers in their user data; every cast carries the player's
// system group so that the player's own bodies are ignored.
#include <cstdint>

#include "behavior/EntityHandle.h"
#include "system/container/Array.h"
#include "system/math/Types.h"

namespace lib {
class Archive;
}
namespace Hw {
class cHeap;
}
namespace phys {
class RigidBody;
}

// The free-run flag record of the player's "_freeRunFlag.bxm".
struct FreeRunFlag {
    // The type id the two boolean values are read under.
    static constexpr uint32_t kValueTypeId = 7;

    // Both flags 1; with file data, reads "root" / "freeRunFlag" from it (a
    // value the file lacks keeps its default; a refused file keeps both).
    explicit FreeRunFlag(Hw::cHeap* heap = nullptr, const void* data = nullptr, uint32_t size = 0);

    // The two values, each by name; the AND of their results.
    bool serialize(lib::Archive& archive);

    uint32_t dashGearSingle = 1;
    uint32_t wallRunFromJumpOnly = 1;
    Hw::cHeap* allocator = nullptr;
};

// Opens the element `name`, reads the record through serialize and closes
// it; false when the element is absent.
bool readFreeRunFlagElement(lib::Archive& archive, const char* name, FreeRunFlag& record);

// The launch angle (radians) and speed of a jump that rises by `height`
// while covering `distance`. False with both outputs 0 when gravity or
// height is not positive (no such launch exists).
bool computeJumpLaunch(float* outAngle, float* outSpeed, float distance, float height, float gravity);

// The steepest whole-degree launch angle (60 down to 0) at `speed` whose
// landing `height` below the take-off lies beyond `distance` but within
// 1.0 past it. Without one: 45 degrees and false.
bool findJumpAngle(float* outAngle, float distance, float height, float gravity, float speed);

// Rounds half up at the decimal place 10^exponent (-2: steps of 0.01),
// truncating toward zero in both steps; exponents outside -6..7 give the
// value back.
float roundToDecimal(float value, int32_t exponent);

class FreeRunActivity {
public:
    // The slots of `infos`.
    enum Kind : uint32_t {
        LongCliff = 0,
        ShortCliffThin = 1,
        ShortCliff = 2,
        DownwardCliff = 3,
        UnevenCliff = 4,
        LowObstacle = 5,
        MiddleObstacle = 6,
        NearMiddleObstacle = 8,
        HighObstacle = 9,
        MostHighObstacle = 10,
        Wall = 12,
        CatLeap = 13,
        Sliding = 14,
        DiveRoll = 15,
        DashSlot = 28,
        EventQuerySlot = 29,
        kKindCount = 30,
    };

    // The collision layers of the casts.
    static constexpr uint32_t kWorldLayer = 26;
    static constexpr uint32_t kMarkerLayer = 27;

    // "FlagValue" markers of the hit body and the flags-word marker.
    static constexpr uint32_t kMarkAvoid = 1u << 11;
    static constexpr uint32_t kMarkAvoidFromAbove = 1u << 25;
    static constexpr uint32_t kMarkSliding = 1u << 17;
    static constexpr uint32_t kMarkDiveRoll = 1u << 18;
    static constexpr uint32_t kMarkStep = 1u << 6;
    static constexpr uint32_t kFlagForceLongCliff = 1u << 23;

    // The stage phases with phase-bound checks.
    static constexpr uint32_t kPhaseForceLongCliff = 0x448;
    static constexpr uint32_t kPhaseMarkedObstacle = 0x710;
    // The body-name marker that counts in kPhaseMarkedObstacle only.
    static constexpr const char* kObstacleNameMarker = "_hvk_4m";

    // One result record; everything but `enabled` is cleared before each
    // run and a field a check does not write stays 0.
    struct Info {
        uint32_t enabled = 1;
        uint32_t found = 0;
        float distance = 0.0f;
        float height = 0.0f;
        float signedHeight = 0.0f;
        float thickness = 0.0f;
        uint32_t hop = 0;
        float hopHeight = 0.0f;
        uint32_t seen = 0;
        uint32_t preferred = 0;
        uint32_t stepped = 0;
        uint32_t fromAbove = 0;
        uint32_t marked = 0;
        Hw::cVec4 point0{};
        Hw::cVec4 point1{};
        EntityHandle target;
        EntityHandle target2;

        // Every field but `enabled` back to its default.
        void reset();
    };

    // The tuning record: 83 values, 81 of them named in the player's
    // constant file; two (6 and 66) have no name and keep their defaults.
    struct Parameter {
        static constexpr uint32_t kCount = 83;
        static constexpr uint32_t kNamedCount = 81;

        Parameter();
        // The 81 named values in the file's order, each a value element of
        // kind f32 under its name; the AND of the per-value results (a value
        // absent from the file keeps its current value).
        bool serialize(lib::Archive& archive);

        // The file name of value i (null for 6, 66 and out of range).
        static const char* nameOf(uint32_t i);
        static float defaultOf(uint32_t i);
        // Value index at position k of the file's order (k < kNamedCount).
        static uint32_t writeOrderAt(uint32_t k);

        float& operator[](uint32_t i) { return values[i]; }
        float operator[](uint32_t i) const { return values[i]; }

        float values[kCount];
    };

    FreeRunActivity();

    // What the main player hands over in its late update.
    static constexpr uint32_t kFreeRunMode = 71;
    static constexpr uint32_t kFreeRunPadBit = 0x4000;
    struct PlayerFrame {
        bool hasController = false;
        uint32_t behaviorMode = 0;
        uint32_t padHeld = 0;  // pad 0's held-button word
        const Parameter* parameter = nullptr;
        FreeRunFlag* ownedFlags = nullptr;
        Hw::cVec4 position{}, up{}, front{}, side{};
        uint32_t systemGroup = 0;
        float height = 0.0f;
        float keepDistance = 0.0f;
        Hw::cVec4 part0Position{}, part13Position{}, part9Position{};
        Hw::cVec4 moveVector{};
        float reachLimit = 0.0f;
    };
    // The player's per-frame protocol: copies the 30 records of the last
    // run into `context` (when given), then with a controller and game flag
    // A 12 clear resets the records and takes the inputs, then unless game
    // flag A 11 is set runs update in mode 71 or while the pad bit is held.
    void runPlayerFrame(const PlayerFrame& frame, Info* context);

    // Every record's fields but `enabled` cleared, both handles null.
    void resetInfos();
    // The checks in their fixed order; see FreeRunActivity.cpp.
    void update();

    void setActivityEnabled(uint32_t kind, uint32_t value)
    {
        if (kind < infos.size()) infos[kind].enabled = value;
    }
    Hw::cVec4 scaledUp(float s) const;
    Hw::cVec4 scaledFront(float s) const;

    // Every cast of the checks is handed to an observer when one is set
    // (debug display, tests, benchmarks): its end points, layer, group,
    // kind, answer and the label of the check making it ("wall", "avoid",
    // "diveroll", "sliding", "cliffAhead", "cliffAheadCandidate",
    // "cliffAheadToGround", "shortCliff", "cliffover", "obstacle",
    // "overjump", "forceLongCliff"; thickness
    // measures, reported once per measure as its start and furthest end).
    // Program-wide; null: none.
    enum CastKind : uint32_t { kCastSingle = 0, kCastAll = 1, kCastThickness = 2 };
    using CastObserver = void (*)(const Hw::cVec4& from, const Hw::cVec4& to, uint32_t layer, uint32_t group,
                                  uint32_t kind, bool hit, const char* label);
    static void setCastObserver(CastObserver observer);

    // The checks, public for the player's movement states and tests.
    void checkWall();
    void checkCliffAhead();
    void checkCliffAheadToGround();
    void checkShortCliff();
    void checkObstacle();
    void checkSliding();
    void checkDiveRoll();
    void checkAvoid();
    void checkAvoidFromAbove();
    void checkForceLongCliff();

    // One obstacle class for probeOverJump.
    struct JumpProbe {
        Hw::cVec4 ground{};    // the ground point in front of the obstacle
        Hw::cVec4 obstacle{};  // the obstacle's hit point
        float minHeight = 0.0f;
        float maxHeight = 0.0f;
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
        float hopLength = 0.0f;
    };
    // Answer codes of probeOverJump.
    enum ProbeCode : uint32_t {
        kProbeFound = 0,
        kProbeTooNear = 1,
        kProbeTooFar = 2,
        kProbeTooLow = 3,
        kProbeTooHigh = 4,
        kProbeBlockedAbove = 5,
    };
    uint32_t probeOverJump(Info& record, const JumpProbe& probe);

    // The nearest surface crossed from `start` along `dir` (within
    // "kFrontMaxLenght") from which a ray back, lifted off it along its
    // normal, meets something before the start; false with the ray's end
    // and the reversed direction when none does.
    bool findCliffAheadCandidate(Hw::cVec4* outPoint, Hw::cVec4* outNormal, const Hw::cVec4& start,
                                 const Hw::cVec4& dir);

    float cliffAheadDistance = -1.0f;
    uint32_t cliffAheadFound = 0;
    float cliffDropHeight = -1.0f;
    uint32_t cliffGroundFound = 0;
    uint32_t slideSpaceFree = 0;
    lib::StaticArray<Info, kKindCount> infos;
    const Parameter* parameter = nullptr;
    const FreeRunFlag* flags = nullptr;
    Hw::cVec4 position{};
    Hw::cVec4 up{};
    Hw::cVec4 front{};
    Hw::cVec4 side{};
    uint32_t systemGroup = 0;
    float height = 0.0f;
    float keepDistance = 0.0f;
    float halfHeight = 0.0f;
    Hw::cVec4 part0Position{};
    Hw::cVec4 part13Position{};
    Hw::cVec4 part9Position{};
    Hw::cVec4 moveVector{};
    float reachLimit = 0.0f;
    FreeRunFlag* ownedFlags = nullptr;

private:
    float T(uint32_t i) const;
    // Whether a horizontal distance d passes `reachLimit` (no bound at 0).
    bool withinReach(float d) const { return !(reachLimit > 0.0f) || d < reachLimit; }
    // Steps 1-2 of the marked-object checks: the marker body ahead at
    // mid-height with no solid world in between; its hit point on success.
    bool findMarkedAhead(Hw::cVec4* hit, uint32_t marker, const Hw::cVec4& from);
    // Dive roll and sliding: a marked object ahead fills the slot when its
    // distance is within maxDistance and below `reachLimit`.
    void reportMarkedMove(uint32_t slot, uint32_t marker, const Hw::cVec4& from, float maxDistance);
    // The body-name marker test (phase-bound).
    static bool isMarkedObstacle(const phys::RigidBody* body);
};
