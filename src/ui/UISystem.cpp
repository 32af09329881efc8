#include "ui/UISystem.h"

#include "hw/shader/ModelShader.h"
#include "system/file/ErrorLog.h"

#include <string>

cMsgSystem g_MsgSystem;
cUISystem g_UISystem;

namespace {

// Creates the shaders of a list from "<name>.vso" and "<name>.pso"; false at
// the first that fails, which the error log names.
template <typename Owner>
bool createAll(Owner& owner, const char* const* programs, int count, const char* who)
{
    for (int i = 0; i < count; ++i) {
        const std::string vertex = std::string(programs[i]) + ".vso";
        const std::string pixel = std::string(programs[i]) + ".pso";
        if (!owner.shader(i)->create(findModelShaderCode(vertex.c_str()), findModelShaderCode(pixel.c_str()))) {
            Hw::cErrorLog::instance().error("%s: shader \"%s\" cannot be made", who, programs[i]);
            return false;
        }
    }
    return true;
}

template <typename Owner>
void releaseAll(Owner& owner, int count)
{
    for (int i = count - 1; i >= 0; --i) owner.shader(i)->release();
}

}  // namespace

cUIShaderBase* cMsgSystem::shader(int i)
{
    cUIShaderBase* const all[kFontShaderCount] = {&fontShader,       &fontOverlayShader,   &fontDodgeShader,
                                                  &fontScreenShader, &fontCustomObjShader, &fontCustomObjLightShader};
    return i >= 0 && i < kFontShaderCount ? all[i] : nullptr;
}

bool cMsgSystem::setup()
{
    ready_ = createAll(*this, kFontShaderPrograms, kFontShaderCount, "message system");
    return ready_;
}

void cMsgSystem::cleanup()
{
    releaseAll(*this, kFontShaderCount);
    ready_ = false;
}

cUIShaderBase* cUISystem::shader(int i)
{
    cUIShaderBase* const all[kUIShaderCount] = {&baseShader,
                                                &overlayShader,
                                                &dodgeShader,
                                                &screenShader,
                                                &blackAlphaShader,
                                                &gaussShader,
                                                &punchThroughShader,
                                                &colorSlideShader,
                                                &customObjShader,
                                                &customObjBlackAlphaShader,
                                                &customObjLightShader,
                                                &customObjLightBlackAlphaShader,
                                                &customObjModelRadioShader};
    return i >= 0 && i < kUIShaderCount ? all[i] : nullptr;
}

bool cUISystem::setup()
{
    ready_ = createAll(*this, kUIShaderPrograms, kUIShaderCount, "UI system");
    return ready_;
}

void cUISystem::cleanup()
{
    releaseAll(*this, kUIShaderCount);
    ready_ = false;
}
