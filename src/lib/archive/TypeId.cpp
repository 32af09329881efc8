#include "lib/archive/TypeId.h"

namespace lib {

TypeIdCounter& typeIdCounter()
{
    static TypeIdCounter counter;
    return counter;
}

}  // namespace lib
