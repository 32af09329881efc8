#pragma once
// The cut information of a model object ("CutInfo.bxm"): boxes with their
// indices, and per cut class one value per box.
#include <cstdint>

namespace Hw {
class cHeap;
}

struct CutInfoBox {
    float max[4];
    float min[4];
    int32_t index;
};

struct CutInfoClass {
    uint32_t* values;  // one per box
    uint32_t valueCount;
    uint16_t flags;
    uint8_t marks[3];  // a cut piece's entry: owns its values, borrowed, owned at creation
};

class CutInfoTable {
public:
    CutInfoBox* boxes = nullptr;
    uint32_t* boxValues = nullptr;  // 2: no class names the box; 0: one does
    uint32_t boxCount = 0;
    CutInfoClass* classes = nullptr;
    uint32_t classCount = 0;

    // Reads the image (`size` bytes) with `classCount` class entries; false
    // (and the table cleared) on a bad image, a wrong root, a missing list
    // or a failed allocation.
    bool read(const void* image, uint32_t size, uint32_t classCount, Hw::cHeap* heap);
    void clear();

    bool hasGroup(int32_t index) const { return findGroupIndex(index) >= 0; }
    int32_t findGroupIndex(int32_t index) const;
    int32_t findGroupValue(int32_t index) const;
};
