#pragma once
// Signals and slots: numbered broadcasts (ids 0-60) sent synchronously to
// every connected slot, in connection order, on the sending thread. Each
// signal holds a fixed number of slots (a table per id) and its own
// recursive lock, held while its slots are called, so a receiver may
// connect or disconnect slots of the same signal.
//
// The code that connects a slot owns it and disconnects it before deleting
// it; the signal keeps a raw pointer and never deletes a slot.
#include <cstdint>

#include "system/thread/CriticalSection.h"

class Entity;

// A class record for payload tests: the parent class's record.
struct SignalTypeInfo {
    const SignalTypeInfo* parent;
};

class SignalContext {
public:
    static const SignalTypeInfo kTypeInfo;
    virtual const SignalTypeInfo* getTypeInfo() const { return &kTypeInfo; }
    virtual ~SignalContext() = default;
    // Whether the payload's class is `type` or derives from it.
    bool isKindOf(const SignalTypeInfo* type) const;

    float value = 0.0f;
};

// The payload of signal 58: the entity about to be destroyed.
class HoldEntitySignalContext : public SignalContext {
public:
    static const SignalTypeInfo kTypeInfo;
    explicit HoldEntitySignalContext(Entity* e) : entity(e) {}
    const SignalTypeInfo* getTypeInfo() const override { return &kTypeInfo; }

    Entity* entity;
};

class Slot {
public:
    virtual ~Slot() = default;
    void connected() { onConnected(); }
    void disconnected() { onDisconnected(); }
    void receive(uint32_t id, SignalContext* context) { onReceive(id, context); }

protected:
    virtual void onConnected() = 0;
    virtual void onDisconnected() = 0;
    virtual void onReceive(uint32_t id, SignalContext* context) = 0;
};

class Signal {
public:
    Signal(uint32_t id, Slot** storage, uint32_t capacity) : id_(id), slots_(storage), capacity_(capacity)
    {
        lock_.initialize();
    }
    ~Signal() { lock_.terminate(); }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    uint32_t id() const { return id_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t slotCount() const;

    void emit() { emitWithContext(nullptr); }
    void emitWithContext(SignalContext* context);
    // False (nothing stored, no notification) when the signal is full.
    bool connect(Slot* slot);
    // False when the slot is not connected.
    bool disconnect(Slot* slot);
    // Tells every slot it is disconnected and empties the list; the slots
    // stay their owners'.
    void disconnectAll();

private:
    // An emission in progress on this signal: the index of the slot being
    // called, moved back when an earlier or the current slot is removed.
    struct Cursor {
        int32_t index;
        Cursor* outer;
    };

    uint32_t id_;
    mutable Hw::cCriticalSection lock_;
    Slot** slots_;
    uint32_t capacity_;
    uint32_t count_ = 0;
    Cursor* cursors_ = nullptr;
};

class SignalManager {
public:
    virtual Signal* getOrCreateSignal(uint32_t id) = 0;
    virtual Signal* findSignal(uint32_t id) = 0;
    virtual ~SignalManager() = default;
};

class SignalManagerImplement : public SignalManager {
public:
    static constexpr uint32_t kMaxSignals = 256;
    static constexpr uint32_t kSceneSignals = 61;  // ids 0-60, made by the constructor

    // The slot capacity of an id (0 outside 0-60).
    static uint32_t capacityOf(uint32_t id);

    SignalManagerImplement();
    ~SignalManagerImplement() override;

    Signal* getOrCreateSignal(uint32_t id) override;
    Signal* findSignal(uint32_t id) override;
    uint32_t signalCount() const { return count_; }

private:
    Signal* signals_[kMaxSignals] = {};
    uint32_t count_ = 0;
};

// The program's manager on "SIGNAL" (the program's heap when that one does
// not exist), from start-up to clean-up.
bool createSignalManager();
void destroySignalManager();
SignalManager* getSignalManager();

// Emits signal `id` when the manager and the signal exist.
void sendSignal(uint32_t id);
void sendSignalWithContext(uint32_t id, SignalContext* context);
// False, without calling `connected`, when there is no manager, the id is
// outside 0-60 or its signal is full.
bool connectSlot(uint32_t id, Slot* slot);
bool disconnectSlot(uint32_t id, Slot* slot);
