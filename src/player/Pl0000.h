#pragma once
// The player character as the model drawing and the camera ask after it.
// Thin until the player exists: no player object, no hit spheres, and the
// words the camera reads hold their resting values.
#include <cstdint>

class cObj;
class Behavior;

class Pl0000 {
public:
    // Whether a point lies in one of the player's spheres of a kind (with a
    // margin added to each radius). No spheres yet: false.
    static bool testPointInSpheres(const float point[4], uint32_t kind, float margin);

    // While the countdown value is above 0.
    bool isCountdownActive() const { return countdown > 0.0f; }
    float countdown = 0.0f;
    // The player is in an action that locks the camera (blade mode so far).
    bool isBusy() const { return bladeModeKind != 0; }

    // This frame's input record: button words, the left and right stick x
    // and y as floats in words 4 to 7.
    uint32_t input[12] = {};
    // The squared length of the left stick, kept up to date with the input.
    float leftStickLengthSq = 0.0f;
    // The controller's walk threshold (stick length).
    float walkThreshold = 0.0f;
    uint32_t battleWord = 0;
    uint32_t cameraResetBlockWord = 0;
    uint32_t heldHandle = 0;  // entity handle of the held object
    uint32_t bladeModeKind = 0;
    // The blade controller's word and whether the controller is of the
    // class whose word the camera reads.
    uint32_t bladeControllerWord = 0;
    bool bladeControllerExpected = false;

    // The player's lock-on keep word: while set, the lock-on stays on the
    // part it chose. Thin: one word for whichever player.
    static uint32_t getLockonKeep(const Behavior* player);
    static void setLockonKeep(uint32_t word);
};

// The player's object; null while there is none.
extern cObj* g_PlayerObject;
// Set by the player's cut-on-parts states while they run.
extern uint32_t g_PartsCuttingFlag;
