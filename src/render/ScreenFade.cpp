#include "render/ScreenFade.h"

#include <mutex>

namespace {

struct Fades {
    std::mutex lock;
    cFilter::Fade slots[cFilter::kCapacity];
    uint32_t lastHandle = 0;
    uint64_t order[cFilter::kCapacity] = {};
    uint64_t clock = 0;
};

Fades& fades()
{
    static Fades f;
    return f;
}

cFilter::Fade* findLocked(Fades& f, uint32_t handle)
{
    if (handle == 0) return nullptr;
    for (auto& slot : f.slots)
        if (slot.handle == handle) return &slot;
    return nullptr;
}

uint32_t mix(uint32_t from, uint32_t to, uint32_t elapsed, uint32_t frames)
{
    if (frames == 0 || elapsed >= frames) return to;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t a = int32_t((from >> shift) & 0xFF), b = int32_t((to >> shift) & 0xFF);
        int32_t v = a + (b - a) * int32_t(elapsed) / int32_t(frames);
        out |= uint32_t(v & 0xFF) << shift;
    }
    return out;
}

}  // namespace

uint32_t cFilter::request(uint32_t from, uint32_t to, uint32_t frames)
{
    Fades& f = fades();
    std::lock_guard<std::mutex> guard(f.lock);
    for (uint32_t i = 0; i < kCapacity; ++i) {
        Fade& slot = f.slots[i];
        if (slot.handle != 0) continue;
        uint32_t handle = ++f.lastHandle;
        if (handle == 0) handle = f.lastHandle = 1;
        slot = Fade{handle, from, to, frames, 0};
        f.order[i] = ++f.clock;
        return handle;
    }
    return 0;
}

bool cFilter::isFinished(uint32_t handle)
{
    Fades& f = fades();
    std::lock_guard<std::mutex> guard(f.lock);
    const Fade* fade = findLocked(f, handle);
    return !fade || fade->elapsed >= fade->frames;
}

void* cFilter::remove(uint32_t handle)
{
    Fades& f = fades();
    std::lock_guard<std::mutex> guard(f.lock);
    Fade* fade = findLocked(f, handle);
    if (!fade) return nullptr;
    *fade = Fade{};
    return fade;
}

void cFilter::step()
{
    Fades& f = fades();
    std::lock_guard<std::mutex> guard(f.lock);
    for (auto& slot : f.slots)
        if (slot.handle != 0 && slot.elapsed < slot.frames) ++slot.elapsed;
}

void cFilter::clearAll()
{
    Fades& f = fades();
    std::lock_guard<std::mutex> guard(f.lock);
    for (auto& slot : f.slots) slot = Fade{};
}

uint32_t cFilter::currentColour()
{
    Fades& f = fades();
    std::lock_guard<std::mutex> guard(f.lock);
    const Fade* newest = nullptr;
    uint64_t newestOrder = 0;
    for (uint32_t i = 0; i < kCapacity; ++i)
        if (f.slots[i].handle != 0 && f.order[i] >= newestOrder) {
            newest = &f.slots[i];
            newestOrder = f.order[i];
        }
    return newest ? mix(newest->from, newest->to, newest->elapsed, newest->frames) : kClear;
}

bool cFilter::find(uint32_t handle, Fade* out)
{
    Fades& f = fades();
    std::lock_guard<std::mutex> guard(f.lock);
    const Fade* fade = findLocked(f, handle);
    if (fade && out) *out = *fade;
    return fade != nullptr;
}

uint32_t cFilter::activeCount()
{
    Fades& f = fades();
    std::lock_guard<std::mutex> guard(f.lock);
    uint32_t n = 0;
    for (auto& slot : f.slots) n += slot.handle != 0;
    return n;
}
