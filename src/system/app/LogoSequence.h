#pragma once
// The logo screens shown at start-up while the shaders are prepared: up to
// eleven logos, each faded in, held for its display time (a newly pressed
// button of the mask 0x1F0 on the merged controller cuts the hold short),
// faded out. Updated once per frame by the game task, drawn by the
// application's draw submission.
#include <cstdint>

#include "hw/device/Texture.h"

class LogoSequence {
public:
    static constexpr uint32_t kSlotCount = 11;
    static constexpr uint32_t kLogosPerIndex = 6;
    static constexpr uint32_t kDefaultResolutionIndex = 2;
    static constexpr float kDisplaySeconds = 2.0f;
    static constexpr float kFrameStep = 1.0f / 60.0f;
    static constexpr uint32_t kSkipMask = 0x1F0;

    // States: 0 waiting for the image, 1 fading in, 2 holding, 3 fading
    // out, 4 next logo.
    enum State : uint32_t { kLoad = 0, kFadeIn = 1, kHold = 2, kFadeOut = 3, kNext = 4 };

    struct Slot {
        Hw::cTexture texture;
        uint32_t readId = 0;  // 0: none
        float seconds = 0.0f;
    };

    uint32_t state = kLoad;
    int32_t current = -1;
    float alpha = 0.0f;
    float holdTime = 0.0f;
    Slot slots[kSlotCount];
    uint32_t count = 0;
    uint32_t finished = 0;
    uint32_t resolutionIndex = kDefaultResolutionIndex;

    LogoSequence() { reset(); }
    ~LogoSequence();
    LogoSequence(const LogoSequence&) = delete;
    LogoSequence& operator=(const LogoSequence&) = delete;

    // Every slot empty, current -1, resolution index 2.
    void reset();
    // Requests the file's read into the next slot with its display time;
    // false when all eleven slots are in use.
    bool addLogo(const char* file, float seconds);
    // The resolution index from the back buffer's width and the reads of
    // that index's six logos; state 0 at logo 0.
    bool load();
    void update();
    void draw() const;
    // Releases every slot's texture and read.
    void release();
    uint32_t isFinished() const { return finished; }
    uint32_t getFinished() const { return finished; }

    // 800 -> 0, 1024 -> 1, 1280 -> 2, 1366 -> 3, 1680 -> 4, 1920 -> 5; any
    // other width keeps 2.
    static uint32_t resolutionIndexForWidth(int32_t width);
    // Logo n (0-5) of a resolution index.
    static const char* logoFile(uint32_t resolutionIndex, uint32_t n);
};
