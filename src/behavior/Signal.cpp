#include "behavior/Signal.h"

#include <atomic>
#include <new>

#include "behavior/BehaviorHeaps.h"
#include "system/file/DebugPrint.h"
#include "system/mem/ResourceHeaps.h"

const SignalTypeInfo SignalContext::kTypeInfo{nullptr};
const SignalTypeInfo HoldEntitySignalContext::kTypeInfo{&SignalContext::kTypeInfo};

namespace {
std::atomic<SignalManager*> gManager{nullptr};
void* allocateOnSignalHeap(size_t size) { return allocateFrom(g_SignalHeap, size, 16); }
void freeOnSignalHeap(void* block) { Hw::deallocate(block); }
}  // namespace

bool SignalContext::isKindOf(const SignalTypeInfo* type) const
{
    for (const SignalTypeInfo* t = getTypeInfo(); t != nullptr; t = t->parent)
        if (t == type) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Signal

uint32_t Signal::slotCount() const
{
    lock_.lockRaw();
    const uint32_t n = count_;
    lock_.unlockRaw();
    return n;
}

void Signal::emitWithContext(SignalContext* context)
{
    lock_.lockRaw();
    Cursor cursor{0, cursors_};
    cursors_ = &cursor;
    for (; cursor.index < int32_t(count_); ++cursor.index) slots_[cursor.index]->receive(id_, context);
    cursors_ = cursor.outer;
    lock_.unlockRaw();
}

bool Signal::connect(Slot* slot)
{
    if (slot == nullptr) return false;
    lock_.lockRaw();
    const bool room = count_ < capacity_;
    if (room) {
        slots_[count_++] = slot;
        slot->connected();
    }
    lock_.unlockRaw();
    return room;
}

bool Signal::disconnect(Slot* slot)
{
    lock_.lockRaw();
    bool found = false;
    for (uint32_t i = 0; i < count_; ++i) {
        if (slots_[i] != slot) continue;
        for (uint32_t j = i + 1; j < count_; ++j) slots_[j - 1] = slots_[j];
        --count_;
        // Emissions in progress keep their place: the slot after the removed
        // one is the next to be called.
        for (Cursor* c = cursors_; c != nullptr; c = c->outer)
            if (int32_t(i) <= c->index) --c->index;
        slot->disconnected();
        found = true;
        break;
    }
    lock_.unlockRaw();
    return found;
}

void Signal::disconnectAll()
{
    lock_.lockRaw();
    while (count_ > 0) {
        Slot* slot = slots_[0];
        for (uint32_t j = 1; j < count_; ++j) slots_[j - 1] = slots_[j];
        --count_;
        for (Cursor* c = cursors_; c != nullptr; c = c->outer) --c->index;
        slot->disconnected();
    }
    lock_.unlockRaw();
}

// ---------------------------------------------------------------------------
// Manager

uint32_t SignalManagerImplement::capacityOf(uint32_t id)
{
    struct Range {
        uint32_t last;
        uint32_t capacity;
    };
    static const Range kTable[] = {{8, 1},    {10, 128}, {13, 1},   {15, 8},   {17, 1},  {20, 8},
                                   {21, 1},   {22, 512}, {23, 32},  {25, 512}, {28, 1},  {29, 8},
                                   {31, 512}, {32, 256}, {43, 1},   {55, 32},  {58, 16}, {60, 64}};
    for (const Range& r : kTable)
        if (id <= r.last) return r.capacity;
    return 0;
}

SignalManagerImplement::SignalManagerImplement()
{
    for (uint32_t id = 0; id < kSceneSignals; ++id) getOrCreateSignal(id);
}

SignalManagerImplement::~SignalManagerImplement()
{
    for (uint32_t i = 0; i < count_; ++i) {
        Signal* signal = signals_[i];
        signal->disconnectAll();
        signal->~Signal();
        freeOnSignalHeap(signal);
        signals_[i] = nullptr;
    }
    count_ = 0;
}

Signal* SignalManagerImplement::findSignal(uint32_t id)
{
    for (uint32_t i = 0; i < count_; ++i)
        if (signals_[i]->id() == id) return signals_[i];
    return nullptr;
}

Signal* SignalManagerImplement::getOrCreateSignal(uint32_t id)
{
    if (Signal* found = findSignal(id)) return found;
    if (count_ == kMaxSignals) {
        Hw::debugPrint("signal %u: no room for another signal\n", id);
        return nullptr;
    }
    // The record and its slot array in one block.
    const uint32_t capacity = capacityOf(id);
    void* block = allocateOnSignalHeap(sizeof(Signal) + sizeof(Slot*) * capacity);
    if (block == nullptr) return nullptr;
    Slot** storage = reinterpret_cast<Slot**>(static_cast<Signal*>(block) + 1);
    Signal* signal = new (block) Signal(id, storage, capacity);
    signals_[count_++] = signal;
    return signal;
}

bool createSignalManager()
{
    if (gManager.load() != nullptr) return true;
    void* block = allocateOnSignalHeap(sizeof(SignalManagerImplement));
    if (block == nullptr) return false;
    gManager.store(new (block) SignalManagerImplement());
    return true;
}

void destroySignalManager()
{
    SignalManager* manager = gManager.exchange(nullptr);
    if (manager == nullptr) return;
    manager->~SignalManager();
    freeOnSignalHeap(manager);
}

SignalManager* getSignalManager() { return gManager.load(std::memory_order_acquire); }

void sendSignal(uint32_t id) { sendSignalWithContext(id, nullptr); }

void sendSignalWithContext(uint32_t id, SignalContext* context)
{
    SignalManager* manager = getSignalManager();
    if (manager == nullptr) return;
    if (Signal* signal = manager->findSignal(id)) signal->emitWithContext(context);
}

bool connectSlot(uint32_t id, Slot* slot)
{
    SignalManager* manager = getSignalManager();
    if (manager == nullptr || SignalManagerImplement::capacityOf(id) == 0) {
        Hw::debugPrint("signal %u: slot refused (no such signal)\n", id);
        return false;
    }
    Signal* signal = manager->getOrCreateSignal(id);
    if (signal == nullptr) return false;
    if (signal->connect(slot)) return true;
    Hw::debugPrint("signal %u: slot refused (all %u slots in use)\n", id, signal->capacity());
    return false;
}

bool disconnectSlot(uint32_t id, Slot* slot)
{
    SignalManager* manager = getSignalManager();
    if (manager == nullptr) return false;
    Signal* signal = manager->findSignal(id);
    return signal != nullptr && signal->disconnect(slot);
}
