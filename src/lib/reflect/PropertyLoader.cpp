#include "lib/reflect/PropertyLoader.h"

#include <cstring>

namespace {

const PropertyDescriptor* findProperty(const ClassDescriptor* cls, const char* name)
{
    for (const PropertyDescriptor* p = cls->firstProperty; p; p = p->next)
        if (p->name && std::strcmp(p->name, name) == 0) return p;
    return nullptr;
}

}  // namespace

void loadPropertyValue(const cXml& reader, int32_t node, cObject* object, const PropertyDescriptor* property,
                       uint32_t index)
{
    if (object == nullptr || property == nullptr) return;
    unsigned char* first = reinterpret_cast<unsigned char*>(object) + property->offset;
    if (property->type == kPropEmbeddedObject) {
        const ClassDescriptor* embedded = reinterpret_cast<cObject*>(first)->getClassDescriptor();
        if (embedded == nullptr) return;
        loadProperties(reader, node, reinterpret_cast<cObject*>(first + size_t(embedded->instanceSize) * index));
        return;
    }
    void* at = first + size_t(propertyElementSize(property->type)) * index;
    switch (property->type) {
    case kPropU8: reader.getNodeValueU8(node, static_cast<uint8_t*>(at)); break;
    case kPropU16: reader.getNodeValueU16(node, static_cast<uint16_t*>(at)); break;
    case kPropU32: reader.getNodeValueU32(node, static_cast<uint32_t*>(at)); break;
    case kPropU64: reader.getNodeValueU64(node, static_cast<uint64_t*>(at)); break;
    case kPropI8: reader.getNodeValueI8(node, static_cast<int8_t*>(at)); break;
    case kPropI16: reader.getNodeValueI16(node, static_cast<int16_t*>(at)); break;
    case kPropI32: reader.getNodeValueI32(node, static_cast<int32_t*>(at)); break;
    case kPropF32: reader.getNodeValueF32(node, static_cast<float*>(at)); break;
    case kPropF64: reader.getNodeValueF64(node, static_cast<double*>(at)); break;
    case kPropVec2: reader.getNodeValueVec2(node, static_cast<float*>(at)); break;
    case kPropVec3: reader.getNodeValueVec3(node, static_cast<float*>(at)); break;
    case kPropVec4b: reader.getNodeValueVec4b(node, static_cast<float*>(at)); break;
    case kPropVec4c: reader.getNodeValueVec4c(node, static_cast<float*>(at)); break;
    case kPropVec4d: reader.getNodeValueVec4d(node, static_cast<float*>(at)); break;
    case kPropPacked: reader.getNodeValuePacked(node, static_cast<uint32_t*>(at)); break;
    default: break;  // codes of 16 and above
    }
}

void loadProperties(const cXml& reader, int32_t node, cObject* object)
{
    if (object == nullptr) return;
    const ClassDescriptor* cls = object->getClassDescriptor();
    if (cls == nullptr) return;
    const int32_t n = reader.getChildCount(node);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t child = reader.getChild(node, i);
        const int32_t attribute = reader.findAttribute(child, "name");
        if (attribute < 0) continue;
        const char* name = reader.getValueText(attribute);
        if (name == nullptr) continue;
        // The whole attribute text must equal the property's name.
        const PropertyDescriptor* property = findProperty(cls, name);
        if (property == nullptr || property->count == 0) continue;
        const int32_t m = reader.getChildCount(child);
        if (m < 2) {
            loadPropertyValue(reader, child, object, property, 0);
            continue;
        }
        const uint32_t elements = uint32_t(m) < property->count ? uint32_t(m) : property->count;
        for (uint32_t j = 0; j < elements; ++j)
            loadPropertyValue(reader, reader.getChild(child, int32_t(j)), object, property, j);
    }
}
