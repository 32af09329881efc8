#pragma once
// Progress flags: bit arrays that the triggers test and set, loaded from the
// live game-work block when a game continues. The main table holds three
// words (96 flags); the tables of the two downloadable episodes one word each.
#include <cstdint>
#include <memory>

#include "system/thread/CriticalSection.h"

struct ProgressFlagBase {
    std::unique_ptr<uint32_t[]> words;
    uint32_t wordCount = 0;
    Hw::cCriticalSection lock;
};

struct ProgressFlag : ProgressFlagBase {
    static bool create(ProgressFlag& flags);
    static void destroy(ProgressFlag& flags);
    // With fewer than 10 words, copies one word per flag word from the live
    // block's second phase record.
    static void loadFromSave(ProgressFlag& flags);
};

struct ProgressFlagDlc2 : ProgressFlagBase {
    static bool create(ProgressFlagDlc2& flags);
    static void destroy(ProgressFlagDlc2& flags);
    // With fewer than 10 words, copies them from the live block at 36356;
    // false with 10 or more.
    static bool loadFromSave(ProgressFlagDlc2& flags);
};

struct ProgressFlagDlc3 : ProgressFlagBase {
    static bool create(ProgressFlagDlc3& flags);
    static void destroy(ProgressFlagDlc3& flags);
    // With fewer than 4 words, copies them from the live block at 36372;
    // false with 4 or more.
    static bool loadFromSave(ProgressFlagDlc3& flags);
};
