#include "system/service/PlatformGlue.h"

#include "system/file/DebugPrint.h"
#include "system/service/LocalPlatform.h"

#include <cstring>
#include <mutex>
#include <new>

#define ACH(n, name) {n, name, {}, {}, 0, 0}

AchievementRecord gAchievementTable[kAchievementTableCount] = {
    ACH(0, "ACH_FILE_R_00_CLEAR"),
    ACH(1, "ACH_FILE_R_01_CLEAR"),
    ACH(2, "ACH_FILE_R_02_CLEAR"),
    ACH(3, "ACH_FILE_R_03_CLEAR"),
    ACH(4, "ACH_FILE_R_04_CLEAR"),
    ACH(5, "ACH_FILE_R_05_CLEAR"),
    ACH(6, "ACH_FILE_R_06_CLEAR"),
    ACH(7, "ACH_FILE_R_07_CLEAR"),
    ACH(8, "ACH_STORMBRINGER"),
    ACH(9, "ACH_STEEL_TAIL"),
    ACH(10, "ACH_NO_FLASH_PHOTO"),
    ACH(11, "ACH_DWARF_KESTRIN"),
    ACH(12, "ACH_WALK_DARK"),
    ACH(13, "ACH_MENACE"),
    ACH(14, "ACH_GREAT_ESCAPE"),
    ACH(15, "ACH_SURPRISE_ATTACK"),
    ACH(16, "ACH_PRODIGAL"),
    ACH(17, "ACH_GENIUS"),
    ACH(18, "ACH_TRULY"),
    ACH(19, "ACH_CHOSEN"),
    ACH(20, "ACH_THE_POLITICS"),
    ACH(21, "ACH_ANTI_CYBORG"),
    ACH(22, "ACH_THE_BIGGER"),
    ACH(23, "ACH_DEMILITARIZED_ZONE"),
    ACH(24, "ACH_HERPETOPHOBIA"),
    ACH(25, "ACH_SILVERBACK"),
    ACH(26, "ACH_EXTINCTION_LEVEL"),
    ACH(27, "ACH_POUND_SCUM"),
    ACH(28, "ACH_FRENDHAL_HUNTER"),
    ACH(29, "ACH_SLIDER_STRIKE"),
    ACH(30, "ACH_JUMPING_THE_SHARK"),
    ACH(31, "ACH_LOOKING_OUT"),
    ACH(32, "ACH_TEARING_AWAY"),
    ACH(33, "ACH_DATCH_RIGHT"),
    ACH(34, "ACH_WHAT"),
    ACH(35, "ACH_ASSASIN_BEHIND"),
    ACH(36, "ACH_RUN_FROM_CHANCE"),
    ACH(37, "ACH_A_LOVER"),
    ACH(38, "ACH_ASSAULT_WITH_ADEADLY"),
    ACH(39, "ACH_RIP_EM_APART"),
    ACH(40, "ACH_LOVE_AT_FIRST_SIGHT"),
    ACH(41, "ACH_ICH_LIEBE"),
    ACH(42, "ACH_A_BIG_FAN"),
    ACH(43, "ACH_AMATEUR_RADIO_OPERATER"),
    ACH(44, "ACH_PEEKABOO"),
    ACH(45, "ACH_DATA_MINING"),
    ACH(46, "ACH_HUMANITARIAN"),
    ACH(47, "ACH_ANALYSIS_COMPLETE"),
    ACH(48, "ACH_VR_MASTER"),
    ACH(49, "ACH_VIRTUALLY_FLAWLESS"),
    ACH(50, "ACH_DL_VR_MASTER"),
    ACH(51, "ACH_HERO_OF_THE_METAVERSE"),
    ACH(52, "ACH_DL_STORY_01_CLEAR"),
    ACH(53, "ACH_YOU_ARE_HIRED"),
    ACH(54, "ACH_CORVATH"),
    ACH(55, "ACH_DRAW_PARDNER"),
    ACH(56, "ACH_DLC_STORY_02_CLEAR"),
    ACH(57, "ACH_FRENDHALS_PRIDE"),
    ACH(58, "ACH_FANGS_OF_FURY"),
    ACH(59, "ACH_PREDATORY_INSTINCTS"),
};

#undef ACH

CSteamAchievements::CSteamAchievements(AchievementRecord* table, uint32_t count)
    : appId_(LocalPlatform::appId()), table_(table), count_(count)
{
    LocalPlatform::registerCallback(LocalPlatform::kUserStatsReceived, this, &onUserStatsReceived);
    LocalPlatform::registerCallback(LocalPlatform::kUserStatsStored, this, &onUserStatsStored);
    LocalPlatform::registerCallback(LocalPlatform::kUserAchievementStored, this, &onAchievementStored);
}

CSteamAchievements::~CSteamAchievements()
{
    LocalPlatform::unregisterCallback(LocalPlatform::kUserStatsReceived, this);
    LocalPlatform::unregisterCallback(LocalPlatform::kUserStatsStored, this);
    LocalPlatform::unregisterCallback(LocalPlatform::kUserAchievementStored, this);
}

bool CSteamAchievements::isOurGame(uint64_t gameId) const
{
    return gameId == LocalPlatform::gameIdOf(appId_);
}

bool CSteamAchievements::setAchievement(const char* apiName)
{
    if (!statsReceived() || !apiName) return false;
    if (!LocalPlatform::setAchievement(apiName)) return false;
    return LocalPlatform::storeStats();
}

void CSteamAchievements::onUserStatsReceived(void* self, const void* data)
{
    auto* me = static_cast<CSteamAchievements*>(self);
    const auto* cb = static_cast<const LocalPlatform::UserStatsReceived*>(data);
    if (!me->isOurGame(cb->gameId)) return;
    if (cb->result == LocalPlatform::kResultOk) {
        Hw::debugPrint("Received stats and achievements from Steam\n");
        me->statsReceived_ = 1;
    }
}

void CSteamAchievements::onUserStatsStored(void* self, const void* data)
{
    auto* me = static_cast<CSteamAchievements*>(self);
    const auto* cb = static_cast<const LocalPlatform::UserStatsStored*>(data);
    if (me->isOurGame(cb->gameId) && cb->result == LocalPlatform::kResultOk)
        Hw::debugPrint("Stored stats for Steam\n");
}

void CSteamAchievements::onAchievementStored(void* self, const void* data)
{
    auto* me = static_cast<CSteamAchievements*>(self);
    const auto* cb = static_cast<const LocalPlatform::UserAchievementStored*>(data);
    if (me->isOurGame(cb->gameId)) Hw::debugPrint("Stored Achievement for Steam\n");
}

namespace PlatformGlue {

namespace {

struct Glue {
    std::recursive_mutex mutex;
    uint32_t stateWords[2] = {};
    bool remoteStorage = false;
    uint32_t appId = 0;
    uint32_t zero = 0;
    bool lastRequestResult = false;
    CSteamAchievements* achievements = nullptr;
    uint32_t step = 0;
};

Glue& glue()
{
    static Glue g;
    return g;
}

bool cloudUsable()
{
    return glue().remoteStorage && LocalPlatform::isCloudEnabledForAccount() && LocalPlatform::isCloudEnabledForApp();
}

}  // namespace

uint32_t update()
{
    Glue& g = glue();
    std::lock_guard<std::recursive_mutex> lock(g.mutex);
    switch (g.step) {
    case 0:
        if (!LocalPlatform::isRunning()) LocalPlatform::init();
        g.remoteStorage = LocalPlatform::hasRemoteStorage();
        g.appId = LocalPlatform::appId();
        g.achievements = new (std::nothrow) CSteamAchievements(gAchievementTable, kAchievementTableCount);
        g.step = 1;
        break;
    case 1:
        if (!g.lastRequestResult && LocalPlatform::hasUser() && LocalPlatform::hasUserStats()) {
            g.lastRequestResult = LocalPlatform::requestCurrentStats();
            if (g.lastRequestResult) g.step = 2;
        }
        break;
    default:
        if (!isAvailable()) return 0;
        LocalPlatform::runCallbacks();
        break;
    }
    return 1;
}

bool isAvailable() { return LocalPlatform::hasUser() && LocalPlatform::hasUserStats(); }

void runCallbacks()
{
    std::lock_guard<std::recursive_mutex> lock(glue().mutex);
    if (isAvailable()) LocalPlatform::runCallbacks();
}

bool unlock(uint32_t number)
{
    Glue& g = glue();
    std::lock_guard<std::recursive_mutex> lock(g.mutex);
    if (!g.achievements || number >= g.achievements->count()) return false;
    return g.achievements->setAchievement(g.achievements->table()[number].apiName);
}

bool unlockByName(const char* name)
{
    Glue& g = glue();
    std::lock_guard<std::recursive_mutex> lock(g.mutex);
    if (!g.achievements || !name) return false;
    return g.achievements->setAchievement(name);
}

void shutdown()
{
    Glue& g = glue();
    std::lock_guard<std::recursive_mutex> lock(g.mutex);
    g.stateWords[0] = g.stateWords[1] = 0;
    g.lastRequestResult = false;
    delete g.achievements;
    g.achievements = nullptr;
    g.remoteStorage = false;
    g.step = 0;
    LocalPlatform::shutdown();
}

uint32_t step()
{
    std::lock_guard<std::recursive_mutex> lock(glue().mutex);
    return glue().step;
}

bool statsReceived()
{
    std::lock_guard<std::recursive_mutex> lock(glue().mutex);
    return glue().achievements && glue().achievements->statsReceived();
}

bool cloudWriteFile(const char* name, const void* data, uint32_t size)
{
    std::lock_guard<std::recursive_mutex> lock(glue().mutex);
    return cloudUsable() && LocalPlatform::cloudFileWrite(name, data, size);
}

int32_t cloudFileSize(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(glue().mutex);
    return cloudUsable() ? LocalPlatform::cloudFileSize(name) : 0;
}

int32_t cloudReadFile(const char* name, void* buffer, uint32_t size)
{
    std::lock_guard<std::recursive_mutex> lock(glue().mutex);
    return cloudUsable() ? LocalPlatform::cloudFileRead(name, buffer, size) : 0;
}

bool cloudDeleteFile(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(glue().mutex);
    return cloudUsable() ? LocalPlatform::cloudFileDelete(name) : false;
}

}  // namespace PlatformGlue
