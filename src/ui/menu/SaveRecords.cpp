#include "ui/menu/SaveRecords.h"

#include "object/PossessionTable.h"
#include "system/save/SaveBlock.h"
#include "ui/GameButtons.h"

#include <cstring>

namespace {

void put(uint8_t* p, uint32_t offset, uint32_t value)
{
    p[offset] = static_cast<uint8_t>(value);
    p[offset + 1] = static_cast<uint8_t>(value >> 8);
    p[offset + 2] = static_cast<uint8_t>(value >> 16);
    p[offset + 3] = static_cast<uint8_t>(value >> 24);
}

// The possession-table section of a character kind: kinds 0, 1, 2 are the
// player kinds 0, 8 and 9.
void possessionSection(uint32_t kind, int32_t& begin, int32_t& end)
{
    static constexpr uint32_t kPlayerKinds[3] = {0, 8, 9};
    begin = PossessionTable::firstIndex(kPlayerKinds[kind]);
    end = kind < 2 ? PossessionTable::firstIndex(kPlayerKinds[kind + 1]) : 32;
}

}  // namespace

namespace BattleRecord {

void reset(uint8_t* record, uint32_t kind)
{
    if (!record || kind > 2) return;
    if (kind == 0) std::memset(record, 0, 8224);
    int32_t begin = 0, end = 0;
    possessionSection(kind, begin, end);
    for (int32_t i = begin; i < end && i < 32; ++i) put(record, kPossessionTable + uint32_t(i) * 4, 0xFFFFFFFFu);
    if (kind == 1) {
        put(record, 8500, 10);
        put(record, 8504, 15);
        put(record, 8508, 0xFFFFFFFFu);
    } else if (kind == 2) {
        put(record, 8484, 0);
        put(record, 8488, 0);
        put(record, 8512, 0);
        put(record, 8516, 0);
        put(record, 8520, 11);
        put(record, 8524, 16);
        put(record, 8528, 0xFFFFFFFFu);
    }
    for (uint32_t i = 0; i < 16; ++i) put(record, kMarks + i * 4, 0xFFFFFFFFu);
}

}  // namespace BattleRecord

namespace CollectionRecord {

void reset(uint8_t* record, uint32_t part)
{
    if (!record) return;
    if (part == 0) std::memset(record, 0, 1536);
}

void finish(uint8_t* record)
{
    if (record) std::memset(record + kSize - 160, 0, 160);
}

}  // namespace CollectionRecord

namespace SaveRecords {

void installHooks()
{
    SaveBlock::GameHooks hooks = SaveBlock::gameHooks();
    hooks.resetBattleRecord = &BattleRecord::reset;
    hooks.resetCollectionRecord = &CollectionRecord::reset;
    hooks.finishCollectionRecord = &CollectionRecord::finish;
    hooks.setDefaultGameButtons = static_cast<void (*)(uint8_t*)>(&GameButtons::setDefaults);
    hooks.possessionFirstIndex = &PossessionTable::firstIndex;
    SaveBlock::setGameHooks(hooks);
}

}  // namespace SaveRecords
