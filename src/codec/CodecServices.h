#pragma once
// The radio-call services the scene task calls. Thin until radio calls exist.
#include <cstdint>

namespace CodecModels {
void frame();
}
namespace CodecVMList {
void executeRunning();
}

// One radio call queue; the scene has two.
namespace RadioQueue {
inline constexpr uint32_t kQueueCount = 2;
void resetScene(uint32_t queue);
void release(uint32_t queue);
}  // namespace RadioQueue

// The radio call sequencer's list.
namespace RadioQueues {
void resetScene();
uint32_t release();
void frame();
}  // namespace RadioQueues

namespace RadioTime {
void update();
}
