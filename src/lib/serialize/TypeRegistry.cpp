#include "lib/serialize/TypeRegistry.h"

#include "lib/hash/Crc32.h"

namespace lib::sany_detail {

namespace {

TypeRecord* const kEndMarker = reinterpret_cast<TypeRecord*>(~uintptr_t(0));

inline bool atEnd(const TypeRecord* r) { return r == nullptr || r == kEndMarker; }

}  // namespace

uint32_t typeNameHash(const char* name) { return CalcCrc32String(name); }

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

}  // namespace lib::sany_detail
