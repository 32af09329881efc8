#include "phase/SoftEventPlayer.h"

namespace SoftEventPlayer {

namespace {
std::atomic<uint32_t> gState{0};
std::atomic<uint64_t> gUpdates{0};
}  // namespace

uint32_t state() { return gState.load(std::memory_order_acquire); }
void setState(uint32_t value) { gState.store(value, std::memory_order_release); }
void update() { gUpdates.fetch_add(1, std::memory_order_relaxed); }
uint64_t updates() { return gUpdates.load(std::memory_order_relaxed); }

}  // namespace SoftEventPlayer
