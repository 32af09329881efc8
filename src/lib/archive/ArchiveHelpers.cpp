#include "lib/archive/ArchiveHelpers.h"

#include "lib/archive/TypeId.h"
#include "system/container/Array.h"
#include "system/math/Types.h"

bool serializeComponentFloat(lib::Archive& archive, const char* name, float* value)
{
    if (!archive.isNamed()) return archive.serialize(*value);
    const uint32_t id = lib::getTypeId<float>();
    if (!archive.beginNode(name, id)) return false;
    const bool ok = archive.serialize(*value);
    archive.endNode(name, id);
    return ok;
}

bool serializeVec3(lib::Archive& archive, float* xyz)
{
    if (archive.isInput()) xyz[0] = xyz[1] = xyz[2] = 0.0f;
    return serializeComponentFloat(archive, "x", &xyz[0]) && serializeComponentFloat(archive, "y", &xyz[1]) &&
           serializeComponentFloat(archive, "z", &xyz[2]);
}

bool serializeVec4(lib::Archive& archive, float* xyzw)
{
    if (archive.isInput()) {
        xyzw[0] = xyzw[1] = xyzw[2] = 0.0f;
        xyzw[3] = 1.0f;
    }
    return serializeComponentFloat(archive, "x", &xyzw[0]) && serializeComponentFloat(archive, "y", &xyzw[1]) &&
           serializeComponentFloat(archive, "z", &xyzw[2]);
}

bool serializeNamedU32(lib::Archive& archive, const char* name, uint32_t* value)
{
    const uint32_t id = lib::getTypeId<unsigned int>();
    if (!archive.beginNode(name, id)) return false;
    const bool ok = archive.serialize(*value);
    archive.endNode(name, id);
    return ok;
}

bool serializeNamedVec3(lib::Archive& archive, const char* name, float* xyz)
{
    const uint32_t id = lib::getTypeId<Hw::cVec3>();
    if (!archive.beginNode(name, id)) return false;
    const bool ok = serializeVec3(archive, xyz);
    archive.endNode(name, id);
    return ok;
}

bool serializeNamedString(lib::Archive& archive, const char* name, lib::HashedString<>& text)
{
    const uint32_t id = lib::getTypeId<lib::HashedString<>>();
    if (!archive.beginNode(name, id)) return false;
    const bool ok = lib::serializeString(archive, text);
    archive.endNode(name, id);
    return ok;
}

namespace lib {

bool serializeString(Archive& archive, HashedString<>& text)
{
    if (!archive.isInput()) return archive.writeString(text.c_str());
    DynamicArray<char, sys::StringSystem::Allocator> buffer;
    buffer.reserve(1024);
    if (!archive.readString(&buffer)) return false;
    text = buffer.data();
    return true;
}

}  // namespace lib
