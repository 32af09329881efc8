#pragma once
// A small record that links to another entity, used by the player and the
// game-work managers (the meaning of the words lies with them). The layout
// is the compiler's: d follows c with its natural alignment.
#include <cstdint>

#include "behavior/EntityHandle.h"

struct LinkRecord {
    uint16_t a = 0;
    uint16_t b = 0xFFFF;
    uint8_t c = 0;
    uint32_t d = 0xFFFFFFFFu;
    uint32_t e = 0;
    EntityHandle link;
    uint32_t f = 1;
};
