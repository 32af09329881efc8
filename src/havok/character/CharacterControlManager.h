#pragma once
// Owns every registered character control: hands out the records, keeps
// them in one list of 32 and destroys the ones whose owners asked for it.
#include <cstdint>
#include <mutex>

struct CharacterControl;

class CharacterControlManager {
public:
    static constexpr uint32_t kCapacity = 32;
    static constexpr uint32_t kMaxJobs = 5;

    static bool create();
    static void destroy();
    static CharacterControlManager* getInstance();

    // A constructed record, not listed yet; null when none can be made.
    CharacterControl* createControl();
    // False, list unchanged, when 32 are listed.
    bool addControl(CharacterControl* control);
    uint32_t getCount();
    // Null past the count.
    CharacterControl* getAt(uint32_t index);

    void requestDestroyAll();
    // Destroys every flagged control and sub-control, order kept.
    void sweepDestroyed();
    // The sweep, then every control's collectors reset.
    void preUpdate();
    // Steps every listed control once, dealt round-robin over the main job
    // workers (one fewer while the draw pass runs), the caller taking list 0.
    void update();
    // The number of job lists `update` deals the controls over now.
    static uint32_t jobCount();
    // Queues a short downward sphere cast under every control whose ride
    // check is on; the cast manager runs them before `updateRide`.
    void checkRide();
    // Reads the casts: the first rigid body hit carries its control (ride
    // velocity of the body's point under the feet) and turns its yaw by the
    // body's turn in one frame at `rate`.
    void updateRide(float rate);

private:
    CharacterControl* controls_[kCapacity] = {};
    uint32_t count_ = 0;
    std::mutex lock_;
};
