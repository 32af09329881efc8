#include "system/service/LocalPlatform.h"

#include "platform/paths.h"
#include "system/file/ErrorLog.h"
#include "system/os/UserFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <variant>
#include <vector>

namespace LocalPlatform {

namespace {

constexpr const char* kHeader = "QTX platform data 1";
constexpr size_t kMaxFileSize = 1u << 20;
constexpr size_t kMaxNameLength = 127;

struct Registration {
    int id;
    void* object;
    CallbackFn fn;
};

using Pending = std::variant<UserStatsReceived, UserStatsStored, UserAchievementStored>;

struct State {
    std::mutex mutex;
    bool running = false;
    std::set<std::string> achievements;       // unlocked
    std::set<std::string> storedAchievements;  // as last written
    std::map<std::string, int32_t> stats;
    std::vector<Registration> callbacks;
    std::vector<Pending> queue;
    TestSwitches switches;
};

State& state()
{
    static State s;
    return s;
}

bool validName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength) return false;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c >= 0x7F) return false;
    }
    return true;
}

bool validName(const char* name) { return name && validName(std::string_view(name)); }

uint64_t callbackGameId(const State& s)
{
    return s.switches.callbackGameId ? s.switches.callbackGameId : gameIdOf(kAppId);
}

// Reads the stored file into the state. Lines that do not parse are skipped
// and reported; a file of the wrong kind or size is ignored as a whole.
void loadFile(State& s)
{
    s.achievements.clear();
    s.stats.clear();
    std::string path = dataFilePath();
    std::string bytes, why;
    const platform::FileState state = platform::inspectFile(path, &why);
    if (state == platform::FileState::Missing) return;
    if (state != platform::FileState::Regular || !platform::readWholeFile(path, bytes, &why, kMaxFileSize)) {
        Hw::cErrorLog::instance().error("cannot read %s (%s); ignored", path.c_str(), why.c_str());
        return;
    }
    size_t pos = 0;
    bool first = true;
    size_t bad = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            first = false;
            if (line != kHeader) {
                Hw::cErrorLog::instance().error("%s is not a platform data file; ignored", path.c_str());
                return;
            }
            continue;
        }
        if (line.empty()) continue;
        size_t sp = line.find(' ');
        std::string key = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
        if (key == "achievement" && validName(std::string_view(rest))) {
            s.achievements.insert(rest);
            continue;
        }
        if (key == "stat") {
            size_t sp2 = rest.find(' ');
            if (sp2 != std::string::npos) {
                std::string name = rest.substr(0, sp2);
                std::string number = rest.substr(sp2 + 1);
                char* stop = nullptr;
                errno = 0;
                long long v = std::strtoll(number.c_str(), &stop, 10);
                if (validName(std::string_view(name)) && !number.empty() && stop && *stop == '\0' && errno == 0 &&
                    v >= INT32_MIN && v <= INT32_MAX) {
                    s.stats[name] = static_cast<int32_t>(v);
                    continue;
                }
            }
        }
        ++bad;
    }
    if (first) Hw::cErrorLog::instance().error("%s is empty; ignored", path.c_str());
    if (bad) Hw::cErrorLog::instance().error("%s: %zu malformed line(s) skipped", path.c_str(), bad);
}

bool writeFile(const State& s)
{
    std::string text = std::string(kHeader) + "\n";
    for (const std::string& name : s.achievements) text += "achievement " + name + "\n";
    for (const auto& [name, value] : s.stats) text += "stat " + name + " " + std::to_string(value) + "\n";
    std::string folder = Hw::saveDataFolder();
    std::string path = dataFilePath();
    std::string why;
    const platform::FileState state = platform::inspectFile(path, &why);
    if (state != platform::FileState::Missing && state != platform::FileState::Regular) {
        // Something the program cannot read stays untouched.
        Hw::cErrorLog::instance().error("%s is left as it is (%s); achievements and statistics were not stored",
                                        path.c_str(), why.c_str());
        return false;
    }
    if (!platform::makeDirectories(folder) || !platform::writeFileAtomic(path, text.data(), text.size())) {
        Hw::cErrorLog::instance().error("cannot write %s; achievements and statistics were not stored", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

uint64_t gameIdOf(uint32_t appId)
{
    uint64_t high = (appId & 0x80000000u) ? 0xFFFFFFFFull : 0;
    return (high << 32) | appId;
}

bool init()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.running) return true;
    loadFile(s);
    s.storedAchievements = s.achievements;
    s.queue.clear();
    s.running = true;
    return true;
}

void shutdown()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.running = false;
    s.queue.clear();
    s.callbacks.clear();
    s.achievements.clear();
    s.storedAchievements.clear();
    s.stats.clear();
}

bool isRunning()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().running;
}

bool hasUser()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().running && !state().switches.noUser;
}

bool hasUserStats()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().running && !state().switches.noUserStats;
}

bool hasRemoteStorage() { return isRunning(); }
uint32_t appId() { return kAppId; }

void registerCallback(int id, void* object, CallbackFn fn)
{
    if (!object || !fn) return;
    std::lock_guard<std::mutex> lock(state().mutex);
    state().callbacks.push_back({id, object, fn});
}

void unregisterCallback(int id, void* object)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    auto& list = state().callbacks;
    for (size_t i = 0; i < list.size();) {
        if (list[i].id == id && list[i].object == object)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void runCallbacks()
{
    State& s = state();
    std::vector<Pending> queue;
    std::vector<Registration> callbacks;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.running) return;
        queue.swap(s.queue);
        callbacks = s.callbacks;
    }
    for (const Pending& p : queue) {
        int id = std::holds_alternative<UserStatsReceived>(p) ? kUserStatsReceived
                 : std::holds_alternative<UserStatsStored>(p) ? kUserStatsStored
                                                               : kUserAchievementStored;
        const void* data = std::visit([](const auto& v) { return static_cast<const void*>(&v); }, p);
        for (const Registration& r : callbacks)
            if (r.id == id) r.fn(r.object, data);
    }
}

bool requestCurrentStats()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running || s.switches.noUserStats || s.switches.refuseStatsRequest) return false;
    s.queue.push_back(UserStatsReceived{callbackGameId(s), s.switches.statsReceivedResult});
    return true;
}

bool setAchievement(const char* name)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running || !validName(name)) return false;
    s.achievements.insert(name);
    return true;
}

bool getAchievement(const char* name, bool& achieved)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running || !validName(name)) return false;
    achieved = s.achievements.count(name) != 0;
    return true;
}

bool setStat(const char* name, int32_t value)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running || !validName(name)) return false;
    s.stats[name] = value;
    return true;
}

bool getStat(const char* name, int32_t& value)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running || !validName(name)) return false;
    auto it = s.stats.find(name);
    value = it == s.stats.end() ? 0 : it->second;
    return true;
}

bool storeStats()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running) return false;
    bool ok = writeFile(s);
    uint64_t gameId = callbackGameId(s);
    if (ok) {
        for (const std::string& name : s.achievements) {
            if (s.storedAchievements.count(name)) continue;
            UserAchievementStored stored{gameId, {}};
            std::strncpy(stored.name, name.c_str(), sizeof stored.name - 1);
            s.queue.push_back(stored);
        }
        s.storedAchievements = s.achievements;
    }
    s.queue.push_back(UserStatsStored{gameId, ok ? kResultOk : kResultFail});
    return ok;
}

bool isCloudEnabledForAccount() { return false; }
bool isCloudEnabledForApp() { return false; }
bool cloudFileWrite(const char*, const void*, uint32_t) { return false; }
int32_t cloudFileSize(const char*) { return 0; }
int32_t cloudFileRead(const char*, void*, uint32_t) { return 0; }
bool cloudFileDelete(const char*) { return false; }

std::string dataFilePath() { return Hw::saveDataFolder() + "/PlatformStats"; }

void setTestSwitches(const TestSwitches& switches)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().switches = switches;
}

}  // namespace LocalPlatform
