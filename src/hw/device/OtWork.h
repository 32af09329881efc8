#pragma once
// A draw work item of the ordering tables: anything that draws registers one
// per frame, built in the frame's work memory, and the tables draw them in
// order of priority. The tables end each work in place (its destructor runs;
// its memory goes back with the work memory).
#include <cstdint>

namespace Hw {

class cOtWork {
public:
    cOtWork() = default;
    virtual ~cOtWork() = default;
    cOtWork(const cOtWork&) = delete;
    cOtWork& operator=(const cOtWork&) = delete;

    virtual void draw() {}
};

}  // namespace Hw
