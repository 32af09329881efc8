#include "model/ObjId.h"
#include "model/ModelHooks.h"

#include <cstdio>
#include <cstring>

namespace {

struct TypeRow {
    uint32_t kind;  // bits 16-19 in place
    const char* prefix;
};
constexpr TypeRow kTypes[] = {
    {0x10000, "pl"}, {0x20000, "em"}, {0x30000, "wp"}, {0x40000, "et"}, {0x50000, "ef"}, {0x60000, "es"},
    {0x70000, "it"}, {0xA0000, "ui"}, {0x90000, "sc"}, {0xD0000, "bm"}, {0xE0000, "bh"}, {0xF0000, "ba"},
};

struct HighRow {
    uint32_t value;  // bits 24-31 in place
    const char* text;
};
constexpr HighRow kHighPrefixes[] = {{0x11000000, "HAKO"}, {0x12000000, "ASSET"}};

const char* typePrefix(uint32_t kindBits)
{
    for (const TypeRow& row : kTypes)
        if (row.kind == kindBits) return row.prefix;
    return nullptr;
}

const char* highPrefix(uint32_t highBits)
{
    for (const HighRow& row : kHighPrefixes)
        if (row.value == highBits) return row.text;
    return nullptr;
}

void put(char* buffer, uint32_t size, const char* text)
{
    if (buffer != nullptr && size != 0) std::snprintf(buffer, size, "%s", text);
}

// Two prefix letters and four lowercase hexadecimal digits at `p`; the kind
// value plus the number, or kObjIdInvalid.
eObjId parsePlain(const char* p)
{
    uint32_t kind = 0;
    bool found = false;
    for (const TypeRow& row : kTypes) {
        if (p[0] == row.prefix[0] && p[1] == row.prefix[1]) {
            kind = row.kind;
            found = true;
            break;
        }
    }
    if (!found) return kObjIdInvalid;
    uint32_t number = 0;
    for (int i = 2; i < 6; ++i) {
        const char c = p[i];
        uint32_t d;
        if (c >= '0' && c <= '9') d = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
        else return kObjIdInvalid;
        number = number * 16 + d;
    }
    return kind + number;
}

}  // namespace

bool objIdToString(char* buffer, uint32_t size, eObjId id, int underscore)
{
    if (buffer == nullptr || size == 0) return false;
    const uint32_t high = id & 0xFF000000u;
    if (high == 0) {
        const char* prefix = typePrefix(id & 0xFFFF0000u);
        if (prefix == nullptr) {
            put(buffer, size, id == kObjIdNull ? "Null" : "Unknow");
            return false;
        }
        std::snprintf(buffer, size, "%s%04x", prefix, id & 0xFFFFu);
        return true;
    }
    std::memset(buffer, 0, size);
    const char* highText = highPrefix(high);
    if (highText == nullptr) return false;
    const char* prefix = typePrefix(id & 0x000F0000u);
    if (prefix == nullptr) {
        put(buffer, size, "Unknow!!");
        return false;
    }
    std::snprintf(buffer, size, "%s%c%s%04x", highText, underscore ? '_' : '\\', prefix, id & 0xFFFFu);
    return true;
}

eObjId objIdFromString(const char* text)
{
    if (text == nullptr) return kObjIdInvalid;
    if (const char* sep = std::strchr(text, '_')) {
        const size_t length = size_t(sep - text);
        for (const HighRow& row : kHighPrefixes) {
            if (std::strlen(row.text) == length && std::strncmp(text, row.text, length) == 0) {
                const eObjId plain = parsePlain(sep + 1);
                return plain == kObjIdInvalid ? kObjIdInvalid : row.value + plain;
            }
        }
    }
    return parsePlain(text);
}

const char* objIdTypePrefix(uint32_t kindBits) { return typePrefix(kindBits); }

const char* objIdHighPrefix(uint32_t highBits) { return highPrefix(highBits); }

bool objIdTypePrefixText(char* buffer, uint32_t size, eObjId id)
{
    const char* prefix = typePrefix(id & 0xF0000u);
    if (prefix == nullptr) return false;
    put(buffer, size, prefix);
    return true;
}

bool objIdNumberText(char* buffer, uint32_t size, eObjId id)
{
    if (buffer != nullptr && size != 0) std::snprintf(buffer, size, "%04x", id & 0xFFFFu);
    return true;
}

bool objIdHasMotion(eObjId id)
{
    switch (objIdKind(id)) {
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x6:
    case 0xF:
        return true;
    case 0xA:
        if ((id & 0xF000u) == 0) return true;
        break;
    default:
        break;
    }
    return id == 0x71000u || id == 0x71002u || id == 0x71004u || id == 0x800001u || id == 0x800004u;
}

bool isPlayerWeaponObjId(eObjId id)
{
    const ModelHooks& hooks = modelHooks();
    return hooks.isPlayerWeaponObjId != nullptr && hooks.isPlayerWeaponObjId(id);
}
