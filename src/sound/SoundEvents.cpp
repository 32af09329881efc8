#include "sound/SoundEvents.h"

#include <mutex>

namespace Sound {
namespace {
constexpr size_t kLogCapacity = 256;
std::mutex g_lock;
std::vector<PostedEvent> g_log;
uint32_t g_nextHandle = 1;

uint32_t record(PostedEvent event)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (event.stopped == 0) {
        event.handle = g_nextHandle++;
        if (g_nextHandle == 0) g_nextHandle = 1;
    }
    if (g_log.size() >= kLogCapacity) g_log.erase(g_log.begin());
    g_log.push_back(event);
    return event.handle;
}
}  // namespace

uint32_t postEventAt(const char* name, const cObj* emitter, int32_t, uint32_t)
{
    if (name == nullptr || *name == '\0') return 0;
    PostedEvent e;
    e.name = name;
    e.emitter = emitter;
    return record(e);
}

uint32_t postEventAtEx(const char* name, const Hw::cVec4& position)
{
    if (name == nullptr || *name == '\0') return 0;
    PostedEvent e;
    e.name = name;
    e.position = position;
    return record(e);
}

void stopHandle(uint32_t handle, float fade)
{
    if (handle == 0) return;
    PostedEvent e;
    e.handle = handle;
    e.stopped = 1;
    e.fade = fade;
    record(e);
}

std::vector<PostedEvent> takePostedEvents()
{
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<PostedEvent> out;
    out.swap(g_log);
    return out;
}

}  // namespace Sound
