#include "object/PossessionTable.h"

namespace PossessionTable {

int32_t firstIndex(uint32_t playerKind)
{
    switch (playerKind) {
    case 8: return 11;
    case 9: return 20;
    default: return 0;
    }
}

}  // namespace PossessionTable
