// The records of every type a serializable value can hold, registered at
// start-up in this order (so lookups meet them in the reverse order) and
// unregistered at exit. Holder sizes are those of the holders themselves.
#include "lib/serialize/ValueKinds.h"

namespace lib::sany_detail {

namespace {

// The program-wide registry lives with the records, so that every program
// that looks a type up also links the records in.
constinit TypeRegistry gRegistry;

template <class T>
struct Record : StaticTypeRecord {
    Record() : StaticTypeRecord(lib::getTypeId<T>(), ValueKind<T>::kName, sany_detail::holderSize<T>(), &createHolder<T>) {}
};

Record<bool> gBool;
Record<char> gChar;
Record<signed char> gSignedChar;
Record<unsigned char> gUnsignedChar;
Record<short> gShort;
Record<unsigned short> gUnsignedShort;
Record<int> gInt;
Record<unsigned int> gUnsignedInt;
Record<long long> gLongLong;
Record<unsigned long long> gUnsignedLongLong;
Record<float> gFloat;
Record<double> gDouble;

Record<HashedString<>> gString;
Record<sys::StdString> gStdString;
Record<MetaParam> gMetaParam;
Record<Hw::cVec3> gVec3;
Record<Hw::cVec4> gVec4;
Record<sys::Vec4w> gVec4w;
Record<sys::Angle> gAngle;
Record<sys::AngleVec3> gAngleVec3;
Record<sys::AngleVec4> gAngleVec4;
Record<sys::ObjIdValue> gObjId;
Record<DynamicIntArray> gIntArray;
Record<DynamicVec3Array> gVec3Array;
Record<DynamicStringArray> gStringArray;

}  // namespace

TypeRegistry& typeRegistry() { return gRegistry; }

void registerType(TypeRecord* record) { gRegistry.registerType(record); }
void unregisterType(TypeRecord* record) { gRegistry.unregisterType(record); }
const TypeRecord* findTypeById(uint32_t typeId) { return gRegistry.findTypeById(typeId); }
const TypeRecord* findTypeByHash(uint32_t nameHash) { return gRegistry.findTypeByHash(nameHash); }
const char* typeNameOf(uint32_t typeId) { return gRegistry.typeNameOf(typeId); }
uint32_t typeHashOf(uint32_t typeId) { return gRegistry.typeHashOf(typeId); }
uint32_t typeIdOf(uint32_t nameHash) { return gRegistry.typeIdOf(nameHash); }
uint32_t forEachType(TypeRecordVisitor& visitor) { return gRegistry.forEachType(visitor); }


}  // namespace lib::sany_detail
