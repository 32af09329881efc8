#include "model/ObjDataLoader.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/ModelHooks.h"
#include "model/ObjDataTables.h"
#include "system/file/FilePackage.h"
#include "system/flags/GameFlags.h"
#include "system/mem/ResourceHeaps.h"
#include "system/mem/heap_test_support.h"
#include "system/task/TaskManager.h"
#include "system/thread/Thread.h"
#include "support/package_fixture.h"

namespace {

// A read system driven by the test: per data id a request count, a
// reference count and its state; every call is logged.
struct Script {
    struct Piece {
        int requests = 0;
        int refs = 0;
        bool exists = false;
        bool available = false;
        bool failed = false;
        int stepsToEnd = 0;  // steps until the read ends (available)
    };
    std::map<uint32_t, Piece> pieces;
    std::set<std::string> files;
    std::set<uint32_t> refuse;
    std::vector<std::string> log;
    uint32_t urgent = 0;
    int steps = 0;
    std::string datImage;

    void add(const char* what, uint32_t id)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%s %x", what, id);
        log.emplace_back(text);
    }
};
Script* gScript = nullptr;

// One frame of the scripted reading.
void advanceReads()
{
    for (auto& [id, p] : gScript->pieces)
        if (p.exists && p.stepsToEnd > 0) --p.stepsToEnd;
}

cObjDataLoader::ReadSystem scripted()
{
    cObjDataLoader::ReadSystem r{};
    r.requestRead = [](uint32_t id) {
        gScript->add("request", id);
        if (gScript->refuse.count(id)) return false;
        Script::Piece& p = gScript->pieces[id];
        p.exists = true;
        ++p.requests;
        return true;
    };
    r.cancelRead = [](uint32_t id) {
        gScript->add("cancel", id);
        if (auto it = gScript->pieces.find(id); it != gScript->pieces.end() && it->second.requests > 0)
            --it->second.requests;
    };
    r.isReadEnd = [](uint32_t id) {
        auto it = gScript->pieces.find(id);
        return it == gScript->pieces.end() || !it->second.exists || it->second.stepsToEnd <= 0;
    };
    r.isAbsent = [](uint32_t id) {
        auto it = gScript->pieces.find(id);
        return it == gScript->pieces.end() || !it->second.exists;
    };
    r.isAvailable = [](uint32_t id) {
        auto it = gScript->pieces.find(id);
        return it != gScript->pieces.end() && it->second.available && it->second.stepsToEnd <= 0;
    };
    r.hasFailed = [](uint32_t id) {
        auto it = gScript->pieces.find(id);
        return it != gScript->pieces.end() && it->second.failed;
    };
    r.getRequestCount = [](uint32_t id, uint32_t) {
        auto it = gScript->pieces.find(id);
        return it == gScript->pieces.end() ? 0 : it->second.requests;
    };
    r.getPackage = [](Hw::cFilePackage& package, uint32_t id) {
        auto it = gScript->pieces.find(id);
        if (it == gScript->pieces.end() || !it->second.available || it->second.stepsToEnd > 0) return false;
        return package.setArchive(0, gScript->datImage.data(), gScript->datImage.size());
    };
    r.addRef = [](uint32_t id) {
        gScript->add("ref", id);
        ++gScript->pieces[id].refs;
    };
    r.releaseRef = [](uint32_t id) {
        gScript->add("unref", id);
        --gScript->pieces[id].refs;
    };
    r.setUrgent = [](uint32_t bits) { gScript->urgent |= bits; };
    r.clearUrgent = [](uint32_t bits) { gScript->urgent &= ~bits; };
    r.fileExists = [](const char* name) { return gScript->files.count(name) != 0; };
    r.step = [] {
        ++gScript->steps;
        advanceReads();
    };
    return r;
}

class ObjDataLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gScript = &script;
        script.datImage = testsupport::packageString({{"em0010.wmb", "model"}});
        cObjDataLoader::setReadSystem(scripted());
        clearGameFlagA(cObjDataLoader::kRegionFlag);
        clearGameFlagA(cObjDataLoader::kSyncLoadFlag);
    }
    void TearDown() override
    {
        cObjDataLoader::setReadSystem(cObjDataLoader::defaultReadSystem());
        setModelHooks(ModelHooks{});
        clearGameFlagA(cObjDataLoader::kRegionFlag);
        clearGameFlagA(cObjDataLoader::kSyncLoadFlag);
        gScript = nullptr;
    }
    std::vector<std::string> takeLog()
    {
        std::vector<std::string> out;
        out.swap(script.log);
        return out;
    }
    int count(const char* what, uint32_t id) const
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%s %x", what, id);
        int n = 0;
        for (const std::string& line : script.log) n += line == text;
        return n;
    }
    Script script;
};

std::string name(uint32_t id, uint32_t device)
{
    char buffer[64] = "garbage";
    if (!cObjDataLoader::makeDataFileName(buffer, sizeof(buffer), id, device)) {
        EXPECT_STREQ(buffer, "");
        return "-";
    }
    return buffer;
}

}  // namespace

TEST_F(ObjDataLoaderTest, DataFileNames)
{
    struct Case {
        uint32_t id;
        uint32_t device;
        const char* name;
    };
    const Case cases[] = {
        {0x20010, 0, "em\\em0010.dat"},      {0x20010, 1, "em\\em0010.dtt"},
        {0xF0401, 0, "ba\\ba0401.dat"},      {0x11020010, 0, "HAKO\\em0010.dat"},
        {0x120F0401, 1, "ASSET\\ba0401.dtt"}, {0x2e010, 0, "em\\eme010_us.dat"},
        {0x1fff3, 1, "pl\\plfff3_us.dtt"},   {0x2e702, 0, "em\\eme702_us.dat"},
        {0x11080010, 0, "-"},                {0x80010, 0, "-"},
        {0x13020010, 0, "-"},                {0x120010, 0, "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(name(c.id, c.device), c.name) << std::hex << c.id;
    // The region flag turns the variant suffix off.
    setGameFlagA(cObjDataLoader::kRegionFlag);
    EXPECT_EQ(name(0x2e010, 0), "em\\eme010.dat");
    EXPECT_EQ(name(0x20010, 0), "em\\em0010.dat");
    char tight[13];
    EXPECT_FALSE(cObjDataLoader::makeDataFileName(tight, sizeof(tight), 0x20010, 0));
    EXPECT_STREQ(tight, "");
    EXPECT_FALSE(cObjDataLoader::makeDataFileName(nullptr, 0, 0x20010, 0));
}

TEST_F(ObjDataLoaderTest, TablesAnswerTheRowsTheyHold)
{
    for (uint32_t id : {0x50000u, 0x42000u, 0x42006u, 0x41008u, 0x2e012u, 0x1ffffu, 0x700000u, 0x90000u, 0x9abcdu})
        EXPECT_TRUE(cObjDataLoader::isNoDataId(id)) << std::hex << id;
    for (uint32_t id : {0x42007u, 0x20010u, 0x41009u, 0xFFFFFFFFu, 0x190000u})
        EXPECT_FALSE(cObjDataLoader::isNoDataId(id)) << std::hex << id;

    struct Alias {
        uint32_t id, dataId;
    };
    for (const Alias& a : {Alias{0x20031, 0x20030}, Alias{0x20141, 0x20140}, Alias{0x2022f, 0x20220},
                           Alias{0xf00df, 0xf00d5}, Alias{0x20132, 0x20130}, Alias{0x2c141, 0x2c140},
                           Alias{0x28031, 0x28030}, Alias{0x20030, 0x20030}, Alias{0x30031, 0x30031}})
        EXPECT_EQ(cObjDataLoader::getObjDataId(a.id), a.dataId) << std::hex << a.id;

    uint32_t rows = 0;
    const ObjDataTables::VariantRow* table = ObjDataTables::variantRows(&rows);
    EXPECT_EQ(rows, 64u);
    int used = 0;
    for (uint32_t i = 0; i < rows; ++i) used += table[i].key != 0;
    EXPECT_EQ(used, 50);
    for (uint32_t id : {0x1e010u, 0x1ffffu, 0x2e012u, 0x2e702u, 0x1e013u, 0x1fff2u})
        EXPECT_TRUE(ObjDataTables::isVariantId(id)) << std::hex << id;
    for (uint32_t id : {0x20010u, 0x2c010u, 0u, 0xFFFFFFFFu}) EXPECT_FALSE(ObjDataTables::isVariantId(id));

    EXPECT_TRUE(ObjDataTables::isEnemyWeaponId(0x3d050));
    EXPECT_TRUE(ObjDataTables::isEnemyWeaponId(0x2815f));
    EXPECT_FALSE(ObjDataTables::isEnemyWeaponId(0x3a040));
    EXPECT_TRUE(ObjDataTables::isBulletId(0x40520));
}

TEST_F(ObjDataLoaderTest, NoDataIdsSucceedWithoutTouchingTheReadSystem)
{
    for (uint32_t id : {0x42000u, 0x90010u, 0x700000u}) {
        EXPECT_TRUE(cObjDataLoader::requestData(id, 0));
        EXPECT_TRUE(cObjDataLoader::isDataAvailable(id, 0));
        EXPECT_TRUE(cObjDataLoader::isDataReadEnd(id, 0));
        EXPECT_TRUE(cObjDataLoader::isDataAbsent(id, 0));
        EXPECT_TRUE(cObjDataLoader::isDataSettled(id, 0));
        EXPECT_FALSE(cObjDataLoader::hasDataError(id, 0));
        cObjDataLoader::addDataRefs(id, 0);
        cObjDataLoader::releaseDataRefs(id, 0);
        cObjDataLoader::releaseData(id, 0);
        Hw::cFilePackage package(script.datImage.data(), script.datImage.size());
        EXPECT_FALSE(cObjDataLoader::getObjDataPackage(package, id));
        EXPECT_EQ(package.archive(0), nullptr);
        package.setArchive(0, script.datImage.data(), script.datImage.size());
        EXPECT_TRUE(cObjDataLoader::loadDataNow(package, id, 0));
        EXPECT_EQ(package.archive(0), nullptr);
    }
    EXPECT_TRUE(script.log.empty());
    EXPECT_FALSE(testGameFlagA(cObjDataLoader::kSyncLoadFlag));
}

TEST_F(ObjDataLoaderTest, AnIdListedAmongItsOwnDependentsIsRequestedAndReleasedTwice)
{
    ASSERT_TRUE(cObjDataLoader::requestData(0x20600, 0));
    EXPECT_EQ(count("request", 0x20600), 2);
    EXPECT_EQ(script.pieces[0x20600].requests, 2);
    EXPECT_EQ(script.log.size(), 17u);  // own + 16 dependents, no variant file
    EXPECT_EQ(script.log.back(), "request 3b005");
    takeLog();
    cObjDataLoader::releaseData(0x20600, 0);
    EXPECT_EQ(count("cancel", 0x20600), 2);
    EXPECT_EQ(script.pieces[0x20600].requests, 0);
}

TEST_F(ObjDataLoaderTest, VariantAndSecondIdsLoadOnlyWhenTheirDataExists)
{
    // No variant ".dat": the id loads alone.
    ASSERT_TRUE(cObjDataLoader::requestData(0x20020, 0));
    EXPECT_EQ(takeLog(), std::vector<std::string>{"request 20020"});
    // With it, the variant follows the id.
    script.files.insert("em\\eme020_us.dat");
    ASSERT_TRUE(cObjDataLoader::requestData(0x20020, 0));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"request 20020", "request 2e020"}));
    // The region flag names other files: the "_us" one no longer counts.
    setGameFlagA(cObjDataLoader::kRegionFlag);
    ASSERT_TRUE(cObjDataLoader::requestData(0x20020, 0));
    EXPECT_EQ(takeLog(), std::vector<std::string>{"request 20020"});
    clearGameFlagA(cObjDataLoader::kRegionFlag);
    // A second id counts on its own file; 0x1ffff has no data and stays out.
    script.files.insert("pl\\ple010_us.dat");
    script.files.insert("pl\\plffff_us.dat");
    ASSERT_TRUE(cObjDataLoader::requestData(0x10010, -2));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"request 10010", "request 1e010"}));
    EXPECT_GE(cObjDataLoader::findSecondRow(0x10010), 0);
    EXPECT_EQ(cObjDataLoader::findSecondRow(0x20020), -1);  // no second id
    EXPECT_EQ(cObjDataLoader::findVariantRow(0x20030), -1);
}

TEST_F(ObjDataLoaderTest, DependentsFollowTheSubId)
{
    struct Case {
        uint32_t id;
        int32_t sub;
        size_t requests;
    };
    const Case cases[] = {
        {0x20010, 0, 14}, {0x20010, 7, 14}, {0x20010, -2, 1}, {0x20140, 3, 10},
        {0x20140, 2, 1},  {0x12040, 0, 3},  {0x12040, 1, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(cObjDataLoader::requestData(c.id, c.sub));
        EXPECT_EQ(takeLog().size(), c.requests) << std::hex << c.id << " sub " << c.sub;
    }
    ASSERT_TRUE(cObjDataLoader::requestData(0x12040, 0));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"request 12040", "request 20040", "request 20048"}));
}

TEST_F(ObjDataLoaderTest, AnAliasRequestsItsBodyButRefsFollowTheBodysRows)
{
    // Requests look the rows up by the id: the part has none of its own.
    ASSERT_TRUE(cObjDataLoader::requestData(0x20141, 3));
    EXPECT_EQ(takeLog(), std::vector<std::string>{"request 20140"});
    // References look them up by the data id: the body's dependents come along.
    cObjDataLoader::addDataRefs(0x20141, 3);
    const std::vector<std::string> refs = takeLog();
    ASSERT_EQ(refs.size(), 10u);
    EXPECT_EQ(refs.front(), "ref 20140");
    EXPECT_EQ(refs.back(), "ref 40002");
    cObjDataLoader::releaseDataRefs(0x20141, 3);
    for (const auto& [id, piece] : script.pieces) EXPECT_EQ(piece.refs, 0) << std::hex << id;
}

TEST_F(ObjDataLoaderTest, ARefusalGivesBackWhatWasRequested)
{
    script.files.insert("em\\eme010_us.dat");
    // Refused at the variant: the id's own, then the dependents from the last.
    script.refuse = {0x2e010};
    EXPECT_FALSE(cObjDataLoader::requestData(0x20010, 0));
    std::vector<std::string> log = takeLog();
    ASSERT_EQ(log.size(), 15u + 14u);
    EXPECT_EQ(log[14], "request 2e010");
    EXPECT_EQ(log[15], "cancel 20010");
    EXPECT_EQ(log[16], "cancel 40002");
    EXPECT_EQ(log.back(), "cancel 20012");
    for (const auto& [id, piece] : script.pieces) EXPECT_EQ(piece.requests, 0) << std::hex << id;

    // Refused at the third dependent.
    script.refuse = {0x30030};
    EXPECT_FALSE(cObjDataLoader::requestData(0x20010, 0));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"request 20010", "request 20012", "request 2014f",
                                                   "request 30030", "cancel 20010", "cancel 2014f",
                                                   "cancel 20012"}));
    // Refused at the id itself: nothing to give back.
    script.refuse = {0x20020};
    EXPECT_FALSE(cObjDataLoader::requestData(0x20020, 0));
    EXPECT_EQ(takeLog(), std::vector<std::string>{"request 20020"});
}

TEST_F(ObjDataLoaderTest, StateQueriesCoverEveryPiece)
{
    script.files.insert("em\\eme010_us.dat");
    EXPECT_TRUE(cObjDataLoader::isDataAbsent(0x20010, 0));
    EXPECT_TRUE(cObjDataLoader::isDataSettled(0x20010, 0));
    ASSERT_TRUE(cObjDataLoader::requestData(0x20010, 0));
    EXPECT_FALSE(cObjDataLoader::isDataAbsent(0x20010, 0));
    EXPECT_TRUE(cObjDataLoader::isDataSettled(0x20010, 0));
    for (auto& [id, piece] : script.pieces) piece.available = true;
    EXPECT_TRUE(cObjDataLoader::isDataAvailable(0x20010, 0));
    EXPECT_FALSE(cObjDataLoader::hasDataError(0x20010, 0));
    // A variant still reading holds the whole id back.
    script.pieces[0x2e010].stepsToEnd = 1;
    EXPECT_FALSE(cObjDataLoader::isDataReadEnd(0x20010, 0));
    EXPECT_FALSE(cObjDataLoader::isDataAvailable(0x20010, 0));
    script.pieces[0x2e010].stepsToEnd = 0;
    // A failed variant is an error of the id.
    script.pieces[0x2e010].failed = true;
    EXPECT_TRUE(cObjDataLoader::hasDataError(0x20010, 0));
    // Released but still recorded: no longer settled.
    cObjDataLoader::releaseData(0x20010, 0);
    EXPECT_FALSE(cObjDataLoader::isDataSettled(0x20010, 0));
    EXPECT_FALSE(cObjDataLoader::isDataAbsent(0x20010, 0));
}

TEST_F(ObjDataLoaderTest, HeapCategories)
{
    ModelHooks hooks;
    hooks.isInPlayerItemList = [](char list, uint32_t id) {
        switch (list) {
        case 'A': return id == 0x10100;
        case 'B': return id == 0x10200 || id == 0x30500;
        case 'C': return id == 0x10300;
        case 'D': return id == 0x10400;
        case 'E': return id == 0x30100 || id == 0x10200;  // E is tested before B
        case 'F': return id == 0x30200;
        case 'G': return id == 0x30300;
        case 'H': return id == 0x10500;
        case 'I': return id == 0x40100;
        case 'J': return id == 0x70100;
        default: return false;
        }
    };
    setModelHooks(hooks);
    struct Case {
        uint32_t id;
        uint32_t category;
    };
    const Case cases[] = {
        {0x30100, 4}, {0x30200, 5}, {0x30300, 6}, {0x10200, 4}, {0x30500, 1}, {0x70100, 5},
        {0x10100, 1}, {0x10300, 2}, {0x10400, 3}, {0x10500, 8}, {0x10a01, 8}, {0x12041, 8},
        {0x10010, 0}, {0x20312, 9}, {0x2031a, 9}, {0x2014f, 10}, {0x20010, 8}, {0x3c031, 10},
        {0x31011, 7}, {0x30999, 8}, {0x40100, 1}, {0x40002, 7}, {0x40003, 9}, {0x70010, 9},
        {0x90010, 9}, {0xD0010, 9}, {0xE0010, 9}, {0xF0010, 9}, {0x11020010, 9}, {0xA0199, 9},
        {0xA019A, 11}, {0xA0201, 12}, {0xA0209, 12}, {0xA020A, 11}, {0x50010, 0}, {0x60010, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cObjDataLoader::getHeapCategory(c.id), c.category) << std::hex << c.id;

    struct HeapCase {
        uint32_t id;
        Hw::cHeap* dat;
        Hw::cHeap* dtt;
        uint32_t placement;
    };
    const HeapCase heaps[] = {
        {0x10010, &g_CoreFileHeap, &g_CoreVHeap, 0},       {0x10100, &g_PlFileHeap, &g_PlVHeap, 0},
        {0x10300, &g_PlSkinFileHeap, &g_PlSkinVHeap, 0},   {0x10400, &g_PlSkinFileHeap, &g_PlSkinVHeap, 1},
        {0x30100, &g_PlWep1FileHeap, &g_PlWep1VHeap, 0},   {0x30200, &g_PlWep2FileHeap, &g_PlWep2VHeap, 0},
        {0x30300, &g_PlWep3FileHeap, &g_PlWep3VHeap, 0},   {0x31011, &g_EmBgFileHeap, &g_PlBulletVHeap, 1},
        {0x20010, &g_EmBgFileHeap, &g_EnemyBgVHeap, 1},    {0x20312, &g_EmBgFileHeap, &g_EnemyBgVHeap, 0},
        {0x30040, &g_EmWpFileHeap, &g_EnemyBgVHeap, 1},    {0xA0300, &g_UiFileHeap, &g_UiVHeap, 0},
        {0xA0202, &g_UiCodecFileHeap, &g_UiCodecVHeap, 0},
    };
    for (const HeapCase& c : heaps) {
        uint32_t placement = 99;
        EXPECT_EQ(cObjDataLoader::getHeapForId(c.id, 0, &placement), c.dat) << std::hex << c.id;
        EXPECT_EQ(placement, c.placement) << std::hex << c.id;
        EXPECT_EQ(cObjDataLoader::getHeapForId(c.id, 1, nullptr), c.dtt) << std::hex << c.id;
    }
}

TEST_F(ObjDataLoaderTest, LoadDataNowResumesOnceTheDataIsIn)
{
    script.files.insert("em\\eme020_us.dat");
    script.pieces[0x20020] = {0, 0, false, true, false, 4};
    script.pieces[0x2e020] = {0, 0, false, true, false, 6};
    Hw::cFilePackage package;
    ASSERT_TRUE(cObjDataLoader::loadDataNow(package, 0x20020, 0));
    EXPECT_NE(package.archive(0), nullptr);
    EXPECT_EQ(script.steps, 6);
    EXPECT_EQ(cObjDataLoader::pollCount(), 6);
    EXPECT_EQ(cObjDataLoader::pendingId(), cObjDataLoader::kNoId);
    EXPECT_FALSE(testGameFlagA(cObjDataLoader::kSyncLoadFlag));
    EXPECT_EQ(script.urgent, 0u);
    // The requests are given back; the data stays for whoever holds it.
    EXPECT_EQ(script.pieces[0x20020].requests, 0);
    EXPECT_EQ(script.pieces[0x2e020].requests, 0);
    // Already available: handed out at once, nothing requested.
    takeLog();
    ASSERT_TRUE(cObjDataLoader::loadDataNow(package, 0x20020, 0));
    EXPECT_TRUE(script.log.empty());
}

TEST_F(ObjDataLoaderTest, LoadDataNowGivesUpAfterThreeHundredPolls)
{
    script.pieces[0x20020] = {0, 0, false, true, false, 1000};
    Hw::cFilePackage package(script.datImage.data(), script.datImage.size());
    EXPECT_FALSE(cObjDataLoader::loadDataNow(package, 0x20020, 0));
    EXPECT_EQ(package.archive(0), nullptr);
    EXPECT_EQ(cObjDataLoader::pollCount(), cObjDataLoader::kMaxPolls + 1);
    EXPECT_FALSE(testGameFlagA(cObjDataLoader::kSyncLoadFlag));
    EXPECT_EQ(script.urgent, 0u);
    EXPECT_EQ(script.pieces[0x20020].requests, 0);
    // A refused request fails at once without waiting.
    script.refuse = {0x20030};
    script.steps = 0;
    EXPECT_FALSE(cObjDataLoader::loadDataNow(package, 0x20030, 0));
    EXPECT_EQ(script.steps, 0);
    // Without a pending load the poll does nothing.
    setGameFlagA(cObjDataLoader::kSyncLoadFlag);
    cObjDataLoader::pollPending();
    EXPECT_TRUE(testGameFlagA(cObjDataLoader::kSyncLoadFlag));
}

namespace {
struct TaskLoad {
    bool done = false;
    bool ok = false;
};
TaskLoad* gTaskLoad = nullptr;
void loadTask(uintptr_t)
{
    Hw::cFilePackage package;
    gTaskLoad->ok = cObjDataLoader::loadDataNow(package, 0x20020, 0);
    gTaskLoad->done = true;
    for (;;) Hw::Task::wait(1);
}
}  // namespace

TEST_F(ObjDataLoaderTest, ATaskWaitsWhileTheFrameStepPolls)
{
    heaptest::GlobalHeapScope heapScope{std::size_t(64) << 20};
    ASSERT_TRUE(Hw::ThreadEnvironment::initialize(16));
    {
        Hw::TaskManager manager;
        ASSERT_TRUE(manager.initialize(2, 0x18000, &heapScope.heap()));
        TaskLoad load;
        gTaskLoad = &load;
        script.pieces[0x20020] = {0, 0, false, true, false, 3};
        ASSERT_NE(manager.createTask(loadTask, 0, 0, "load"), 0u);
        // The frame step as the application runs it: while the flag is set only
        // the poll runs; the read system steps every frame.
        int frames = 0, taskFrames = 0;
        while (!load.done && frames < 20) {
            ++frames;
            bool run = true;
            if (testGameFlagA(cObjDataLoader::kSyncLoadFlag)) {
                cObjDataLoader::pollPending();
                run = !testGameFlagA(cObjDataLoader::kSyncLoadFlag);
            }
            if (run) {
                ++taskFrames;
                manager.runFrame();
            }
            advanceReads();
        }
        EXPECT_TRUE(load.done);
        EXPECT_TRUE(load.ok);
        EXPECT_EQ(taskFrames, 2);  // the load's first turn and the resumed one
        EXPECT_EQ(script.steps, 0);  // the loader did not drive the reading itself
        manager.terminate();
        gTaskLoad = nullptr;
    }
    Hw::ThreadEnvironment::waitAll();
    Hw::ThreadEnvironment::terminate();
}
