#include "model/ModelDrawLists.h"

namespace ModelDrawLists {

namespace {
uint32_t gLastKind = 0, gLastFlag = 0;
uint64_t gSubmits = 0;
}  // namespace

void updateFlags() {}
void prepare() {}

void submit(uint32_t kind, uint32_t flag)
{
    gLastKind = kind;
    gLastFlag = flag;
    ++gSubmits;
}

uint32_t lastKind() { return gLastKind; }
uint32_t lastFlag() { return gLastFlag; }
uint64_t submitCount() { return gSubmits; }

}  // namespace ModelDrawLists
