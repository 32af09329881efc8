#include "lib/serialize/TypeRegistry.h"

#include <cstring>

namespace lib::sany_detail {

namespace {

TypeRecord* const kEndMarker = reinterpret_cast<TypeRecord*>(~uintptr_t(0));

inline bool atEnd(const TypeRecord* r) { return r == nullptr || r == kEndMarker; }

// CRC-32 (reflected, polynomial 0xEDB88320), bit by bit: type names are short
// and hashed once each at start-up.
uint32_t crc32Text(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        crc ^= *p;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

constinit TypeRegistry gRegistry;

}  // namespace

uint32_t typeNameHash(const char* name) { return name ? crc32Text(name) : 0; }

TypeRecord*& TypeRegistry::head()
{
    if (head_ == nullptr) head_ = kEndMarker;
    return head_;
}

void TypeRegistry::registerType(TypeRecord* record)
{
    if (record == nullptr || record->next != nullptr) return;
    TypeRecord*& first = head();
    record->next = first;
    first = record;
}

void TypeRegistry::unregisterType(TypeRecord* record)
{
    if (record == nullptr || record->next == nullptr) return;
    for (TypeRecord** slot = &head(); !atEnd(*slot); slot = &(*slot)->next) {
        if (*slot == record) {
            *slot = record->next;
            record->next = nullptr;
            return;
        }
    }
}

const TypeRecord* TypeRegistry::findTypeById(uint32_t typeId)
{
    for (const TypeRecord* r = head(); !atEnd(r); r = r->next)
        if (r->typeId == typeId) return r;
    return nullptr;
}

const TypeRecord* TypeRegistry::findTypeByHash(uint32_t nameHash)
{
    for (const TypeRecord* r = head(); !atEnd(r); r = r->next)
        if (r->nameHash == nameHash) return r;
    return nullptr;
}

const char* TypeRegistry::typeNameOf(uint32_t typeId)
{
    const TypeRecord* r = findTypeById(typeId);
    return r ? r->name : nullptr;
}

uint32_t TypeRegistry::typeHashOf(uint32_t typeId)
{
    const TypeRecord* r = findTypeById(typeId);
    return r ? r->nameHash : 0;
}

uint32_t TypeRegistry::typeIdOf(uint32_t nameHash)
{
    const TypeRecord* r = findTypeByHash(nameHash);
    return r ? r->typeId : 0;
}

uint32_t TypeRegistry::forEachType(TypeRecordVisitor& visitor)
{
    uint32_t count = 0;
    for (const TypeRecord* r = head(); !atEnd(r); r = r->next) {
        const TypeNameAndId entry{r->name, r->typeId};
        visitor.visit(&entry);
        ++count;
    }
    return count;
}

bool TypeRegistry::empty() { return atEnd(head()); }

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
