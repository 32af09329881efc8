#pragma once
// What motion sequences reach of the sound services: the post of a
// sequence entry's sound for an actor. Thin until the sound kit exists.
class Entity;

namespace Animation {
struct SequenceSoundPart;
}

namespace SequenceSound {

// Posts the entry's sound (at the model part, or without position with flag
// bit 7); nothing is posted until the sound kit exists.
void postSequenceSound(Entity* actor, const Animation::SequenceSoundPart& sound);
// Installs the sound entry of the animation hook table.
void install();

}  // namespace SequenceSound
