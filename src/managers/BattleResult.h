#pragma once
// The battle result table: at the end of a rated battle phase the phase
// record is rated against the borders and bonuses of "battleresult.bxm".
// Each criterion earns the bonus of the best rank whose border it reaches,
// the conditions add fixed bonuses, and the sum picks the overall rank
// (0 = S .. 4 = D) through the "ID_RANK" borders.
#include <cstdint>

#include "system/save/GameRecords.h"

namespace Hw {
class cFilePackage;
}

struct BattleResultRating {
    uint32_t rank = 4;
    int32_t score = 0;
    uint32_t hitRated = 0;
    uint32_t seizeRated = 0;
    uint32_t killedRated = 0;
    uint32_t noDamageDefined = 0;
    uint32_t noAlertDefined = 0;
    uint32_t noKilledDefined = 0;
};

inline constexpr const char* kBattleResultFile = "battleresult.bxm";
inline constexpr int32_t kBattleScoreCap = 9999999;

// Rates `record` against a "battleresult.bxm" image of `size` bytes. A null
// image, a phase without a matching "Label" or a phase node without
// criteria leaves rank 4 and score 0 with every flag 0. A malformed image is
// refused with a log line; a value that is not a whole number is skipped
// with a log line and the rest of the file is still read.
BattleResultRating evaluateBattleResultImage(const void* image, uint32_t size, const SaveData::PhaseRecord& record,
                                             int32_t ninjaKills, bool noAlertAllowed);

// The same with "battleresult.bxm" taken from `package` (no package or no
// such file: the initial outputs).
BattleResultRating evaluateBattleResult(const Hw::cFilePackage* package, const SaveData::PhaseRecord& record,
                                        int32_t ninjaKills, bool noAlertAllowed);
