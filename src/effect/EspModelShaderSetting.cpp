#include "effect/EspModelShaderSetting.h"

#include "hw/device/DeviceState.h"
#include "hw/device/ModelVertexFormat.h"

EspModelShaderSetting::~EspModelShaderSetting() = default;

void EspModelShaderSetting::release() { ++releases_; }

bool EspModelShaderSetting::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*)
{
    Hw::cVertexFormat* format = g_ModelVertexFormatTable.getFormat(int(vertexFormatIndex()));
    return format && Hw::setVertexFormat(format);
}
