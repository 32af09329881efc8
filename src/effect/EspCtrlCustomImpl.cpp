#include "effect/EspCtrlCustomImpl.h"

bool EspCtrlCustomImpl::add(uint32_t id, cEspControler* controler)
{
    if (controler == nullptr || count_ == kCapacity) return false;
    entries_[count_++] = {id, controler};
    return true;
}

cEspControler* EspCtrlCustomImpl::findControler(uint32_t id) const
{
    for (uint32_t i = 0; i < count_; ++i)
        if (entries_[i].id == id) return entries_[i].controler;
    return nullptr;
}
