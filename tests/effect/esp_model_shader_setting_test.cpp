// The effect model modules' shading setting: its apply makes the vertex
// format of its index current.
#include "effect/EspModelShaderSetting.h"
#include "hw/device/DeviceState.h"
#include "hw/device/ModelVertexFormat.h"
#include "support/null_device.h"

#include <gtest/gtest.h>

TEST(EspModelShaderSetting, ApplyMakesItsVertexFormatCurrent)
{
    ASSERT_TRUE(testsupport::startNullDevice(64, 64));
    ASSERT_TRUE(g_ModelVertexFormatTable.create());
    EspModelShaderSetting setting(36);
    EXPECT_EQ(setting.vertexFormatIndex(), 36u);
    EXPECT_TRUE(setting.apply(nullptr, nullptr, nullptr));
    EXPECT_EQ(Hw::getVertexFormat(), g_ModelVertexFormatTable.getFormat(36));
    EspModelShaderSetting outside(49);
    EXPECT_FALSE(outside.apply(nullptr, nullptr, nullptr));
    EXPECT_EQ(Hw::getVertexFormat(), g_ModelVertexFormatTable.getFormat(36));
    setting.release();
    EXPECT_EQ(setting.releases(), 1u);
    g_ModelVertexFormatTable.release();
    Hw::finalize();
}
