#include "model/CutInfo.h"

#include <cctype>
#include <cstring>

#include "lib/xml/XmlBinary.h"
#include "model/ModelHelpers.h"
#include "system/mem/Heap.h"

namespace {

template <class T>
T* allocZeroed(Hw::cHeap* heap, uint64_t n)
{
    if (n == 0) return nullptr;
    if (n * sizeof(T) > 0x7FFFFFFFu) return nullptr;
    void* p = heap->allocate(std::size_t(n * sizeof(T)), 16);
    if (p) std::memset(p, 0, std::size_t(n * sizeof(T)));
    return static_cast<T*>(p);
}

bool startsWith(const char* name, char letter)
{
    return name != nullptr && std::toupper(static_cast<unsigned char>(name[0])) == letter;
}

bool nameIs(const char* name, const char* want)
{
    if (name == nullptr) return false;
    for (int i = 0; i < 64; ++i) {
        const int a = std::tolower(static_cast<unsigned char>(name[i]));
        const int b = std::tolower(static_cast<unsigned char>(want[i]));
        if (a != b) return false;
        if (a == 0) return true;
    }
    return true;
}

void readFloat(const cXml& xml, int32_t node, const char* name, float* out)
{
    const int32_t data = xml.findAttribute(node, name);
    if (data >= 0) xml.getValueF32(data, out);
}

}  // namespace

void CutInfoTable::clear()
{
    if (classes) {
        for (uint32_t i = 0; i < classCount; ++i)
            if (classes[i].values) Hw::deallocate(classes[i].values);
        Hw::deallocate(classes);
    }
    if (boxes) Hw::deallocate(boxes);
    if (boxValues) Hw::deallocate(boxValues);
    *this = CutInfoTable{};
}

bool CutInfoTable::read(const void* image, uint32_t size, uint32_t n, Hw::cHeap* heap)
{
    clear();
    if (image == nullptr || n < 1 || heap == nullptr) return false;
    cXmlBinary xml;
    if (xml.attach(image, size) != 1) return false;
    const int32_t root = xml.getRoot();
    if (!nameIs(xml.getNodeNameText(root), "CutInfo")) return false;
    const int32_t boxList = xml.findChild(root, "BoxList");
    const int32_t classList = xml.findChild(root, "ClsInfoList");
    if (boxList < 0 || classList < 0) return false;
    const int32_t b = xml.getChildCount(boxList);
    if (b < 0) return false;
    boxCount = uint32_t(b);
    classCount = n;
    bool ok = true;
    if (b > 0) {
        boxes = allocZeroed<CutInfoBox>(heap, uint32_t(b));
        boxValues = allocZeroed<uint32_t>(heap, uint32_t(b));
        ok = boxes && boxValues;
    }
    classes = allocZeroed<CutInfoClass>(heap, n);
    ok = ok && classes;
    for (uint32_t c = 0; ok && c < n && b > 0; ++c) {
        classes[c].values = allocZeroed<uint32_t>(heap, uint32_t(b));
        classes[c].valueCount = uint32_t(b);
        ok = classes[c].values != nullptr;
    }
    if (!ok) {
        clear();
        return false;
    }
    for (int32_t i = 0; i < b; ++i) {
        boxValues[i] = 2;
        const int32_t node = xml.getChild(boxList, i);
        if (!startsWith(xml.getNodeNameText(node), 'B')) continue;
        CutInfoBox& box = boxes[i];
        ModelHelpers::readIntAttribute(xml, node, "Index", &box.index);
        readFloat(xml, node, "BoxMaxX", &box.max[0]);
        readFloat(xml, node, "BoxMaxY", &box.max[1]);
        readFloat(xml, node, "BoxMaxZ", &box.max[2]);
        readFloat(xml, node, "BoxMinX", &box.min[0]);
        readFloat(xml, node, "BoxMinY", &box.min[1]);
        readFloat(xml, node, "BoxMinZ", &box.min[2]);
        box.max[3] = box.min[3] = 1.0f;
    }
    const int32_t classNodes = xml.getChildCount(classList);
    for (int32_t i = 0; i < classNodes; ++i) {
        const int32_t node = xml.getChild(classList, i);
        if (!startsWith(xml.getNodeNameText(node), 'C')) continue;
        int32_t cls = -1;
        if (!ModelHelpers::readIntAttribute(xml, node, "Index", &cls)) continue;
        if (cls < 0 || uint32_t(cls) >= n) continue;  // negative class numbers are skipped too
        CutInfoClass& entry = classes[cls];
        const int32_t members = xml.getChildCount(node);
        for (int32_t m = 0; m < members; ++m) {
            const int32_t child = xml.getChild(node, m);
            int32_t p = -1;
            const int32_t num = xml.findAttribute(child, "Num");
            if (!ModelHelpers::readIntAttribute(xml, child, "Index", &p) || num < 0) continue;
            if (p < 0 || p >= b) continue;
            uint32_t v = 0;
            xml.getValueU32(num, &v);
            entry.values[p] = v;
            boxValues[p] = 0;
        }
        entry.valueCount = uint32_t(b);
        entry.flags = 0;
    }
    return true;
}

int32_t CutInfoTable::findGroupIndex(int32_t index) const
{
    if (boxes == nullptr) return -1;
    for (uint32_t i = 0; i < boxCount; ++i)
        if (boxes[i].index == index) return int32_t(i);
    return -1;
}

int32_t CutInfoTable::findGroupValue(int32_t index) const
{
    if (boxes == nullptr || boxValues == nullptr) return -1;
    const int32_t at = findGroupIndex(index);
    return at < 0 ? 2 : int32_t(boxValues[at]);
}
