#pragma once
// The shading setting of the effect system's model modules. Thin until the
// effect shaders exist: `apply` makes the vertex format of its index
// current and nothing more.
#include "hw/shader/ShaderSettingRegistry.h"

class EspModelShaderSetting : public cShaderSetting {
public:
    explicit EspModelShaderSetting(uint32_t vertexFormat = 0) { setOption(29, vertexFormat); }
    ~EspModelShaderSetting() override;
    void release() override;
    bool apply(const ShaderDrawContext* context, const float* colour, const ShaderParamBlock* unit) override;
    uint32_t releases() const { return releases_; }

private:
    uint32_t releases_ = 0;
};
