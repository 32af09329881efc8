#include "sound/SequenceSoundHooks.h"

#include "animation/AnimationActor.h"
#include "animation/SequenceData.h"

namespace SequenceSound {

void postSequenceSound(Entity*, const Animation::SequenceSoundPart& sound)
{
    if (!sound.eventName[0]) return;
    // The sound kit that would post it does not exist yet.
}

void install()
{
    AnimationActor::Services s;
    s.postSequenceSound = &postSequenceSound;
    AnimationActor::installServices(s);
}

}  // namespace SequenceSound
