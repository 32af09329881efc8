#include "lib/archive/ObjIdNames.h"

#include <atomic>

namespace sys {

namespace {

std::atomic<ObjIdFromStringFunction> gFromString{nullptr};
std::atomic<ObjIdToStringFunction> gToString{nullptr};

}  // namespace

void setObjIdNameTable(ObjIdFromStringFunction fromString, ObjIdToStringFunction toString)
{
    gFromString.store(fromString);
    gToString.store(toString);
}

eObjId objIdFromName(const char* text)
{
    const ObjIdFromStringFunction f = gFromString.load();
    return (f && text) ? f(text) : kObjIdNone;
}

bool objIdToName(char* buffer, uint32_t size, eObjId id)
{
    if (buffer == nullptr || size == 0) return false;
    buffer[0] = '\0';
    const ObjIdToStringFunction f = gToString.load();
    if (f == nullptr || !f(buffer, size, id, 1)) {
        buffer[0] = '\0';
        return false;
    }
    buffer[size - 1] = '\0';
    return true;
}

}  // namespace sys
