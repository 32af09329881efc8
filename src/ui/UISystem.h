#pragma once
// The message system and the UI system, as far as they own the font and UI
// shaders: each holds its shader objects as members, creates them in its
// set-up from the programs of the set-up's shader package ("shader2.dat"),
// in the order of their lists (the first failure fails the set-up, named in
// the error log), and releases them in its clean-up. Thin until the UI
// framework exists.
#include "hw/shader/UIShader.h"

class cMsgSystem {
public:
    bool setup();
    void cleanup();
    // True between a set-up that succeeded and the clean-up.
    bool shadersReady() const { return ready_; }

    cFontShader fontShader;
    cFontOverlayShader fontOverlayShader;
    cFontDodgeShader fontDodgeShader;
    cFontScreenShader fontScreenShader;
    cFontCustomObjShader fontCustomObjShader;
    cFontCustomObjLightShader fontCustomObjLightShader;

    // The six in creation order (that of kFontShaderPrograms).
    cUIShaderBase* shader(int i);

private:
    bool ready_ = false;
};

class cUISystem {
public:
    bool setup();
    void cleanup();
    bool shadersReady() const { return ready_; }

    cUIBaseShader baseShader;
    cUIOverlayShader overlayShader;
    cUIDodgeShader dodgeShader;
    cUIScreenShader screenShader;
    cUIBlackAlphaShader blackAlphaShader;
    cUIGaussShader gaussShader;
    cUIPunchThroughShader punchThroughShader;
    cUIColorSlideShader colorSlideShader;
    cUICustomObjShader customObjShader;
    cUICustomObjBlackAlphaShader customObjBlackAlphaShader;
    cUICustomObjLightShader customObjLightShader;
    cUICustomObjLightBlackAlphaShader customObjLightBlackAlphaShader;
    cUICustomObjModelRadioShader customObjModelRadioShader;

    // The thirteen in creation order (that of kUIShaderPrograms).
    cUIShaderBase* shader(int i);

private:
    bool ready_ = false;
};

extern cMsgSystem g_MsgSystem;
extern cUISystem g_UISystem;
