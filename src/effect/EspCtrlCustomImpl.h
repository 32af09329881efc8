#pragma once
// The effect-controller container of an actor: its effect controllers by
// controller id. Thin until actors create their effect controllers.
#include <cstdint>

class cEspControler;

class EspCtrlCustomImpl {
public:
    static constexpr uint32_t kCapacity = 16;

    // Lists a controller under an id; false when full or null.
    bool add(uint32_t id, cEspControler* controler);
    // The controller of the id; null when there is none.
    cEspControler* findControler(uint32_t id) const;

private:
    struct Entry {
        uint32_t id;
        cEspControler* controler;
    };
    Entry entries_[kCapacity] = {};
    uint32_t count_ = 0;
};
