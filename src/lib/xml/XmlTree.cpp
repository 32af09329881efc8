#include "lib/xml/XmlTree.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ios>
#include <locale>
#include <sstream>

#include "lib/xml/XmlBinary.h"
#include "lib/xml/XmlConvert.h"
#include "platform/paths.h"

cXmlTree::cXmlTree()
{
    nodes_.emplace_back();
}

// ---- cXml --------------------------------------------------------------------

int32_t cXmlTree::getParent(int32_t node) const
{
    return validNode(node) ? nodes_[size_t(node)].parent : -1;
}

int32_t cXmlTree::getChildCount(int32_t node) const
{
    return validNode(node) ? int32_t(nodes_[size_t(node)].children.size()) : 0;
}

int32_t cXmlTree::getChild(int32_t node, int32_t i) const
{
    if (!validNode(node) || i < 0) return -1;
    const auto& children = nodes_[size_t(node)].children;
    return size_t(i) < children.size() ? children[size_t(i)] : -1;
}

int32_t cXmlTree::findChild(int32_t node, const char* name) const
{
    if (!validNode(node) || name == nullptr) return -1;
    for (int32_t child : nodes_[size_t(node)].children)
        if (nodes_[size_t(child)].name == name) return child;
    return -1;
}

int32_t cXmlTree::findChildren(int32_t node, const char* name, int32_t* out, uint32_t capacity) const
{
    if (!validNode(node) || name == nullptr) return 0;
    uint32_t found = 0;
    for (int32_t child : nodes_[size_t(node)].children) {
        if (nodes_[size_t(child)].name != name) continue;
        if (out != nullptr && found < capacity) out[found] = child;
        ++found;
    }
    return int32_t(found);
}

int32_t cXmlTree::getAttributeCount(int32_t node) const
{
    return validNode(node) ? int32_t(nodes_[size_t(node)].attributes.size()) : 0;
}

int32_t cXmlTree::findAttribute(int32_t node, const char* name) const
{
    if (!validNode(node) || name == nullptr) return -1;
    for (int32_t a : nodes_[size_t(node)].attributes)
        if (lib::xmlconv::equalsIgnoreCase(attributes_[size_t(a)].name.c_str(), name)) return a;
    return -1;
}

int32_t cXmlTree::getAttribute(int32_t node, int32_t i) const
{
    if (!validNode(node) || i < 0) return -1;
    const auto& list = nodes_[size_t(node)].attributes;
    return size_t(i) < list.size() ? list[size_t(i)] : -1;
}

const char* cXmlTree::getNodeValueText(int32_t node) const
{
    return validNode(node) ? nodes_[size_t(node)].value.c_str() : nullptr;
}

const char* cXmlTree::getValueText(int32_t data) const
{
    return validAttribute(data) ? attributes_[size_t(data)].value.c_str() : nullptr;
}

const char* cXmlTree::getNodeNameText(int32_t node) const
{
    return validNode(node) ? nodes_[size_t(node)].name.c_str() : nullptr;
}

const char* cXmlTree::getNameText(int32_t data) const
{
    return validAttribute(data) ? attributes_[size_t(data)].name.c_str() : nullptr;
}

// ---- building ------------------------------------------------------------------

void cXmlTree::clear()
{
    nodes_.clear();
    nodes_.emplace_back();
    attributes_.clear();
    freeAttributes_.clear();
}

int32_t cXmlTree::addChild(int32_t parent, const char* name)
{
    if (!validNode(parent)) return -1;
    const int32_t index = int32_t(nodes_.size());
    Node node;
    node.parent = parent;
    node.name = std::string(name != nullptr ? name : "_");
    nodes_.push_back(std::move(node));
    nodes_[size_t(parent)].children.push_back(index);
    return index;
}

int32_t cXmlTree::addChildF(int32_t parent, const char* format, ...)
{
    char name[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof(name), format, args);
    va_end(args);
    return addChild(parent, name);
}

int32_t cXmlTree::newAttribute()
{
    if (!freeAttributes_.empty()) {
        const int32_t a = freeAttributes_.back();
        freeAttributes_.pop_back();
        attributes_[size_t(a)].live = true;
        return a;
    }
    attributes_.emplace_back().live = true;
    return int32_t(attributes_.size() - 1);
}

int32_t cXmlTree::setAttribute(int32_t node, const char* name, const char* value)
{
    if (!validNode(node) || name == nullptr) return -1;
    int32_t a = findAttribute(node, name);
    if (a == -1) {
        a = newAttribute();
        attributes_[size_t(a)].name = name;
        nodes_[size_t(node)].attributes.push_back(a);
    }
    attributes_[size_t(a)].value = value != nullptr ? value : "";
    return a;
}

int32_t cXmlTree::setAttribute(int32_t node, const char* name, const std::string& value)
{
    return setAttribute(node, name, value.c_str());
}

void cXmlTree::removeAttribute(int32_t node, const char* name)
{
    const int32_t a = findAttribute(node, name);
    if (a == -1) return;
    auto& list = nodes_[size_t(node)].attributes;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == a) {
            list.erase(it);
            break;
        }
    }
    Attribute& record = attributes_[size_t(a)];
    record.live = false;
    record.name.clear();
    record.value.clear();
    freeAttributes_.push_back(a);
}

void cXmlTree::setNodeName(int32_t node, const char* text)
{
    if (validNode(node)) nodes_[size_t(node)].name = text != nullptr ? text : "";
}

void cXmlTree::setNodeNameF(int32_t node, const char* format, ...)
{
    char name[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof(name), format, args);
    va_end(args);
    setNodeName(node, name);
}

void cXmlTree::setNodeValue(int32_t node, const char* text)
{
    if (validNode(node)) nodes_[size_t(node)].value = text != nullptr ? text : "";
}

void cXmlTree::setNodeValue(int32_t node, const std::string& text)
{
    if (validNode(node)) nodes_[size_t(node)].value = text;
}

void cXmlTree::getNodeValue(int32_t node, std::string& out) const
{
    if (validNode(node)) out = nodes_[size_t(node)].value;
}

// ---- typed setters ---------------------------------------------------------------

namespace {

std::ostringstream makeStream()
{
    std::ostringstream os;
    os.imbue(std::locale::classic());
    return os;
}

template <class T>
T load(const void* p, size_t i = 0)
{
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + i * sizeof(T), sizeof(T));
    return v;
}

std::string floats(const void* p, size_t n)
{
    auto os = makeStream();
    for (size_t i = 0; i < n; ++i) {
        if (i) os << ' ';
        os << load<float>(p, i);
    }
    return os.str();
}

template <class T>
std::string decimal(T v)
{
    auto os = makeStream();
    os << v;
    return os.str();
}

std::string hex(uint64_t v)
{
    auto os = makeStream();
    os << std::hex << v;
    return os.str();
}

}  // namespace

std::string cXmlTree::formatValue(XmlValueForm form, const void* p)
{
    switch (form) {
    case XmlValueForm::U8: return decimal(unsigned(load<uint8_t>(p)));
    case XmlValueForm::U16: return decimal(unsigned(load<uint16_t>(p)));
    case XmlValueForm::I16: return decimal(unsigned(uint16_t(load<int16_t>(p))));
    case XmlValueForm::I8: return decimal(int(load<int8_t>(p)));
    case XmlValueForm::I32: return decimal(load<int32_t>(p));
    case XmlValueForm::U32:
    case XmlValueForm::U32b: return decimal(load<uint32_t>(p));
    case XmlValueForm::U64: return decimal(load<uint64_t>(p));
    case XmlValueForm::F32:
    case XmlValueForm::F32b: {
        const float v = load<float>(p);
        return v == 0.0f ? std::string("0") : decimal(v);
    }
    case XmlValueForm::F64: {
        const double v = load<double>(p);
        return v == 0.0 ? std::string("0") : decimal(v);
    }
    case XmlValueForm::Vec2:
    case XmlValueForm::Vec2b: return floats(p, 2);
    case XmlValueForm::Vec3: return floats(p, 3);
    case XmlValueForm::Vec4b:
    case XmlValueForm::Vec4c:
    case XmlValueForm::Vec4d: return floats(p, 4);
    case XmlValueForm::Matrix44: return floats(p, 16);
    case XmlValueForm::Packed: {
        const auto* b = static_cast<const uint8_t*>(p);
        auto os = makeStream();
        os << unsigned(b[3]) << ' ' << unsigned(b[2]) << ' ' << unsigned(b[1]) << ' ' << unsigned(b[0]);
        return os.str();
    }
    case XmlValueForm::HexU8: return hex(load<uint8_t>(p));
    case XmlValueForm::HexU16: return hex(load<uint16_t>(p));
    case XmlValueForm::HexU32: return hex(load<uint32_t>(p));
    case XmlValueForm::HexU64: return hex(load<uint64_t>(p));
    case XmlValueForm::HexI8: return hex(uint32_t(int32_t(load<int8_t>(p))));
    case XmlValueForm::HexI16: return hex(uint16_t(load<int16_t>(p)));
    case XmlValueForm::HexI32: return hex(uint32_t(load<int32_t>(p)));
    }
    return std::string();
}

std::string cXmlTree::formatArray(XmlArrayForm form, const void* p, uint32_t count)
{
    auto os = makeStream();
    const size_t n = form == XmlArrayForm::Vec3 ? size_t(count) * 3 : count;
    for (size_t i = 0; i < n; ++i) {
        if (i) os << ' ';
        switch (form) {
        case XmlArrayForm::U8: os << unsigned(load<uint8_t>(p, i)); break;
        case XmlArrayForm::I8: os << int(load<int8_t>(p, i)); break;
        case XmlArrayForm::U16: os << unsigned(load<uint16_t>(p, i)); break;
        case XmlArrayForm::I16: os << int(load<int16_t>(p, i)); break;
        case XmlArrayForm::U32: os << load<uint32_t>(p, i); break;
        case XmlArrayForm::I32: os << load<int32_t>(p, i); break;
        case XmlArrayForm::F32:
        case XmlArrayForm::Vec3: os << load<float>(p, i); break;
        }
    }
    return os.str();
}

void cXmlTree::setNodeValueTyped(int32_t node, XmlValueForm form, const void* value)
{
    if (validNode(node) && value != nullptr) nodes_[size_t(node)].value = formatValue(form, value);
}

int32_t cXmlTree::setAttributeTyped(int32_t node, const char* name, XmlValueForm form, const void* value)
{
    if (value == nullptr) return -1;
    return setAttribute(node, name, formatValue(form, value));
}

int32_t cXmlTree::setAttributeArray(int32_t node, const char* name, XmlArrayForm form, const void* values,
                                    uint32_t count)
{
    if (count == 0 || values == nullptr) return -1;
    return setAttribute(node, name, formatArray(form, values, count));
}

// ---- loading -------------------------------------------------------------------

namespace {

std::string copyOut(uint32_t (cXml::*get)(int32_t, char*, uint32_t) const, const cXml& source, int32_t index)
{
    const uint32_t length = (source.*get)(index, nullptr, 0);
    std::string text(size_t(length) + 1, '\0');
    (source.*get)(index, text.data(), length + 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace

void cXmlTree::importNode(int32_t dest, const cXml& source, int32_t sourceNode)
{
    if (!validNode(dest)) return;
    // Depth first with an explicit stack, so a deep source cannot exhaust the
    // call stack; children keep their order.
    struct Step {
        int32_t dest;
        int32_t source;
    };
    std::vector<Step> pending{{dest, sourceNode}};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        nodes_[size_t(step.dest)].name = copyOut(&cXml::getNodeName, source, step.source);
        nodes_[size_t(step.dest)].value = copyOut(&cXml::getNodeValueString, source, step.source);
        const int32_t attributeCount = source.getAttributeCount(step.source);
        for (int32_t i = 0; i < attributeCount; ++i) {
            const int32_t d = source.getAttribute(step.source, i);
            const std::string name = copyOut(&cXml::getName, source, d);
            setAttribute(step.dest, name.c_str(), copyOut(&cXml::getValueString, source, d));
        }
        const int32_t childCount = source.getChildCount(step.source);
        const size_t mark = pending.size();
        for (int32_t i = 0; i < childCount; ++i)
            pending.push_back({addChild(step.dest, "_"), source.getChild(step.source, i)});
        std::reverse(pending.begin() + std::ptrdiff_t(mark), pending.end());
    }
}

void cXmlTree::loadFrom(const cXml& source)
{
    clear();
    importNode(0, source, source.getRoot());
}

bool cXmlTree::loadFromImage(const void* image, uint32_t size)
{
    clear();
    cXmlBinary reader;
    if (!reader.attach(image, size, nullptr)) return false;
    importNode(0, reader, reader.getRoot());
    reader.detach();
    return true;
}

bool cXmlTree::loadFromFile(const char* path)
{
    if (path == nullptr) return false;
    std::string bytes;
    if (!platform::readWholeFile(path, bytes) || bytes.size() > UINT32_MAX) return false;
    return loadFromImage(bytes.data(), uint32_t(bytes.size()));
}
