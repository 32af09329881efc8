#include "managers/SenseEventTable.h"

SenseEventTable& SenseEventTable::instance()
{
    static SenseEventTable table;
    return table;
}

int32_t SenseEventTable::post(const SenseEvent& event)
{
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(event);
    return static_cast<int32_t>(events_.size() - 1);
}

std::vector<SenseEvent> SenseEventTable::events()
{
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

void SenseEventTable::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    events_.clear();
}
