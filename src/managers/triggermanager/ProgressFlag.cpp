#include "managers/triggermanager/ProgressFlag.h"

#include "system/save/SaveBlock.h"

#include <new>

namespace {

constexpr uint32_t kDlc2Words = 36356;
constexpr uint32_t kDlc3Words = 36372;

bool createWords(ProgressFlagBase& flags, uint32_t count)
{
    flags.words.reset(new (std::nothrow) uint32_t[count]());
    if (!flags.words) {
        flags.wordCount = 0;
        return false;
    }
    flags.wordCount = count;
    flags.lock.initialize();
    return true;
}

void destroyWords(ProgressFlagBase& flags)
{
    flags.words.reset();
    flags.wordCount = 0;
    flags.lock.terminate();
}

bool loadWords(ProgressFlagBase& flags, uint32_t offset, uint32_t limit)
{
    if (flags.wordCount >= limit) return false;
    if (!flags.words) return true;
    Hw::ScopedLock<Hw::cCriticalSection> guard(flags.lock);
    for (uint32_t i = 0; i < flags.wordCount; ++i) flags.words[i] = SaveBlock::readU32(SaveBlock::liveBlock(), offset + i * 4);
    return true;
}

}  // namespace

bool ProgressFlag::create(ProgressFlag& flags) { return createWords(flags, 3); }
void ProgressFlag::destroy(ProgressFlag& flags) { destroyWords(flags); }
void ProgressFlag::loadFromSave(ProgressFlag& flags) { loadWords(flags, SaveBlock::kSecondPhaseRecord, 10); }

bool ProgressFlagDlc2::create(ProgressFlagDlc2& flags) { return createWords(flags, 1); }
void ProgressFlagDlc2::destroy(ProgressFlagDlc2& flags) { destroyWords(flags); }
bool ProgressFlagDlc2::loadFromSave(ProgressFlagDlc2& flags) { return loadWords(flags, kDlc2Words, 10); }

bool ProgressFlagDlc3::create(ProgressFlagDlc3& flags) { return createWords(flags, 1); }
void ProgressFlagDlc3::destroy(ProgressFlagDlc3& flags) { destroyWords(flags); }
bool ProgressFlagDlc3::loadFromSave(ProgressFlagDlc3& flags) { return loadWords(flags, kDlc3Words, 4); }
