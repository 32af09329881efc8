#include "system/file/GameArchives.h"

#include "system/file/DebugPrint.h"
#include "system/file/Dvd.h"
#include "system/file/ErrorLog.h"

#include <cstdio>
#include <string>

namespace {

struct DataArchive {
    const char* name;
    int tag;
    int flag;
};
constexpr DataArchive kDataArchives[] = {
    {"data000", 0, 1}, {"data001", 1, 1}, {"data003", 5, 0}, {"data004", 6, 0}, {"data005", 7, 0}, {"data006", 8, 0},
};

struct SoundEntry {
    const char* name;
    int tag;
};
constexpr SoundEntry kSoundGroups[4][3] = {
    {{"sound\\stream", 2}, {"sound\\streamJapanese", 4}, {"sound\\streamEnglish(US)", 3}},
    {{"sound\\stream_dlc1", 14}, {"sound\\stream_dlc1Japanese", 16}, {"sound\\stream_dlc1English(US)", 15}},
    {{"sound\\stream_dlc2", 17}, {"sound\\stream_dlc2Japanese", 19}, {"sound\\stream_dlc2English(US)", 18}},
    {{"sound\\stream_dlc3", 20}, {"sound\\stream_dlc3Japanese", 22}, {"sound\\stream_dlc3English(US)", 21}},
};
constexpr int kSoundEnabled[3] = {1, 0, 1};

struct DownloadEntry {
    const char* file;
    int tag;
    int soundGroup;
};
constexpr DownloadEntry kDownloads[8] = {
    {"data101.cpk", -1, -1}, {"data102.cpk", -1, -1}, {"data103.cpk", -1, -1}, {"data104.cpk", 9, -1},
    {"data105.cpk", 10, -1}, {"data106.cpk", 11, 1},  {"data107.cpk", 12, 2},  {"data108.cpk", 13, 3},
};

constexpr int kExpectedDataTag = 0;  // "data000"

const char* const kExcludedFolders[] = {"sound\\stream", "Debug\\sound"};

struct MountState {
    bool useArchives = false;
    bool skipSaveSystem = false;
    Hw::cHeap* heap = nullptr;
    // Download content: the sound-archive prefix (nothing fills it), the
    // availability of each entry and the done flag.
    std::string soundPrefix;
    bool available[8] = {};
    bool done = false;
    // The data archives that the latest mount could not bind, with why.
    std::string dataProblems;
};

MountState& state()
{
    static MountState s;
    return s;
}

void bindAll()
{
    if (state().useArchives) {
        if (mountDataArchives()) mountSoundArchives(0, nullptr);
    } else {
        mountSoundArchives(0, nullptr);
    }
}

}  // namespace

bool mountGameArchives(const char* rootPath, bool useArchives, Hw::cHeap* heap)
{
    Hw::Dvd::setDirCapacity(10);
    Hw::Dvd::setFileCapacity(128);
    Hw::Dvd::setStringCapacity(10240);
    Hw::Dvd::setRequestCapacity(128);
    if (!Hw::Dvd::initialize(rootPath, 1, heap, kExcludedFolders, 2)) return false;
    MountState& s = state();
    s.useArchives = useArchives;
    s.heap = heap;
    s.skipSaveSystem = false;
    Hw::Dvd::unbindAll();
    bindAll();
    return true;
}

bool remountGameArchives()
{
    Hw::Dvd::unbindAll();
    bindAll();
    return true;
}

bool mountDataArchives()
{
    std::string problems;
    for (const DataArchive& a : kDataArchives) {
        char file[64];
        if (a.tag >= 5 && a.tag <= 8) {
            std::snprintf(file, sizeof(file), a.flag ? "%s.edat" : "%s.cpk", a.name);
            Hw::debugPrint("Cpk Mount File[PATCH][%s]\n", file);
        } else {
            std::snprintf(file, sizeof(file), "%s.cpk", a.name);
            Hw::debugPrint(Hw::Dvd::hasPatchRoot() ? "Cpk Mount File[HDD][%s]\n" : "Cpk Mount File[ROM][%s]\n", file);
        }
        // A failed bind is skipped. "data000" holds the logos and the core
        // packages: it is expected, and its absence is reported; the others
        // are reported when present but refused.
        const bool present = Hw::Dvd::fst().findSize(file) != 0;
        if (!Hw::Dvd::bindArchive(file, a.tag) && (a.tag == kExpectedDataTag || present)) {
            const std::string problem = std::string(file) + " could not be mounted: " + Hw::Dvd::lastBindError();
            Hw::cErrorLog::instance().error("the data archive %s", problem.c_str());
            if (!problems.empty()) problems += "; ";
            problems += problem;
        }
    }
    state().dataProblems = problems;
    return true;
}

const std::string& dataArchiveProblems() { return state().dataProblems; }

bool mountSoundArchives(int group, const char* prefix)
{
    if (group < 0 || group >= 4) return false;
    for (int i = 0; i < 3; ++i) {
        const SoundEntry& e = kSoundGroups[group][i];
        if (!kSoundEnabled[i] || !*e.name || e.tag == -1) continue;
        Hw::debugPrint("Sound Mount File[%s]\n", e.name);
        const bool ok = prefix && *prefix
                            ? Hw::Dvd::bindArchivePath((std::string(prefix) + e.name + ".cpk").c_str(), e.tag) != nullptr
                            : Hw::Dvd::bindArchive((std::string(e.name) + ".cpk").c_str(), e.tag) != nullptr;
        if (!ok) return false;
    }
    return true;
}

void unmountSoundArchives(int group)
{
    if (group < 0 || group >= 4) return;
    for (const SoundEntry& e : kSoundGroups[group]) Hw::Dvd::unbindTag(e.tag);
}

bool mountDownloadArchive(int entry)
{
    if (entry < 0 || entry >= 8) return false;
    const DownloadEntry& e = kDownloads[entry];
    if (e.tag == -1) return true;
    const std::string path = std::string(Hw::Dvd::getRootPath()) + e.file;
    if (!Hw::Dvd::bindArchivePath(path.c_str(), e.tag)) {
        Hw::debugPrint("[%s]のマウントに失敗しました。\n", e.file);
        return false;
    }
    return true;
}

bool mountDownloadSound(int entry)
{
    if (entry < 0 || entry >= 8) return false;
    const DownloadEntry& e = kDownloads[entry];
    if (e.soundGroup == -1) return true;
    return mountSoundArchives(e.soundGroup, state().soundPrefix.c_str());
}

void mountDownloadArchives()
{
    MountState& s = state();
    if (s.done) return;
    s.done = true;
    for (int i = 0; i < 8; ++i) {
        const DownloadEntry& e = kDownloads[i];
        if (!*e.file) continue;
        if (i == 6 || i == 7)
            Hw::Dvd::fst().buildContents(i - 6, Hw::Dvd::getRootPath(), s.heap, kExcludedFolders, 2);
        bool ok = true;
        if (e.tag != -1) ok = mountDownloadArchive(i);
        if (ok && e.soundGroup != -1) ok = mountDownloadSound(i);
        s.available[i] = ok;
    }
}

bool isDownloadAvailable(int entry) { return entry >= 0 && entry < 8 && state().available[entry]; }

void resetDownloadArchives()
{
    MountState& s = state();
    s.done = false;
    for (bool& a : s.available) a = false;
}

bool skipSaveSystem() { return state().skipSaveSystem; }
void setSkipSaveSystem(bool skip) { state().skipSaveSystem = skip; }
