#include "system/service/PlatformService.h"

#include <gtest/gtest.h>

TEST(PlatformService, PrimaryPadTradesPlacesWithPadZero)
{
    struct Case {
        int32_t override, pad, expected;
    };
    const Case cases[] = {
        {-1, 0, 0}, {-1, 3, 3}, {2, 0, 2}, {2, 2, 0}, {2, 1, 1}, {2, 3, 3}, {0, 0, 0}, {0, 1, 1}, {0, 3, 3},
    };
    for (const Case& c : cases) {
        if (c.override < 0)
            PlatformService::clearPrimaryPad();
        else
            PlatformService::setPrimaryPad(c.override);
        EXPECT_EQ(PlatformService::mapPad(c.pad), c.expected) << "override " << c.override << " pad " << c.pad;
    }
    PlatformService::clearPrimaryPad();
    EXPECT_EQ(PlatformService::mapPad(2), 2);
}
