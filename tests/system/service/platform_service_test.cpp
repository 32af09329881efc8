#include "system/service/PlatformService.h"
#include "system/save/save_test_support.h"

#include "system/mem/HeapPhysical.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace PlatformService;

namespace {

class PlatformServiceTest : public ::testing::Test {
protected:
    savetest::SaveEnvironment env;
    void SetUp() override
    {
        ASSERT_TRUE(env.ok());
        ASSERT_TRUE(startup(&env.heap()));
        ASSERT_TRUE(startDevices());
        clearPrimaryPad();
    }
    void TearDown() override
    {
        clearPrimaryPad();
        resetOperations();
        shutdown();
    }
};

}  // namespace

TEST_F(PlatformServiceTest, PrimaryPadTradesPlacesWithPadZero)
{
    struct Case {
        int32_t override, pad, expected;
    };
    const Case cases[] = {
        {-1, 0, 0}, {-1, 3, 3}, {2, 0, 2}, {2, 2, 0}, {2, 1, 1}, {2, 3, 3}, {0, 0, 0}, {0, 1, 1}, {0, 3, 3},
    };
    for (const Case& c : cases) {
        if (c.override < 0)
            clearPrimaryPad();
        else
            setPrimaryPad(c.override);
        EXPECT_EQ(mapPad(c.pad), c.expected) << "override " << c.override << " pad " << c.pad;
        EXPECT_EQ(primaryPad(), c.override);
    }
    clearPrimaryPad();
    EXPECT_EQ(mapPad(2), 2);
}

TEST_F(PlatformServiceTest, TheServiceHeapIsAChildOfTheParent)
{
    EXPECT_TRUE(isStarted());
    EXPECT_TRUE(serviceHeap().isCreated());
    EXPECT_STREQ(serviceHeap().getName(), "Variable");
    EXPECT_EQ(serviceHeap().getTotalSize(), kServiceHeapSize);
    EXPECT_EQ(serviceHeap().getParentHeap(), &env.heap());
    shutdown();
    EXPECT_FALSE(serviceHeap().isCreated());
    EXPECT_EQ(env.heap().getFirstChildHeap(), nullptr);
    EXPECT_FALSE(startup(nullptr));
    // A parent that hands out no child areas.
    Hw::cHeapPhysical physical;
    ASSERT_TRUE(physical.create(1 << 16, &env.heap(), "PHYSICAL"));
    EXPECT_FALSE(startup(&physical));
    EXPECT_FALSE(isStarted());
    physical.destroy();
    ASSERT_TRUE(startup(&env.heap()));
}

TEST_F(PlatformServiceTest, AchievementTablesStartZeroed)
{
    const size_t before = env.heap().getUsedSize();
    ASSERT_TRUE(createAchievementTables(60, &env.heap()));
    EXPECT_GT(env.heap().getUsedSize(), before);
    EXPECT_EQ(getAchievementCount(), 60u);
    for (uint32_t t = 0; t < 2; ++t) {
        ASSERT_NE(achievementTable(t), nullptr);
        for (uint32_t i = 0; i < 60; ++i) EXPECT_EQ(achievementTable(t)[i], 0) << t << " " << i;
    }
    EXPECT_EQ(achievementTable(2), nullptr);
    EXPECT_EQ(achievementIdOf(17), 17u);
    EXPECT_FALSE(isAchievementUnlockedOnPlatform(0, 17));
    EXPECT_FALSE(createAchievementTables(10, nullptr));
    EXPECT_EQ(getAchievementCount(), 60u);
    // Shutdown gives the tables back before the heap goes.
    shutdown();
    EXPECT_EQ(getAchievementCount(), 0u);
    EXPECT_EQ(achievementTable(0), nullptr);
    ASSERT_TRUE(startup(&env.heap()));
    EXPECT_EQ(env.heap().getUsedSize(), before);
}

TEST_F(PlatformServiceTest, FixedAnswers)
{
    EXPECT_TRUE(isUserSignedIn(0));
    EXPECT_TRUE(canWriteAchievements(0));
    EXPECT_FALSE(hasUserChanged(0));
    EXPECT_TRUE(requestDeviceSelection(0, 3));
    EXPECT_TRUE(isDeviceSelectionDone());
    char name[16];
    ASSERT_TRUE(getUserName(name, sizeof name, 0));
    EXPECT_STREQ(name, "Player0");
    ASSERT_TRUE(getUserName(name, 5, 12));
    EXPECT_STREQ(name, "Play");
    EXPECT_FALSE(getUserName(nullptr, 5, 0));
}

TEST_F(PlatformServiceTest, OperationFailsAtItsFirstStepAndIsClosedOnce)
{
    uint8_t params[kParameterBlockSize];
    std::memset(params, 0xA5, sizeof params);
    uint32_t h = createOperation(2, 10, 20, 3, params, 40);
    EXPECT_EQ(h, 0x6000001u);
    Operation op{};
    ASSERT_TRUE(operationRecord(h, op));
    EXPECT_EQ(op.state, 1u);
    EXPECT_EQ(op.variant, 2u);
    EXPECT_EQ(op.params[315], 0xA5);
    uint32_t bytes = 99;
    EXPECT_EQ(queryOperation(&bytes, h), kRunning);
    EXPECT_EQ(closeOperation(h), kFailed);  // still running

    updateDevices();
    EXPECT_EQ(queryOperation(&bytes, h), kFailed);
    EXPECT_EQ(bytes, 0u);
    ASSERT_TRUE(operationRecord(h, op));
    EXPECT_EQ(op.state, 0u);
    EXPECT_EQ(op.flags & kFailedFlag, kFailedFlag);
    EXPECT_EQ(closeOperation(h), kSucceeded);
    EXPECT_EQ(closeOperation(h), kNoSuchOperation);
    EXPECT_EQ(queryOperation(nullptr, h), kNoSuchOperation);
}

TEST_F(PlatformServiceTest, ItemOperationsUseTheirOwnTable)
{
    uint32_t h = createItemOperation(1, 2, 1, nullptr, 4);
    EXPECT_EQ(h, 0x5000001u);
    EXPECT_EQ(createOperation(1, 0, 0, 1, nullptr, 0), 0x6000001u);
    EXPECT_EQ(createItemOperation(1, 2, 1, nullptr, 4), 0x5000002u);
    updateDevices();
    EXPECT_EQ(queryOperation(nullptr, h), kFailed);
    EXPECT_EQ(closeOperation(h), kSucceeded);
}

TEST_F(PlatformServiceTest, TheTwentyFirstOperationIsRefused)
{
    for (uint32_t i = 0; i < kOperationSlots; ++i) EXPECT_EQ(createOperation(1, 0, 0, 1, nullptr, 0), 0x6000001u + i);
    EXPECT_EQ(createOperation(1, 0, 0, 1, nullptr, 0), 0u);
    // The item table is separate and still has room.
    EXPECT_NE(createItemOperation(0, 0, 1, nullptr, 0), 0u);
    // A freed slot is taken again with the next handle.
    updateDevices();
    EXPECT_EQ(closeOperation(0x6000005u), kSucceeded);
    EXPECT_EQ(createOperation(1, 0, 0, 1, nullptr, 0), 0x6000015u);
    EXPECT_EQ(resetOperations(), 0u);
    EXPECT_EQ(queryOperation(nullptr, 0x6000015u), kNoSuchOperation);
    // Counters keep running after a reset.
    EXPECT_EQ(createOperation(1, 0, 0, 1, nullptr, 0), 0x6000016u);
}

TEST_F(PlatformServiceTest, HandlesByKind)
{
    EXPECT_EQ(nextHandle(1), 0x1000001u);
    EXPECT_EQ(nextHandle(1), 0x1000002u);
    EXPECT_EQ(nextHandle(4), 0x4000001u);
    EXPECT_EQ(nextHandle(0), 0u);
    EXPECT_EQ(nextHandle(7), 0u);
    EXPECT_EQ(issueRequest(2), 0u);
    EXPECT_EQ(nextHandle(2), 0x2000002u);
    EXPECT_TRUE(resetHandleCounter(2));
    EXPECT_EQ(nextHandle(2), 0x2000001u);
    EXPECT_NE(requestRecord(1), nullptr);
    EXPECT_EQ(requestRecord(5), nullptr);

    struct Case {
        uint32_t handle, result;
    } kinds[] = {{0x1000001, 1}, {0x2000001, 6}, {0x3000001, 1}, {0x4000001, 1},
                 {0x5000001, 1}, {0x6000001, 1}, {0x7000001, 6}, {0, 6}};
    for (const Case& c : kinds) EXPECT_EQ(isValidHandleKind(c.handle), c.result) << std::hex << c.handle;

    // Requests of kinds 1 to 4 name no operation.
    for (uint32_t h : {0x1000001u, 0x2000001u, 0x3000001u, 0x4000001u, 0x7000001u, 0u}) {
        EXPECT_EQ(queryOperation(nullptr, h), kNoSuchOperation) << std::hex << h;
        EXPECT_EQ(closeOperation(h), kNoSuchOperation) << std::hex << h;
    }
}

TEST_F(PlatformServiceTest, StepMachineAdvancesTheRequestCounters)
{
    uint32_t before2 = nextHandle(2);
    createOperation(3, 0, 0, 1, nullptr, 0);
    createItemOperation(0, 0, 1, nullptr, 0);
    updateDevices();
    // Each operation asked for a device request (kind 2) and made none.
    EXPECT_EQ(nextHandle(2), before2 + 3);
}

TEST_F(PlatformServiceTest, HandleCounterWrapsToTheRangeStart)
{
    setHandleCounter(3, 0x3FFFFFE);
    EXPECT_EQ(nextHandle(3), 0x3FFFFFFu);
    EXPECT_EQ(nextHandle(3), 0x3000000u);
    EXPECT_EQ(nextHandle(3), 0x3000001u);
    // Kind 6 wraps the same way, and the wrapped handle names an operation.
    setHandleCounter(6, 0x6FFFFFF);
    EXPECT_EQ(createOperation(1, 0, 0, 1, nullptr, 0), 0x6000000u);
    EXPECT_EQ(queryOperation(nullptr, 0x6000000u), kRunning);
}

TEST_F(PlatformServiceTest, SpaceTotalAndPath)
{
    EXPECT_EQ(spaceFor(1, 2, 3), ((2u << 8) + 1u) * 3u);
    EXPECT_EQ(spaceTotal(), 0u);
    EXPECT_EQ(addSpace(1, 2, 3), 1539u);
    EXPECT_EQ(addSpace(0, 1, 1), 256u);
    EXPECT_EQ(spaceTotal(), 1795u);
    resetSpaceTotal();
    EXPECT_EQ(spaceTotal(), 0u);
    addSpace(4, 0, 1);
    EXPECT_TRUE(startDevices());
    EXPECT_EQ(spaceTotal(), 0u);

    setPath("");
    EXPECT_FALSE(hasPath());
    std::string longPath(400, 'p');
    setPath(longPath.c_str());
    EXPECT_TRUE(hasPath());
    EXPECT_EQ(std::strlen(path()), kPathLength);
    setPath(nullptr);
    EXPECT_FALSE(hasPath());
}

TEST_F(PlatformServiceTest, StorageDialogTable)
{
    const char16_t* englishTitles[kStorageDialogCount] = {
        u"No storage device selected", u"Storage device unavailable", u"No storage device selected",
        u"Device selection error",     u"Storage device is full",     u"Corrupt contents error",
        u"Corrupt file error",         u"Data update",                u"Data deletion",
        u"Corrupt save data",          u"Read data error",            u"Write data error",
        u"Erase data error",           u"Create data error"};
    uint32_t notices = 0;
    for (uint32_t i = 0; i < kStorageDialogCount; ++i) {
        const StorageDialog* d = storageDialog(i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::u16string(d->texts[1].title), englishTitles[i]) << i;
        EXPECT_GE(d->buttonCount, 1u);
        EXPECT_LT(d->defaultButton, d->buttonCount);
        for (uint32_t lang = 0; lang < kLanguageCount; ++lang) {
            const DialogTexts& t = d->texts[lang];
            EXPECT_NE(t.title, nullptr);
            EXPECT_NE(t.message, nullptr);
            for (uint32_t b = 0; b < 3; ++b) EXPECT_EQ(t.buttons[b] != nullptr, b < d->buttonCount) << i << lang;
            EXPECT_EQ(t.end, nullptr);
        }
        if (isStorageNoticeDialog(d)) ++notices;
    }
    EXPECT_EQ(storageDialog(kStorageDialogCount), nullptr);
    EXPECT_EQ(notices, 3u);
    EXPECT_TRUE(isStorageNoticeDialog(storageDialog(5)));
    EXPECT_TRUE(isStorageNoticeDialog(storageDialog(6)));
    EXPECT_TRUE(isStorageNoticeDialog(storageDialog(8)));
    EXPECT_FALSE(isStorageNoticeDialog(nullptr));
    EXPECT_EQ(std::u16string(storageDialog(3)->texts[0].title), u"デバイス選択エラー");
    EXPECT_EQ(std::u16string(storageDialog(5)->texts[0].title), u"コンテンツ破損エラー");
}
