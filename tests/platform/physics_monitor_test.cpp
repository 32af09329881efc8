// The kit's per-thread timer stream: markers in writing order with their
// times, a full stream that counts what it drops, and streams that belong to
// their threads.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/physics/PhysicsMonitor.h"

namespace {

TEST(PhysicsMonitor, PhasesWriteTheirLabelThenTheEndMarkerInOrder)
{
    phys::monitorClear();
    {
        const phys::MonitorTimerScope outer("TtOUTER");
        const phys::MonitorTimerScope inner("TtINNER");
    }
    uint32_t count = 0;
    const phys::MonitorMarker* m = phys::monitorMarkers(&count);
    ASSERT_EQ(count, 4u);
    const char* const expected[] = {"TtOUTER", "TtINNER", "Et", "Et"};
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_STREQ(m[i].label, expected[i]) << i;
        if (i > 0) {
            EXPECT_GE(m[i].nanoseconds, m[i - 1].nanoseconds) << i;
        }
    }
    phys::monitorClear();
    phys::monitorMarkers(&count);
    EXPECT_EQ(count, 0u);
}

TEST(PhysicsMonitor, AFullStreamDropsAndCountsUntilCleared)
{
    phys::monitorClear();
    for (uint32_t i = 0; i < phys::kMonitorCapacity + 3; ++i) phys::monitorTimerBegin("TtFILL");
    uint32_t count = 0;
    const phys::MonitorMarker* m = phys::monitorMarkers(&count);
    EXPECT_EQ(count, phys::kMonitorCapacity);
    EXPECT_EQ(phys::monitorDropped(), 3u);
    EXPECT_STREQ(m[count - 1].label, "TtFILL");
    phys::monitorClear();
    EXPECT_EQ(phys::monitorDropped(), 0u);
    phys::monitorTimerEnd();
    m = phys::monitorMarkers(&count);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(m[0].label, "Et");
    phys::monitorClear();
}

TEST(PhysicsMonitor, EachThreadWritesItsOwnStream)
{
    phys::monitorClear();
    phys::monitorTimerBegin("TtHERE");
    uint32_t otherCount = 99;
    std::thread other([&] {
        phys::monitorTimerBegin("TtTHERE");
        phys::monitorTimerEnd();
        phys::monitorMarkers(&otherCount);
    });
    other.join();
    EXPECT_EQ(otherCount, 2u);
    uint32_t count = 0;
    const phys::MonitorMarker* m = phys::monitorMarkers(&count);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(m[0].label, "TtHERE");
    phys::monitorClear();
}

}  // namespace
