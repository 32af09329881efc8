#pragma once
// The registry of the types that a serializable value can hold and recreate
// from an archive. Each type has one static TypeRecord: its type id (valid in
// memory during one run), its name, the CRC-32 of the name (the type's code in
// stored data), the size of its holder object and the function that reads a
// value from an archive and builds the holder.
//
// The registry is a singly linked list pushed at the front, so lookups find
// the most recently registered record first. The last record's next is the
// end marker (all-ones); a null next means "not registered". Records are
// registered by static initialisation and unregistered at exit, while one
// thread runs; at other times the list is only read.
#include <cstdint>

namespace lib {
class Archive;
}

namespace lib::sany_detail {

// Reads one value from the archive and, when memory is not null, builds the
// holder of the type in it. The caller allocates the record's holder size.
using CreateFunction = bool (*)(Archive& archive, void* memory);

// The CRC-32 of a type name's bytes (no case folding, all 32 bits); 0 for null.
uint32_t typeNameHash(const char* name);

struct TypeRecord {
    TypeRecord* next = nullptr;
    uint32_t typeId = 0;
    const char* name = nullptr;
    uint32_t nameHash = 0;
    uint32_t holderSize = 0;
    CreateFunction create = nullptr;

    TypeRecord() = default;
    // Fills the record (the hash from the name); does not register it.
    TypeRecord(uint32_t id, const char* typeName, uint32_t size, CreateFunction createFunction)
        : typeId(id), name(typeName), nameHash(typeNameHash(typeName)), holderSize(size), create(createFunction)
    {
    }
    TypeRecord(const TypeRecord&) = delete;
    TypeRecord& operator=(const TypeRecord&) = delete;
};

struct TypeNameAndId {
    const char* name;
    uint32_t typeId;
};

class TypeRecordVisitor {
public:
    virtual ~TypeRecordVisitor() = default;
    virtual void visit(const TypeNameAndId* entry) = 0;
};

class TypeRegistry {
public:
    constexpr TypeRegistry() = default;
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    // Links the record at the front; nothing when it is registered already.
    void registerType(TypeRecord* record);
    // Unlinks the record and clears its next; nothing when it is not in the
    // list.
    void unregisterType(TypeRecord* record);

    const TypeRecord* findTypeById(uint32_t typeId);
    const TypeRecord* findTypeByHash(uint32_t nameHash);
    // The name of the record with the id; null when there is none.
    const char* typeNameOf(uint32_t typeId);
    // The name hash of the record with the id; 0 when there is none.
    uint32_t typeHashOf(uint32_t typeId);
    // The type id of the record with the hash; 0 when there is none.
    uint32_t typeIdOf(uint32_t nameHash);
    // Visits every record front to back; returns how many were visited.
    uint32_t forEachType(TypeRecordVisitor& visitor);

    bool empty();

private:
    TypeRecord*& head();

    TypeRecord* head_ = nullptr;  // null until first use, then the list
};

// The program-wide registry.
TypeRegistry& typeRegistry();

// A record of the program-wide registry that registers itself when it is
// constructed and unregisters itself when it is destroyed (static objects).
class StaticTypeRecord : public TypeRecord {
public:
    StaticTypeRecord(uint32_t id, const char* typeName, uint32_t size, CreateFunction createFunction)
        : TypeRecord(id, typeName, size, createFunction)
    {
        typeRegistry().registerType(this);
    }
    ~StaticTypeRecord() { typeRegistry().unregisterType(this); }
};

// The operations on the program-wide registry.
void registerType(TypeRecord* record);
void unregisterType(TypeRecord* record);
const TypeRecord* findTypeById(uint32_t typeId);
const TypeRecord* findTypeByHash(uint32_t nameHash);
const char* typeNameOf(uint32_t typeId);
uint32_t typeHashOf(uint32_t typeId);
uint32_t typeIdOf(uint32_t nameHash);
uint32_t forEachType(TypeRecordVisitor& visitor);

}  // namespace lib::sany_detail
