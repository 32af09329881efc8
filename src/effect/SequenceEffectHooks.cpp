#include "effect/SequenceEffectHooks.h"

#include <new>

#include "animation/AnimationActor.h"
#include "effect/EspControler.h"

namespace SequenceEffects {

uint32_t normaliseObjId(uint32_t id) { return id == 0x7C0000u ? 0u : id; }

void install()
{
    AnimationActor::Services s;
    s.normaliseObjId = &normaliseObjId;
    s.createEffectController = []() -> void* { return new (std::nothrow) cEspControler(); };
    s.destroyEffectController = [](void* c) { delete static_cast<cEspControler*>(c); };
    // The controllers fade and stop nothing until effects run through them.
    s.fadeEffectController = [](void*, int32_t) {};
    s.stopEffectController = [](void*) {};
    s.isEffectControllerIdle = [](void* c) { return static_cast<cEspControler*>(c)->isDead(); };
    AnimationActor::installServices(s);
}

}  // namespace SequenceEffects
