#pragma once
// Level of detail, visibility, shadow cascades and fades: the decisions each
// drawn model makes every frame, and the per-model parameters
// ("_param.bxm") that steer them.
#include <cstdint>

#include "model/ModelHooks.h"
#include "system/math/Types.h"

class cModelData;
class cModelBase;
class cModel;

// The level-of-detail state of a model.
struct cModelLod {
    static constexpr float kViewAngle = 0.872f;
    static constexpr float kHalfViewTangentAngle = 0.436f;
    static constexpr float kFinerFactor = 1.1f;
    static constexpr float kCoarserFactor = 0.9f;

    float thresholds[3] = {-1.0f, -1.0f, -1.0f};
    float lostDistance = -1.0f;
    float screenSize = 0.0f;
    float appearFactor = 0.85f;
    int32_t level = 0;  // -1 = lost
    int32_t highestLevel = 0;
    bool enabled = true;

    // Thresholds and lost distance -1.0 (or the four set-up floats), size
    // 0, level 0, the model data's highest level, enabled.
    void initialize(const cModelData* data, const float* setupFloats = nullptr);
    // The level for distance d and screen size (percent), from the current
    // level, with the hysteresis of the thresholds and the lost distance.
    int32_t chooseLevel(float distance, float size) const;
    // The screen size of a half-extent length at distance d (infinite at 0).
    static float screenSizeOf(float extentLength, float distance);
};

// The visibility state of a model for this frame.
struct cModelVisibility {
    static constexpr float kFarDistance = 40.0f;
    static constexpr float kSmallRadius = 1.0f, kSmallDistance = 40.0f;
    static constexpr float kMediumRadius = 10.0f, kMediumDistance = 120.0f;
    static constexpr uint8_t kNoCascade = 0x80;

    uint8_t outside = 1;
    uint8_t far = 1;
    uint8_t cascadeMask = 0xFF;  // bit k: not in cascade k; bit 7: in none
    uint8_t shadowLod = 255;     // the coarsest level that still casts
};

// What the view hands the per-model decisions.
struct ModelLodView {
    ModelCameraView camera;         // g_CurrentCamera
    Hw::cVec4 cameraPosition{};     // the view's camera position
    const void* const* cascades = nullptr;  // shadow cascade volumes
    uint32_t cascadeCount = 0;
    uint32_t frameFlags = 0;
    const float* tintTable = nullptr;  // twelve floats an entry
    uint32_t tintCount = 0;
    // The player's bounding box, when known.
    bool hasPlayerBox = false;
    float playerMax[4] = {};
    float playerMin[4] = {};

    static constexpr uint32_t kFrameNoTests = 1u << 29;
    static constexpr uint32_t kFrameNoFade = 1u << 28;

    // Takes the current camera through the model hooks; false when none.
    bool takeCurrentCamera();
};

namespace ModelLod {

// Close-camera test modes of a model (the player's own model is marked).
inline constexpr uint8_t kFadeCameraTarget = 0x1;
inline constexpr uint8_t kFadeCameraNear = 0x2;
inline constexpr float kFadeStep = 0.05f;
inline constexpr float kDefaultFadeRate = 0.3f;

// Applies a "_param.bxm" image of `size` bytes to the model. Nothing for a
// model without meshes, an image the reader refuses or a root without
// children; false only for a refused image.
bool readModelParameters(cModel& model, const void* image, uint32_t size);

// The world box from the model data's box and the world matrix.
void updateBoundingBox(cModelBase& model, const Hw::cMatrix& world, bool axisAligned);
// Screen size and level (or the source's level, capped).
void updateLod(cModelBase& model, const Hw::cVec4& cameraPosition, const cModelBase* source);
void testVisibility(cModel& model, const ModelLodView& view);
void testShadowCascades(cModel& model, const ModelLodView& view);
void updateFade(cModel& model, const ModelLodView& view, const cModel* source);
// The close-camera test behind the fade.
bool closeCameraHit(const cModel& model, const ModelLodView& view);

// The start of a frame's pass: outside, far, in no cascade, culled, tests
// enabled only with meshes.
void resetFrame(cModel& model);
// The per-frame order for a drawn model; false when it is culled.
bool updateFrame(cModel& model, const ModelLodView& view, const cModel* source, bool isPlayerModel);

}  // namespace ModelLod
