#pragma once
// The view slots: seven copies of camera projections, filled once per frame,
// one of which is current; the shaders receive the current one through fixed
// constant registers (matrices transposed):
//   vertex and pixel 0-3 view, 4-7 projection, 8-11 view-projection,
//   12-15 second projection; vertex 36-39 the extra matrix.
// Drawing thread only (updateViews runs between frames).
#include "hw/device/SceneHooks.h"
#include "system/math/Types.h"

#include <cstdint>

namespace Hw {

inline constexpr int kViewSlots = 7;
inline constexpr uint32_t kViewRegister = 0, kProjectionRegister = 4, kViewProjectionRegister = 8,
                          kSecondProjectionRegister = 12, kExtraMatrixRegister = 36;

struct ViewSlot {
    cMatrix projection;
    cMatrix view;
    cMatrix viewProjection;
    cMatrix projection2;
    cMatrix view2;
    cMatrix viewProjection2;
    cMatrix extra;
    cVec4 eye;
    cVec4 target;
    cVec4 up;
    cVec4 vector;

    ViewSlot();
};

// The current view: the slot index, the slot's matrices, transposed copies,
// its vectors and the view direction.
struct CurrentView {
    int slot = 0;
    const cMatrix* projection = nullptr;
    const cMatrix* view = nullptr;
    const cMatrix* viewProjection = nullptr;
    const cMatrix* projection2 = nullptr;
    const cMatrix* view2 = nullptr;
    const cMatrix* viewProjection2 = nullptr;
    const cMatrix* extra = nullptr;
    cMatrix projectionT{};
    cMatrix viewT{};
    cMatrix viewProjectionT{};
    cVec4 eye{}, target{}, up{}, vector{};
    cVec4 direction{};
};

// The shadow view the per-frame update refreshes.
struct ShadowView {
    uint32_t words[2] = {};
    cVec4 direction{};
    cVec4 second{};
    float scalars[2] = {};
};

// Camera 0's values kept for the screen passes.
struct ScreenPassCamera {
    float clip[2] = {};
    float scalars[2] = {};
};

// Makes slot 0-6 current (another index is ignored, false); without an
// argument slot 0. reapplyView selects the current slot again.
bool setView(int slot);
bool setView();
void reapplyView();
// Writes the register layout through the cached constant writes (a block
// goes to the device only when it differs from the shadow copy).
bool uploadView();
// The per-frame fill of the slots from the camera projections: the mirror
// camera (camera 4) when the reflection flag is set, slots 0-5 from
// projections 0, 0, 1, 2, 3, 4, the screen-pass values, and the shadow view
// when the shadow flag is set. Returns 1.
uint32_t updateViews();

const cMatrix* getView();
const cMatrix* getViewProjection();
const cVec4& getEyePosition();
const cVec4& getViewDirection();
const CurrentView& currentView();
ViewSlot& viewSlot(int slot);
const ShadowView& shadowView();
const ScreenPassCamera& screenPassCamera();
// How often updateViews ran.
uint64_t viewUpdateCount();
// Back to identity slots, slot 0 current.
void resetViews();

// The view direction rule: target - eye; exactly zero stays zero; otherwise
// normalised when its squared length is above 0 and no component is NaN,
// else (0, 1, 0) with w kept.
cVec4 viewDirection(const cVec4& eye, const cVec4& target);
// The mirror image of camera 0 as the per-frame update computes it.
struct MirrorResult {
    cVec4 eye, target, up;
    float clip;
};
MirrorResult mirrorCamera(const CameraProjFields& camera0, const SceneMirror& mirror);

}  // namespace Hw
