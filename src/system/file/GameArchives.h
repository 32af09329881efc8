#pragma once
// The game's archive mounts: the data archives, the sound-stream groups and
// the download archives, with the tags that later unbinding uses.
//
//   data archives  "data000" tag 0, "data001" 1, "data003" 5, "data004" 6,
//                  "data005" 7, "data006" 8 (".cpk"; a missing one is skipped)
//   sound group 0  "sound\stream" 2, "sound\streamEnglish(US)" 3
//                  (the Japanese stream archive, tag 4, is never bound)
//   sound groups 1-3  "sound\stream_dlc1".."_dlc3" with their English archives
//   downloads      "data101.cpk" .. "data108.cpk"
#include <cstdint>
#include <string>

namespace Hw {
class cHeap;
}

// Starts the file layer on `rootPath` with the game's capacities (10 folders,
// 128 files, 10240 name bytes in the loose-file table; 128 read requests),
// the excluded folders "sound\stream" and "Debug\sound", then unbinds
// everything and binds the data archives (when `useArchives`) and sound
// group 0. False only when the file layer does not start.
bool mountGameArchives(const char* rootPath, bool useArchives, Hw::cHeap* heap = nullptr);
// Unbinds everything and binds again with the remembered switch.
bool remountGameArchives();
// Binds the data archives; always true (a failed archive is skipped). An
// archive that cannot be bound although expected ("data000") or present is
// reported in the error log with its reason.
bool mountDataArchives();
// Those archives and reasons, as one line; empty when all went well.
const std::string& dataArchiveProblems();
// Binds the first and third archive of sound group 0..3; a prefix, when
// given, is put in front of each name and the path bound as it is. False at
// the first failure.
bool mountSoundArchives(int group, const char* prefix);
void unmountSoundArchives(int group);
// Binds the download archives once.
void mountDownloadArchives();
bool mountDownloadArchive(int entry);
bool mountDownloadSound(int entry);
bool isDownloadAvailable(int entry);
// Test hook: forgets that the download archives were mounted.
void resetDownloadArchives();

// The save system starts at application start-up while this is clear;
// mountGameArchives clears it.
bool skipSaveSystem();
void setSkipSaveSystem(bool skip);
