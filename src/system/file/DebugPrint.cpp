#include "system/file/DebugPrint.h"

namespace Hw {

void debugPrintInfo(const char*, ...) {}

}  // namespace Hw
