// The room manager over room packages written by our tools and loaded
// through the file layer and the object read system; the other systems'
// part of a room's life is recorded by the test's services.
#include <cstdio>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "system/file/PackageRegistry.h"
#include "system/file/dvd_fixture.h"
#include "system/flags/GameFlags.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"
#include "system/objread/ObjReadSystem.h"
#include "system/room/PlayerPlacement.h"
#include "system/room/RoomFileName.h"
#include "system/room/RoomManager.h"
#include "support/package_fixture.h"

namespace {

namespace rm = RoomManager;
constexpr uint32_t N = rm::kNone;

std::string package(const testsupport::PackageFiles& files) { return testsupport::packageString(files); }

std::string roomName(uint32_t id, uint32_t which)
{
    char name[32];
    EXPECT_GT(RoomFileName::formatId(id, name, sizeof name, which), 0);
    return name;
}

// The same name as a path of the test's folder.
std::string roomPath(uint32_t id, uint32_t which)
{
    std::string name = roomName(id, which);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// What the other systems were told, in order.
struct Log {
    std::vector<std::string> events;
    uint32_t sceneState = 2;
    bool enemyDataPending = false;
    bool ready = true;
    bool setUp = true;
    rm::RoomFiles lastFiles;

    void note(const char* what, const rm::Slot& s)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s %x", what, s.roomId);
        events.push_back(text);
    }
    size_t count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }
    size_t indexOf(const std::string& event) const
    {
        return size_t(std::find(events.begin(), events.end(), event) - events.begin());
    }
};
Log gLog;

rm::Services recordingServices()
{
    rm::Services s{};
    s.sceneState = [] { return gLog.sceneState; };
    s.isEnemyDataPending = [] { return gLog.enemyDataPending; };
    s.registerRoom = [](const rm::Slot& slot) { gLog.note("register", slot); };
    s.isRoomReady = [](const rm::Slot&) { return gLog.ready; };
    s.startPhysicsStep = [] { gLog.events.push_back("physics"); };
    s.loadRoomData = [](const rm::Slot& slot, const rm::RoomFiles& files) {
        gLog.note("load", slot);
        gLog.lastFiles = files;
    };
    s.isRoomSetUp = [](const rm::Slot&) { return gLog.setUp; };
    s.finishRoomSetUp = [](const rm::Slot& slot) { gLog.note("active", slot); };
    s.unloadRoomData = [](const rm::Slot& slot) { gLog.note("unload", slot); };
    s.isRoomSoundReleased = [](const rm::Slot&) { return true; };
    s.releaseRoom = [](const rm::Slot& slot) { gLog.note("release", slot); };
    return s;
}

class RoomTest : public dvdtest::DvdTest {
protected:
    void SetUp() override
    {
        Hw::cHeapGlobal::GetInstance().destroy();
        ASSERT_TRUE(Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE"));
        ASSERT_TRUE(readHeap.create(std::size_t(4) << 20, &Hw::cHeapGlobal::GetInstance(), "READS"));
        ASSERT_TRUE(g_EmBgFileHeap.create(std::size_t(8) << 20, &Hw::cHeapGlobal::GetInstance(), "EM BG FILE"));
        ASSERT_TRUE(g_EnemyBgVHeap.create(std::size_t(8) << 20, &Hw::cHeapGlobal::GetInstance(), "ENEMY_BG_V"));
        ASSERT_TRUE(Hw::PackageRegistry::create(Hw::PackageRegistry::kStartupCount));
        reads.setFileAccess(ObjReadSystem::defaultFileAccess());
        ASSERT_TRUE(reads.initialize(&readHeap));
        gLog = Log{};
        rm::setServices(recordingServices());
        clearAllGameFlagsA();
    }
    void TearDown() override
    {
        rm::releaseAll();
        rm::setServices({});
        reads.finalize();
        Hw::PackageRegistry::destroy();
        dvdtest::DvdTest::TearDown();
        g_EnemyBgVHeap.destroy();
        g_EmBgFileHeap.destroy();
        readHeap.destroy();
        Hw::cHeapGlobal::GetInstance().destroy();
        clearAllGameFlagsA();
    }

    // A room's package pair (the .dtt only when asked for).
    void putRoom(uint32_t id, bool dtt = true)
    {
        char stem[16];
        std::snprintf(stem, sizeof stem, "r%03x", id);
        const std::string s = stem;
        dvdtest::putFile(root, roomPath(id, 0),
                         package({{s + ".ctx", "filter"}, {s + ".gil", "lights"}, {s + ".gad", "area"},
                                  {s + ".wtb", "textures"}}));
        if (dtt) dvdtest::putFile(root, roomPath(id, 1), package({{s + ".wmb", "model"}}));
    }
    void startAll()
    {
        ASSERT_TRUE(start());
        rm::initialize();
    }

    // One game frame: the room manager, then the reads at the end of the frame.
    void frame()
    {
        rm::update();
        Hw::Dvd::update();
        Hw::Dvd::waitForReaders();
        reads.update();
    }
    bool runUntil(const std::function<bool()>& done, int frames = 300)
    {
        for (int i = 0; i < frames && !done(); ++i) frame();
        return done();
    }
    static const rm::Slot* slotOf(uint32_t id)
    {
        for (const rm::Slot& s : rm::manager().slots)
            if (s.requestedId == id) return &s;
        return nullptr;
    }
    static std::vector<uint32_t> requested()
    {
        std::vector<uint32_t> out(8);
        rm::copyRequested(out.data(), 8);
        return out;
    }

    Hw::cHeapVariable readHeap;
    ObjReadSystem& reads = ObjReadSystem::instance();
};

TEST(RoomFileName, StageDigitTwiceAndTheRoomByte)
{
    struct Case {
        uint32_t id, which;
        const char* name;
    };
    for (const Case c : {Case{0x310, 0, "st3\\r310.dat"}, Case{0x310, 1, "st3\\r310.dtt"},
                         Case{0x105, 0, "st1\\r105.dat"}, Case{0xF31, 1, "stf\\rf31.dtt"},
                         Case{0x1A0C, 0, "sta\\ra0c.dat"}}) {
        char name[32];
        EXPECT_EQ(RoomFileName::formatId(c.id, name, sizeof name, c.which), int32_t(std::strlen(c.name)));
        EXPECT_STREQ(name, c.name);
    }
    rm::Slot slot;
    slot.loadId = rm::kUnloadOnly;
    char name[32] = "x";
    EXPECT_EQ(RoomFileName::format(slot, name, sizeof name, 0), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(RoomFileName::formatId(0x310, name, 12, 0), -1) << "refused, not cut";
}

TEST(RoomIds, GroupRoomsAndGroups)
{
    struct Case {
        uint32_t id, group;
        bool isGroup;
    };
    for (const Case c : {Case{0x123, 0x120, false}, Case{0x120, 0x120, true}, Case{0x100, 0x100, true},
                         Case{0x3C0, 0x3C0, true}, Case{0x3DF, 0x3C0, false}, Case{0x3E0, N, false},
                         Case{0x3FF, N, false}, Case{0xC0, N, false}, Case{N, N, false}}) {
        EXPECT_EQ(rm::groupOf(c.id), c.group) << std::hex << c.id;
        EXPECT_EQ(rm::isGroupRoom(c.id), c.isGroup) << std::hex << c.id;
    }
}

TEST_F(RoomTest, SetRoomsAddsGroupsAndSortsGroupsFirstThenHighIds)
{
    startAll();
    const uint32_t ids[] = {0x123};
    rm::setRooms(ids, 1);
    EXPECT_EQ(requested(), (std::vector<uint32_t>{0x120, 0x123, N, N, N, N, N, N}));
    EXPECT_EQ(rm::firstGroupRoom(), 0x120u);

    const uint32_t many[] = {0x311, 0x612, 0x305, 0x640, 0x6A1};
    rm::setRooms(many, 5);
    EXPECT_EQ(requested(), (std::vector<uint32_t>{0x640, 0x300, 0x600, 0x6A0, 0x612, 0x6A1, 0x311, 0x305}));
    EXPECT_TRUE(std::equal(rm::manager().current, rm::manager().current + 8, requested().begin()));

    // A full list takes no further group.
    const uint32_t full[] = {0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308, 0x309};
    rm::setRooms(full, 9);
    EXPECT_EQ(requested(), (std::vector<uint32_t>{0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308}));
}

TEST_F(RoomTest, LoadRoomAddsOnceAndANinthRoomIsIgnored)
{
    startAll();
    // Only the room itself: its group room is not added (setRooms adds it).
    EXPECT_TRUE(rm::loadRoom(0x123));
    EXPECT_EQ(requested(), (std::vector<uint32_t>{0x123, N, N, N, N, N, N, N}));
    EXPECT_FALSE(rm::loadRoom(0x123));
    EXPECT_EQ(requested(), (std::vector<uint32_t>{0x123, N, N, N, N, N, N, N}));
    for (uint32_t id : {0x124u, 0x125u, 0x126u, 0x127u, 0x128u, 0x129u, 0x12Bu}) EXPECT_TRUE(rm::loadRoom(id));
    const std::vector<uint32_t> eight = requested();
    EXPECT_EQ(std::count(eight.begin(), eight.end(), N), 0);
    EXPECT_FALSE(rm::loadRoom(0x12A)) << "a ninth room";
    EXPECT_EQ(requested(), eight);
    rm::unloadRoom(0x125);
    const std::vector<uint32_t> seven = requested();
    EXPECT_EQ(std::count(seven.begin(), seven.end(), 0x125u), 0);
    EXPECT_EQ(seven.back(), N);
}

TEST_F(RoomTest, TheGroupRoomLoadsFirstInSlotSevenThenItsRooms)
{
    putRoom(0x300);
    putRoom(0x310);
    putRoom(0x311, false);
    startAll();
    const uint32_t ids[] = {0x311, 0x310};
    rm::setRooms(ids, 2);
    EXPECT_FALSE(rm::areAllRoomsLoaded());
    frame();
    EXPECT_EQ(rm::manager().slots[7].requestedId, 0x300u);
    EXPECT_EQ(slotOf(0x310), nullptr) << "one room at a time";
    ASSERT_TRUE(runUntil([] { return rm::areAllRoomsLoaded(); }));
    EXPECT_TRUE(rm::isRoomActive(0x300));
    EXPECT_TRUE(rm::isRoomActive(0x310));
    EXPECT_TRUE(rm::isRoomActive(0x311));
    EXPECT_TRUE(rm::isRoomLoaded(0x311));
    EXPECT_LT(gLog.indexOf("active 300"), gLog.indexOf("load 311"));
    EXPECT_LT(gLog.indexOf("load 311"), gLog.indexOf("load 310")) << "the list order";
    EXPECT_EQ(gLog.count("physics"), 3u);

    // The package pair, or the .dat alone when there is no .dtt.
    const Hw::cFilePackage* p = rm::findRoomPackage(0x310);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->archive(0), nullptr);
    EXPECT_NE(p->archive(1), nullptr);
    EXPECT_EQ(rm::findRoomPackage(0x311)->archive(1), nullptr);
    EXPECT_EQ(rm::findRoomPackage(0x999), nullptr);
    EXPECT_EQ(gLog.lastFiles.wtb.size, 8u);
    EXPECT_EQ(std::string(static_cast<const char*>(gLog.lastFiles.ctx.data), gLog.lastFiles.ctx.size), "filter");
    EXPECT_NE(gLog.lastFiles.gil.data, nullptr);
    EXPECT_NE(gLog.lastFiles.gad.data, nullptr);
    EXPECT_EQ(gLog.lastFiles.wta.data, nullptr);
}

TEST_F(RoomTest, TexturesComeAsWtaWithWtpWhenThereIsNoWtb)
{
    dvdtest::putFile(root, roomPath(0x300, 0), package({{"r300.wta", "table"}, {"r300.wtp", "pixels"}}));
    startAll();
    rm::loadRoom(0x300);
    ASSERT_TRUE(runUntil([] { return rm::areAllRoomsLoaded(); }));
    EXPECT_EQ(gLog.lastFiles.wtb.data, nullptr);
    EXPECT_EQ(gLog.lastFiles.wta.size, 5u);
    EXPECT_EQ(gLog.lastFiles.wtp.size, 6u);
    EXPECT_EQ(gLog.lastFiles.ctx.data, nullptr);
}

TEST_F(RoomTest, RemovingARoomWhileItsReadsRunCancelsAndReleasesThem)
{
    putRoom(0x300);
    startAll();
    Hw::Dvd::pauseReaders(true);
    rm::loadRoom(0x300);
    frame();
    frame();
    const rm::Slot* s = slotOf(0x300);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, 3u);
    const uint32_t dat = s->datRead;
    rm::unloadRoom(0x300);
    frame();
    Hw::Dvd::pauseReaders(false);
    ASSERT_TRUE(runUntil([&] { return rm::manager().slots[7].state == 1; }));
    EXPECT_EQ(rm::manager().slots[7].requestedId, N);
    EXPECT_EQ(gLog.count("register 300"), 0u);
    ASSERT_TRUE(runUntil([&] { return reads.findRecord(dat) == nullptr; }));
    frame();  // the plan after the cancel
    EXPECT_TRUE(rm::areAllRoomsLoaded());
}

TEST_F(RoomTest, RemovingAnActiveRoomUnloadsReleasesAndFreesIt)
{
    // The light grid gets the room's "gil" file with its data and lets the
    // room go when it unloads.
    rm::LightGridHooks grid;
    grid.addRoom = [](uint32_t room, const void* data, uint32_t size) {
        char line[64];
        std::snprintf(line, sizeof line, "grid %x %.*s", room, int(size), static_cast<const char*>(data));
        gLog.events.push_back(line);
    };
    grid.removeRoom = [](uint32_t room) {
        char line[32];
        std::snprintf(line, sizeof line, "ungrid %x", room);
        gLog.events.push_back(line);
    };
    rm::setLightGridHooks(grid);
    putRoom(0x300);
    putRoom(0x301);
    startAll();
    const uint32_t ids[] = {0x301};
    rm::setRooms(ids, 1);
    ASSERT_TRUE(runUntil([] { return rm::areAllRoomsLoaded(); }));
    EXPECT_EQ(gLog.count("grid 301 lights"), 1u);
    EXPECT_LT(gLog.indexOf("load 301"), gLog.indexOf("grid 301 lights"));
    rm::unloadRoom(0x301);
    ASSERT_TRUE(runUntil([] { return slotOf(0x301) == nullptr; }));
    rm::setLightGridHooks({});
    const size_t unload = gLog.indexOf("unload 301");
    ASSERT_LT(unload, gLog.events.size());
    EXPECT_LT(unload, gLog.indexOf("ungrid 301"));
    EXPECT_LT(gLog.indexOf("ungrid 301"), gLog.events.size());
    EXPECT_LT(unload, gLog.indexOf("release 301"));
    EXPECT_TRUE(rm::isRoomActive(0x300));
    EXPECT_FALSE(rm::isRoomActive(0x301));
    ASSERT_TRUE(runUntil([&] { return reads.findRecordByName(roomName(0x301, 0).c_str()) == nullptr; }));
    EXPECT_EQ(reads.findRecordByName(roomName(0x301, 1).c_str()), nullptr);
}

TEST_F(RoomTest, CancellingARoomInItsSetUpUnloadsItsDataBeforeReleasingIt)
{
    // By the set-up state the room's data sits in the other systems: they
    // must let go of it before its package memory goes.
    putRoom(0x300);
    putRoom(0x301);
    startAll();
    const uint32_t ids[] = {0x301};
    rm::setRooms(ids, 1);
    ASSERT_TRUE(runUntil([] { return rm::isRoomActive(0x300); }));
    gLog.setUp = false;  // the room-object system never reports the room set up
    ASSERT_TRUE(runUntil([] { return slotOf(0x301) && slotOf(0x301)->state == 12; }));
    EXPECT_EQ(gLog.count("load 301"), 1u);
    rm::unloadRoom(0x301);
    ASSERT_TRUE(runUntil([] { return slotOf(0x301) == nullptr; }));
    const size_t unload = gLog.indexOf("unload 301");
    ASSERT_LT(unload, gLog.events.size()) << "the data was never unloaded";
    EXPECT_LT(unload, gLog.indexOf("release 301"));
    EXPECT_EQ(gLog.count("active 301"), 0u);
}

TEST_F(RoomTest, RoomsRequestedBeforeTheSceneRunsHoldAtStateEight)
{
    putRoom(0x500);
    startAll();
    gLog.sceneState = 0;
    rm::loadRoom(0x500);
    ASSERT_TRUE(runUntil([] { return slotOf(0x500) && slotOf(0x500)->state == 8; }));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(slotOf(0x500)->state, 8u);
    EXPECT_EQ(gLog.count("load 500"), 0u);
    EXPECT_FALSE(rm::areAllRoomsLoaded());
    gLog.sceneState = 2;
    rm::resume();
    ASSERT_TRUE(runUntil([] { return rm::isRoomActive(0x500); }));
}

TEST_F(RoomTest, Room601WaitsWhileAHalfRateEventPlays)
{
    putRoom(0x600);
    putRoom(0x601);
    startAll();
    setGameFlagA(rm::kHalfRateFlag);
    rm::loadRoom(0x600);
    rm::loadRoom(0x601);
    ASSERT_TRUE(runUntil([] { return rm::isRoomActive(0x600); }));
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(slotOf(0x601), nullptr);
    clearGameFlagA(rm::kHalfRateFlag);
    ASSERT_TRUE(runUntil([] { return rm::isRoomActive(0x601); }));
}

TEST_F(RoomTest, AReadThatCannotStartIsRetriedSixtyFramesLater)
{
    putRoom(0x200);
    startAll();
    reads.finalize();  // no request can start
    rm::loadRoom(0x200);
    frame();
    const rm::Slot* s = slotOf(0x200);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, 2u);
    EXPECT_EQ(s->retryDelay, rm::kRetryFrames);
    ASSERT_TRUE(reads.initialize(&readHeap));
    for (uint32_t i = 0; i < rm::kRetryFrames; ++i) {
        frame();
        ASSERT_EQ(s->state, 2u) << "frame " << i;
    }
    EXPECT_EQ(s->retryDelay, 0u);
    frame();
    EXPECT_EQ(s->state, 3u);
    ASSERT_TRUE(runUntil([] { return rm::isRoomActive(0x200); }));
}

TEST_F(RoomTest, PlanningWaitsForEnemyDataAndPausedRoomsWaitForActivation)
{
    putRoom(0x400);
    putRoom(0x401);
    startAll();
    gLog.enemyDataPending = true;
    rm::loadRoom(0x400);
    rm::loadRoom(0x401);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(slotOf(0x400), nullptr);
    gLog.enemyDataPending = false;
    ASSERT_TRUE(runUntil([] { return rm::isRoomActive(0x400) && slotOf(0x401); }));
    rm::setPause(rm::kAllSlots, true);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(slotOf(0x401)->state, 10u);
    rm::setPause(0x401, false);
    ASSERT_TRUE(runUntil([] { return rm::isRoomActive(0x401); }));
}

TEST_F(RoomTest, UnloadUnrequestedUnloadsActiveRoomsAndHoldsTheirSlots)
{
    putRoom(0x700);
    startAll();
    rm::loadRoom(0x700);
    ASSERT_TRUE(runUntil([] { return rm::isRoomActive(0x700); }));
    rm::unloadUnrequested();
    EXPECT_EQ(rm::manager().current[0], N);
    ASSERT_TRUE(runUntil([] { return rm::manager().slots[7].state == 1; }));
    EXPECT_EQ(gLog.count("unload 700"), 1u);
    EXPECT_EQ(rm::manager().slots[7].flags & (rm::kFlagHold | rm::kFlagPause), rm::kFlagHold | rm::kFlagPause);
}

TEST_F(RoomTest, RestartAndGameEndReleaseEveryRead)
{
    putRoom(0x800);
    startAll();
    rm::loadRoom(0x800);
    ASSERT_TRUE(runUntil([] { return rm::isRoomActive(0x800); }));
    rm::restart();
    frame();
    EXPECT_EQ(rm::manager().state, uint32_t(rm::kUnloadAll));
    frame();
    EXPECT_EQ(rm::manager().state, uint32_t(rm::kUnloaded));
    EXPECT_EQ(rm::manager().slotsReady, 0u);
    ASSERT_TRUE(runUntil([&] { return reads.findRecordByName(roomName(0x800, 0).c_str()) == nullptr; }));

    // A new phase sets its rooms again (initialize empties `current` only).
    rm::initialize();
    const uint32_t again[] = {0x800};
    rm::setRooms(again, 1);
    ASSERT_TRUE(runUntil([] { return rm::isRoomActive(0x800); }));
    rm::releaseAll();
    EXPECT_EQ(rm::manager().state, uint32_t(rm::kOff));
    EXPECT_EQ(rm::firstGroupRoom(), N);
    ASSERT_TRUE(runUntil([&] { return reads.findRecordByName(roomName(0x800, 0).c_str()) == nullptr; }));
    rm::stop();
    frame();
    EXPECT_EQ(rm::manager().state, uint32_t(rm::kStopped));
    rm::resetGame();
    EXPECT_EQ(rm::manager().state, uint32_t(rm::kOff));
}

// ---- player placement -------------------------------------------------------------

struct Placement {
    int player = 1, partner = 2;
    bool hasPlayer = true, hasPartner = true, hit = true, quadruped = false;
    std::vector<std::string> calls;
    Hw::cVec3 from{}, to{};
    uint32_t group = 0, filter = 0;
    Hw::cVec4 placed{};
    void* placedEntity = nullptr;
};
Placement gPlace;

PlayerPlacement::Services placementServices()
{
    PlayerPlacement::Services s{};
    s.player = []() -> void* { return gPlace.hasPlayer ? &gPlace.player : nullptr; };
    s.partner = []() -> void* { return gPlace.hasPartner ? &gPlace.partner : nullptr; };
    s.collisionGroup = [](void* e) { return e == &gPlace.player ? 11u : 12u; };
    s.castRay = [](const char* name, const Hw::cVec3& from, const Hw::cVec3& to, uint32_t group, uint32_t filter,
                   Hw::cVec3* hit) {
        gPlace.calls.push_back(name);
        gPlace.from = from;
        gPlace.to = to;
        gPlace.group = group;
        gPlace.filter = filter;
        *hit = Hw::cVec3{from.x, 4.5f, from.z};
        return gPlace.hit;
    };
    s.place = [](void* e, const Hw::cVec4& p, const Hw::cVec3&) {
        gPlace.calls.push_back("place");
        gPlace.placed = p;
        gPlace.placedEntity = e;
    };
    s.resetCamera = [](void*) { gPlace.calls.push_back("camera"); };
    s.isQuadruped = [](void*) { return gPlace.quadruped; };
    s.extraPlacement = [](void*) { gPlace.calls.push_back("extra"); };
    return s;
}

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPlace = Placement{};
        PlayerPlacement::setServices(placementServices());
        clearGameFlagB(PlayerPlacement::kPartnerFlag);
    }
    void TearDown() override
    {
        PlayerPlacement::setServices({});
        clearGameFlagB(PlayerPlacement::kPartnerFlag);
    }
    static Hw::cVec4 at(float x, float y, float z, float w)
    {
        Hw::cVec4 v;
        v.x = x;
        v.y = y;
        v.z = z;
        v.w = w;
        return v;
    }
};

TEST_F(PlacementTest, SnappingCastsDownFromAboveAndTakesTheHitHeight)
{
    ASSERT_TRUE(setPlayerPos(at(1, 10, 3, 0.5f), Hw::cVec3{0, 1, 0}, true));
    EXPECT_EQ(gPlace.calls, (std::vector<std::string>{"setPlayerPos", "place", "camera"}));
    EXPECT_FLOAT_EQ(gPlace.from.y, 11.0f);
    EXPECT_FLOAT_EQ(gPlace.to.y, -15.0f);
    EXPECT_EQ(gPlace.group, 11u);
    EXPECT_EQ(gPlace.filter, 6u);
    EXPECT_FLOAT_EQ(gPlace.placed.y, 4.5f);
    EXPECT_FLOAT_EQ(gPlace.placed.w, 0.5f);

    gPlace = Placement{};
    gPlace.hit = false;
    ASSERT_TRUE(setPlayerPos(at(1, 10, 3, 0), Hw::cVec3{}, true));
    EXPECT_FLOAT_EQ(gPlace.placed.y, 10.0f) << "no ground below: the height stays";

    gPlace = Placement{};
    ASSERT_TRUE(setPlayerPos(at(1, 10, 3, 0), Hw::cVec3{}, false));
    EXPECT_EQ(gPlace.calls, (std::vector<std::string>{"place", "camera"}));

    gPlace = Placement{};
    gPlace.hasPlayer = false;
    EXPECT_FALSE(setPlayerPos(at(1, 10, 3, 0), Hw::cVec3{}, true));
    EXPECT_TRUE(gPlace.calls.empty());
}

TEST_F(PlacementTest, ThePartnerIsPlacedOnlyUnderB46AndAQuadrupedGetsItsExtraStep)
{
    EXPECT_FALSE(setPartnerPos(at(0, 0, 0, 0), Hw::cVec3{}, false));
    EXPECT_TRUE(gPlace.calls.empty());
    setGameFlagB(PlayerPlacement::kPartnerFlag);
    ASSERT_TRUE(setPartnerPos(at(0, 2, 0, 0), Hw::cVec3{}, true));
    EXPECT_EQ(gPlace.placedEntity, &gPlace.partner);
    EXPECT_EQ(gPlace.group, 12u);
    EXPECT_EQ(std::count(gPlace.calls.begin(), gPlace.calls.end(), "extra"), 0);
    gPlace.calls.clear();
    gPlace.quadruped = true;
    ASSERT_TRUE(setPartnerPos(at(0, 2, 0, 0), Hw::cVec3{}, false));
    EXPECT_EQ(gPlace.calls.back(), "extra");
    gPlace.hasPartner = false;
    EXPECT_FALSE(setPartnerPos(at(0, 2, 0, 0), Hw::cVec3{}, false));
}

}  // namespace
