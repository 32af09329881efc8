#include "effect/EspWorkRecord.h"

#include <cstring>

namespace {
EspWorkRecord::SpawnObserver gObserver = nullptr;
}

void EspWorkRecord::init() { *this = EspWorkRecord{}; }

void EspWorkRecord::setName(const char* text)
{
    std::memset(name, 0, sizeof(name));
    if (text != nullptr) std::strncpy(name, text, sizeof(name) - 1);
}

void EspWorkRecord::prepare(uint32_t a, uint32_t b)
{
    prepareWords[0] = a;
    prepareWords[1] = b;
    prepared = 1;
}

bool EspWorkRecord::spawn()
{
    if (gObserver != nullptr) gObserver(*this);
    return true;
}

void EspWorkRecord::setSpawnObserver(SpawnObserver observer) { gObserver = observer; }
