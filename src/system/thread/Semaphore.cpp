#include "system/thread/Semaphore.h"

namespace Hw {

bool Semaphore::create(int32_t initial, int32_t maximum)
{
    if (state_ || maximum <= 0 || initial < 0 || initial > maximum) return false;
    state_ = std::make_unique<State>();
    state_->count = initial;
    state_->maximum = maximum;
    return true;
}

void Semaphore::close() { state_.reset(); }

bool Semaphore::wait()
{
    if (!state_) return false;
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->cv.wait(lock, [this] { return state_->count > 0; });
    --state_->count;
    return true;
}

bool Semaphore::tryWait()
{
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->count == 0) return false;
    --state_->count;
    return true;
}

bool Semaphore::release()
{
    if (!state_) return false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->count >= state_->maximum) return false;
        ++state_->count;
    }
    state_->cv.notify_one();
    return true;
}

int32_t Semaphore::count() const
{
    if (!state_) return 0;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->count;
}

}  // namespace Hw
