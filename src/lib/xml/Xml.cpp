#include "lib/xml/Xml.h"

#include <cstdio>
#include <cstring>

#include "lib/xml/XmlConvert.h"

namespace cv = lib::xmlconv;

namespace {

constexpr size_t kFormatBuffer = 256;

float f32At(const char* p, uint32_t)
{
    return cv::toF32(p);
}

void readFloats(const char* text, float* out, uint32_t count)
{
    if (text != nullptr) cv::readElements(text, out, count, f32At);
}

}  // namespace

uint32_t cXml::copyText(const char* text, char* buffer, uint32_t size)
{
    if (text == nullptr) text = "";
    const size_t length = std::strlen(text);
    if (buffer == nullptr) return static_cast<uint32_t>(length);
    if (size == 0) return 0;
    const size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return 0;
}

uint32_t cXml::getName(int32_t data, char* buffer, uint32_t size) const
{
    return copyText(getNameText(data), buffer, size);
}

uint32_t cXml::getNodeName(int32_t node, char* buffer, uint32_t size) const
{
    return copyText(getNodeNameText(node), buffer, size);
}

bool cXml::isName(int32_t data, const char* text) const
{
    const char* name = getNameText(data);
    return name != nullptr && text != nullptr && std::strcmp(name, text) == 0;
}

bool cXml::isNodeName(int32_t node, const char* text) const
{
    const char* name = getNodeNameText(node);
    return name != nullptr && text != nullptr && std::strcmp(name, text) == 0;
}

// ---- node values -----------------------------------------------------------

#define QTX_NODE_SCALAR(fn, T, expr)                     \
    void cXml::fn(int32_t node, T* out) const            \
    {                                                    \
        const char* t = getNodeValueText(node);          \
        if (t != nullptr) *out = static_cast<T>(expr);   \
    }
#define QTX_DATA_SCALAR(fn, T, expr)                     \
    void cXml::fn(int32_t data, T* out) const            \
    {                                                    \
        const char* t = getValueText(data);              \
        if (t != nullptr) *out = static_cast<T>(expr);   \
    }

QTX_NODE_SCALAR(getNodeValueF32b, float, cv::toF32(t))
QTX_NODE_SCALAR(getNodeValueF64, double, cv::toF64(t))
QTX_NODE_SCALAR(getNodeValueF32, float, cv::toF32(t))
QTX_NODE_SCALAR(getNodeValueI32, int32_t, cv::toI32(t))
QTX_NODE_SCALAR(getNodeValueI16, int16_t, cv::toI32(t))
QTX_NODE_SCALAR(getNodeValueI8, int8_t, cv::toI32(t))
QTX_NODE_SCALAR(getNodeValueU64, uint64_t, cv::toU64(t))
QTX_NODE_SCALAR(getNodeValueU32, uint32_t, cv::toU32(t))
QTX_NODE_SCALAR(getNodeValueU16, uint16_t, cv::toU32(t))
QTX_NODE_SCALAR(getNodeValueU8, uint8_t, cv::toU32(t))
QTX_NODE_SCALAR(getNodeValueHexI32, int32_t, cv::hexI32(t))
QTX_NODE_SCALAR(getNodeValueHexI16, int16_t, cv::hexI32(t))
QTX_NODE_SCALAR(getNodeValueHexI8, int8_t, cv::hexI32(t))
QTX_NODE_SCALAR(getNodeValueHexU64, uint64_t, cv::hexU64(t))
QTX_NODE_SCALAR(getNodeValueHexU32, uint32_t, cv::hexU32(t))
QTX_NODE_SCALAR(getNodeValueHexU16, uint16_t, cv::hexU32(t))
QTX_NODE_SCALAR(getNodeValueHexU8, uint8_t, cv::hexU32(t))

QTX_DATA_SCALAR(getValueF32b, float, cv::toF32(t))
QTX_DATA_SCALAR(getValueU32b, uint32_t, cv::toU32(t))
QTX_DATA_SCALAR(getValueF64, double, cv::toF64(t))
QTX_DATA_SCALAR(getValueF32, float, cv::toF32(t))
QTX_DATA_SCALAR(getValueI32, int32_t, cv::toI32(t))
QTX_DATA_SCALAR(getValueI16, int16_t, cv::toI32(t))
QTX_DATA_SCALAR(getValueI8, int8_t, cv::toI32(t))
QTX_DATA_SCALAR(getValueU64, uint64_t, cv::toU64(t))
QTX_DATA_SCALAR(getValueU32, uint32_t, cv::toU32(t))
QTX_DATA_SCALAR(getValueU16, uint16_t, cv::toU32(t))
QTX_DATA_SCALAR(getValueU8, uint8_t, cv::toU32(t))
QTX_DATA_SCALAR(getValueHexI32, int32_t, cv::hexI32(t))
QTX_DATA_SCALAR(getValueHexI16, int16_t, cv::hexI32(t))
QTX_DATA_SCALAR(getValueHexI8, int8_t, cv::hexI32(t))
QTX_DATA_SCALAR(getValueHexU64, uint64_t, cv::hexU64(t))
QTX_DATA_SCALAR(getValueHexU32, uint32_t, cv::hexU32(t))
QTX_DATA_SCALAR(getValueHexU16, uint16_t, cv::hexU32(t))
QTX_DATA_SCALAR(getValueHexU8, uint8_t, cv::hexU32(t))

#undef QTX_NODE_SCALAR
#undef QTX_DATA_SCALAR

void cXml::getNodeValuePacked(int32_t node, uint32_t* out) const
{
    const char* t = getNodeValueText(node);
    if (t != nullptr) reinterpret_cast<uint8_t*>(out)[0] = static_cast<uint8_t>(cv::toI32(t));
}

void cXml::getValuePacked(int32_t data, uint32_t* out) const
{
    const char* t = getValueText(data);
    if (t != nullptr) reinterpret_cast<uint8_t*>(out)[0] = static_cast<uint8_t>(cv::toI32(t));
}

void cXml::getNodeValueMatrix44(int32_t node, float* out) const { readFloats(getNodeValueText(node), out, 16); }
void cXml::getNodeValueVec4d(int32_t node, float* out) const { readFloats(getNodeValueText(node), out, 4); }
void cXml::getNodeValueVec4c(int32_t node, float* out) const { readFloats(getNodeValueText(node), out, 4); }
void cXml::getNodeValueVec4b(int32_t node, float* out) const { readFloats(getNodeValueText(node), out, 4); }
void cXml::getNodeValueVec3(int32_t node, float* out) const { readFloats(getNodeValueText(node), out, 3); }
void cXml::getNodeValueVec2(int32_t node, float* out) const { readFloats(getNodeValueText(node), out, 2); }

void cXml::getValueVec2b(int32_t data, float* out) const { readFloats(getValueText(data), out, 2); }
void cXml::getValueMatrix44(int32_t data, float* out) const { readFloats(getValueText(data), out, 16); }
void cXml::getValueVec4d(int32_t data, float* out) const { readFloats(getValueText(data), out, 4); }
void cXml::getValueVec4c(int32_t data, float* out) const { readFloats(getValueText(data), out, 4); }
void cXml::getValueVec4b(int32_t data, float* out) const { readFloats(getValueText(data), out, 4); }
void cXml::getValueVec3(int32_t data, float* out) const { readFloats(getValueText(data), out, 3); }
void cXml::getValueVec2(int32_t data, float* out) const { readFloats(getValueText(data), out, 2); }

uint32_t cXml::getNodeValueString(int32_t node, char* buffer, uint32_t size) const
{
    return copyText(getNodeValueText(node), buffer, size);
}

uint32_t cXml::getNodeValueString2(int32_t node, char* buffer, uint32_t size) const
{
    return copyText(getNodeValueText(node), buffer, size);
}

uint32_t cXml::getValueString(int32_t data, char* buffer, uint32_t size) const
{
    return copyText(getValueText(data), buffer, size);
}

uint32_t cXml::getValueString2(int32_t data, char* buffer, uint32_t size) const
{
    return copyText(getValueText(data), buffer, size);
}

// ---- arrays ----------------------------------------------------------------

void cXml::getValueVec3Array(int32_t data, float* out, uint32_t count) const
{
    if (count <= UINT32_MAX / 3) readFloats(getValueText(data), out, count * 3);
}

void cXml::getValueF32Array(int32_t data, float* out, uint32_t count) const
{
    readFloats(getValueText(data), out, count);
}

void cXml::getValueI32Array(int32_t data, int32_t* out, uint32_t count) const
{
    // The first element converts like strtoul, the others like atoi.
    cv::readElements(getValueText(data), out, count, [](const char* p, uint32_t i) {
        return i == 0 ? static_cast<int32_t>(cv::toU32(p)) : cv::toI32(p);
    });
}

void cXml::getValueU32Array(int32_t data, uint32_t* out, uint32_t count) const
{
    cv::readElements(getValueText(data), out, count, [](const char* p, uint32_t) { return cv::toU32(p); });
}

void cXml::getValueI16Array(int32_t data, int16_t* out, uint32_t count) const
{
    cv::readElements(getValueText(data), out, count,
                     [](const char* p, uint32_t) { return static_cast<int16_t>(cv::toI32(p)); });
}

void cXml::getValueU16Array(int32_t data, uint16_t* out, uint32_t count) const
{
    cv::readElements(getValueText(data), out, count,
                     [](const char* p, uint32_t) { return static_cast<uint16_t>(cv::toI32(p)); });
}

void cXml::getValueI8Array(int32_t data, int8_t* out, uint32_t count) const
{
    cv::readElements(getValueText(data), out, count,
                     [](const char* p, uint32_t) { return static_cast<int8_t>(cv::toI32(p)); });
}

void cXml::getValueU8Array(int32_t data, uint8_t* out, uint32_t count) const
{
    cv::readElements(getValueText(data), out, count,
                     [](const char* p, uint32_t) { return static_cast<uint8_t>(cv::toI32(p)); });
}

// ---- helpers ---------------------------------------------------------------

int32_t cXml::findChildF(int32_t node, const char* format, ...) const
{
    char name[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof(name), format, args);
    va_end(args);
    return findChild(node, name);
}

bool cXml::isNodeNameF(int32_t node, const char* format, ...) const
{
    char name[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof(name), format, args);
    va_end(args);
    return isNodeName(node, name);
}

bool cXml::isNameF(int32_t data, const char* format, ...) const
{
    char name[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof(name), format, args);
    va_end(args);
    return isName(data, name);
}

int32_t cXml::findAttributeF(int32_t node, const char* format, ...) const
{
    char name[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof(name), format, args);
    va_end(args);
    return findAttribute(node, name);
}

int32_t cXml::findPath(int32_t node, const char* path) const
{
    if (path == nullptr) return -1;
    char buffer[kFormatBuffer];
    std::snprintf(buffer, sizeof(buffer), "%s", path);
    return resolvePath(node, buffer);
}

int32_t cXml::findPathF(int32_t node, const char* format, ...) const
{
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return resolvePath(node, buffer);
}

int32_t cXml::resolvePath(int32_t node, char* path) const
{
    char* step = path;
    for (;;) {
        if (node == -1) return -1;
        if (*step == 0) return node;
        char* slash = std::strchr(step, '/');
        if (slash != nullptr) *slash = 0;
        node = findChild(node, step);
        if (node == -1) return -1;
        if (slash == nullptr) return node;
        step = slash + 1;
    }
}
