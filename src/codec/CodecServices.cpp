#include "codec/CodecServices.h"

namespace CodecModels {
void frame() {}
}
namespace CodecVMList {
void executeRunning() {}
}
namespace RadioQueue {
void resetScene(uint32_t) {}
void release(uint32_t) {}
}  // namespace RadioQueue
namespace RadioQueues {
void resetScene() {}
uint32_t release() { return 1; }
void frame() {}
}  // namespace RadioQueues
namespace RadioTime {
void update() {}
}
