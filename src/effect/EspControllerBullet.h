#pragma once
// The effect handle of a bullet's trail and impact effects.
#include "effect/EspControler.h"

class EspControllerBullet : public cEspControler {
public:
    EspControllerBullet() = default;
};
