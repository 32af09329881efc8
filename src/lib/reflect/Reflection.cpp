#include "lib/reflect/Reflection.h"

#include <new>

namespace {

ClassDescriptor* gFirstClass = nullptr;

cObject* constructObject(void* storage) { return storage ? new (storage) cObject() : nullptr; }

}  // namespace

ClassDescriptor cObject::sClass = {"cObject", uint32_t(sizeof(cObject)), nullptr, nullptr, nullptr, nullptr,
                                   &constructObject};

const ClassDescriptor* cObject::getClassDescriptor() const { return &sClass; }

void addProperty(ClassDescriptor* cls, PropertyDescriptor* property)
{
    if (cls == nullptr || property == nullptr) return;
    property->next = nullptr;
    if (cls->lastProperty) cls->lastProperty->next = property;
    else cls->firstProperty = property;
    cls->lastProperty = property;
}

void registerClass(ClassDescriptor* cls)
{
    if (cls == nullptr) return;
    for (const ClassDescriptor* c = gFirstClass; c; c = c->next)
        if (c == cls) return;
    cls->next = gFirstClass;
    gFirstClass = cls;
}

const ClassDescriptor* firstRegisteredClass() { return gFirstClass; }

uint32_t propertyElementSize(uint32_t type)
{
    switch (type) {
    case kPropU8:
    case kPropI8: return 1;
    case kPropU16:
    case kPropI16: return 2;
    case kPropU32:
    case kPropI32:
    case kPropF32:
    case kPropPacked: return 4;
    case kPropU64:
    case kPropF64:
    case kPropVec2: return 8;
    case kPropVec3: return 12;
    case kPropVec4b:
    case kPropVec4c:
    case kPropVec4d: return 16;
    default: return 0;
    }
}
