#pragma once
// Run-time descriptions of settings classes: one class descriptor per class
// and one property descriptor per described member. A reflective object is
// any object derived from cObject: its first virtual operation returns its
// class descriptor. Descriptors are static records filled once by the owning
// subsystem's static initialisers (registerClass, addProperty) and never
// freed.
#include <cstddef>
#include <cstdint>

class cObject;
struct PropertyDescriptor;

// How one element of a property is stored; the stride of element j is the
// element's size (for kEmbeddedObject, the embedded class's instance size).
enum PropertyType : uint32_t {
    kPropU8 = 0,
    kPropU16 = 1,
    kPropU32 = 2,
    kPropU64 = 3,
    kPropI8 = 4,
    kPropI16 = 5,
    kPropI32 = 6,
    kPropF32 = 7,
    kPropF64 = 8,
    kPropVec2 = 9,
    kPropVec3 = 10,
    kPropVec4b = 11,
    kPropVec4c = 12,
    kPropVec4d = 13,
    kPropPacked = 14,
    kPropEmbeddedObject = 15,
    kPropTypeCount = 16,  // codes from here on are ignored
};

// Flag word bit: the property is written by cXmlTree::writeProperties.
inline constexpr uint32_t kPropertySaved = 1u << 2;

struct ClassDescriptor {
    const char* name = nullptr;
    uint32_t instanceSize = 0;
    const ClassDescriptor* parent = nullptr;
    ClassDescriptor* next = nullptr;  // the program-wide registry list
    PropertyDescriptor* firstProperty = nullptr;
    PropertyDescriptor* lastProperty = nullptr;
    // Constructs an instance in the storage and returns it; null for null.
    cObject* (*construct)(void* storage) = nullptr;
};

struct PropertyDescriptor {
    const char* name = nullptr;
    uint32_t type = 0;
    uint32_t offset = 0;  // byte offset of the member inside the object
    uint32_t count = 1;   // 1 for a scalar, n for an array of n elements
    uint32_t flags = 0;
    uint32_t reserved0 = 0;
    uint32_t reserved1 = 0;
    PropertyDescriptor* next = nullptr;
};

// The root of the reflective classes: no properties.
class cObject {
public:
    virtual const ClassDescriptor* getClassDescriptor() const;
    virtual ~cObject() = default;

    static ClassDescriptor sClass;
};

// Appends the property at the tail of the class's list.
void addProperty(ClassDescriptor* cls, PropertyDescriptor* property);
// Pushes the class onto the front of the program-wide registry list (nothing
// when it is there already).
void registerClass(ClassDescriptor* cls);
// The most recently registered class; follow next for the others.
const ClassDescriptor* firstRegisteredClass();

// The bytes one element of a property occupies; 0 for kPropEmbeddedObject
// (whose stride comes from the embedded object's class) and for codes of 16
// and above.
uint32_t propertyElementSize(uint32_t type);
