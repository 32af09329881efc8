#include "animation/PoseContext.h"

#include <algorithm>

#include "animation/NodePool.h"
#include "model/ModelData.h"
#include "model/Obj.h"
#include "system/file/ErrorLog.h"

namespace Animation {

PoseContext::~PoseContext() { release(); }

void PoseContext::build(AnimationUnitContext* context)
{
    context_ = context;
    for (auto& list : lists_) list = PlayerList{};
    buildPartOrder(context ? context->model : nullptr);
}

void PoseContext::buildPartOrder(const cObj* model)
{
    freePartOrder();
    const uint32_t count = model ? model->partsCount() : 0;
    cParts* records = model ? model->parts() : nullptr;
    Hw::cHeap* heap = Motion::NodePool::instance().heap();
    if (!count || !records || !heap) return;
    void* block = heap->allocate(sizeof(cParts*) * count, alignof(cParts*));
    if (!block) {
        Hw::cErrorLog::instance().warning("pose context: no memory for the order of %u parts", count);
        return;
    }
    partOrder_ = static_cast<cParts**>(block);
    for (uint32_t i = 0; i < count; ++i) partOrder_[i] = &records[i];
    std::stable_sort(partOrder_, partOrder_ + count,
                     [](const cParts* a, const cParts* b) { return a->partNumber < b->partNumber; });
    partCount_ = count;
}

void PoseContext::freePartOrder()
{
    Hw::deallocate(partOrder_);
    partOrder_ = nullptr;
    partCount_ = 0;
}

void PoseContext::release()
{
    freePartOrder();
    setReferenceModel(nullptr);
}

bool PoseContext::setReferenceModel(cModelData* data)
{
    if (referenceModel_) referenceModel_->releaseReference();
    referenceModel_ = nullptr;
    if (!data) return true;
    if (!data->addReference()) return false;
    referenceModel_ = data;
    return true;
}

}  // namespace Animation
