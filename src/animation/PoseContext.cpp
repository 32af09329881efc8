#include "animation/PoseContext.h"

#include <algorithm>

#include "animation/NodePlay.h"
#include "animation/NodePool.h"
#include "model/ModelData.h"
#include "model/Obj.h"
#include "system/file/ErrorLog.h"

namespace Animation {

PoseContext::~PoseContext() { release(); }

void PoseContext::build(AnimationUnitContext* context)
{
    context_ = context;
    if (context) context->pose = this;
    // Players still listed are let go, so that they never unlink themselves
    // from lists that no longer hold them.
    for (auto& list : lists_) {
        for (Motion::MotionPlayer* p = list.head; p;) {
            Motion::MotionPlayer* next = p->next;
            p->prev = p->next = nullptr;
            p->list = -1;
            p->flags &= ~Motion::MotionPlayer::kEnrolled;
            p = next;
        }
        list = PlayerList{};
    }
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

void PoseContext::enrol(Motion::MotionPlayer* player, int32_t list)
{
    if (!player || list < 0 || list >= kListCount || (player->flags & Motion::MotionPlayer::kEnrolled)) return;
    PlayerList& l = lists_[list];
    player->prev = l.tail;
    player->next = nullptr;
    (l.tail ? l.tail->next : l.head) = player;
    l.tail = player;
    ++l.count;
    player->list = list;
    player->flags |= Motion::MotionPlayer::kEnrolled;
}

void PoseContext::leave(Motion::MotionPlayer* player)
{
    if (!player || !(player->flags & Motion::MotionPlayer::kEnrolled)) return;
    PlayerList& l = lists_[player->list];
    (player->prev ? player->prev->next : l.head) = player->next;
    (player->next ? player->next->prev : l.tail) = player->prev;
    --l.count;
    player->prev = player->next = nullptr;
    player->list = -1;
    player->flags &= ~Motion::MotionPlayer::kEnrolled;
}

}  // namespace Animation
