#pragma once
// Recording doubles for the hooks that sequences and the motion camera
// reach, and shorthands for sequence file fixtures.
#include <string>
#include <vector>

#include "animation/AnimationActor.h"
#include "animation/SequenceData.h"
#include "lib/qtxtools/SequenceWriter.h"

namespace seqtest {

struct EffectStart {
    int32_t dataId;
    uint32_t effectNo;
    float offset[3];
    AnimationActor::SequenceEffectRequest request;
};
struct Vibration {
    float left, right;
    int32_t frames;
};
struct Camera {
    float position[4], target[4], up[4], a, b;
    cObj* model;
    int32_t value;
};

struct Recorder {
    std::vector<EffectStart> effects;
    std::vector<std::string> sounds;
    std::vector<Vibration> vibrations;
    std::vector<std::pair<uint32_t, bool>> meshes;
    std::vector<Camera> cameras;
    int cuts = 0;
    int controllersLive = 0;
    std::vector<std::pair<int, int>> fades;  // controller id, frames
    std::vector<int> stops;                  // controller id
    int32_t ownEffectDataId = 4095;
    cObj* model = nullptr;

    static Recorder*& current()
    {
        static Recorder* r = nullptr;
        return r;
    }
    // Installs the doubles (all entries) that record into this recorder.
    void install()
    {
        current() = this;
        AnimationActor::Services s;
        s.getObj = [](Entity*) { return current()->model; };
        s.createEffectController = []() -> void* {
            static int next = 0;
            ++current()->controllersLive;
            return new int(next++);
        };
        s.destroyEffectController = [](void* c) {
            --current()->controllersLive;
            delete static_cast<int*>(c);
        };
        s.fadeEffectController = [](void* c, int32_t frames) {
            current()->fades.push_back({*static_cast<int*>(c), frames});
        };
        s.stopEffectController = [](void* c) { current()->stops.push_back(*static_cast<int*>(c)); };
        s.normaliseObjId = [](uint32_t id) { return id == 0x7C0000u ? 0u : id; };
        s.startSequenceEffect = [](Entity*, int32_t dataId, uint32_t no, const float offset[3],
                                   const AnimationActor::SequenceEffectRequest& request) {
            current()->effects.push_back({dataId, no, {offset[0], offset[1], offset[2]}, request});
        };
        s.getOwnEffectDataId = [](Entity*) { return current()->ownEffectDataId; };
        s.postSequenceSound = [](Entity*, const Animation::SequenceSoundPart& sound) {
            current()->sounds.push_back(sound.eventName);
        };
        s.requestVibration = [](float l, float r, int32_t f) { current()->vibrations.push_back({l, r, f}); };
        s.requestMotionCamera = [](const float p[4], const float t[4], const float u[4], float a, float b, cObj* m,
                                   int32_t v) {
            Camera c{};
            for (int i = 0; i < 4; ++i) {
                c.position[i] = p[i];
                c.target[i] = t[i];
                c.up[i] = u[i];
            }
            c.a = a;
            c.b = b;
            c.model = m;
            c.value = v;
            current()->cameras.push_back(c);
        };
        s.requestMotionCameraCut = []() { ++current()->cuts; };
        s.setMeshFlag = [](cObj*, uint32_t mesh, bool set) { current()->meshes.push_back({mesh, set}); };
        AnimationActor::setServices(s);
    }
    ~Recorder()
    {
        AnimationActor::setServices({});
        current() = nullptr;
    }
};

using Entry = qtxtools::SequenceTrackSpec::Entry;

inline std::vector<uint8_t> file(const std::string& track, std::vector<Entry> entries)
{
    return qtxtools::writeSequenceFile({{track, std::move(entries)}});
}

}  // namespace seqtest
