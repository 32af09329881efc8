#pragma once
// The stack machine that runs compiled scripts of a loaded module: one
// accumulator, an operand stack growing downwards in a caller-supplied area,
// a frame pointer, calls to its own functions and to natives, and waits that
// suspend it for a number of runs. The host calls `start` once and then
// `run` (for example once per frame) until the script halts.
//
// The script sees a 32-bit address space (ScriptSpace): the module's image
// and constant segments, the stack area given to `start` and the halt byte.
// Every load, store, call, jump target and switch table goes through the
// segment table; an address outside the segments (or a store into a
// read-only one), a stack pointer outside the stack area, an integer
// division or remainder by zero or of INT_MIN by -1 stop the run: state 0,
// ip 0, the reason logged, and `run` answers 1.
#include <cstddef>
#include <cstdint>

#include "lib/script/ScriptModule.h"

namespace lib {

// The argument words given to `start`, in call order (word 0 is the first
// argument), in a caller-supplied array.
struct ScriptArgs {
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t* words = nullptr;

    bool pushWord(uint32_t word);
    bool pushDouble(double value);
    // Takes (size + 3) / 4 words, the last one padded with zeros.
    bool pushBlock(const void* source, size_t size);
};

class ScriptContext {
public:
    enum State : uint32_t { kStopped = 0, kRunning = 1, kWaiting = 2, kSuspended = 3 };

    // False when the state is not 0, the module holds no image, or the stack
    // (at most ScriptSpace::kMaxStackSize bytes) cannot hold the arguments
    // and, for an entry address, the return frame. Entry 0 starts the
    // module's top-level code; another entry is called as a function that
    // returns into the halt byte. The context maps the module's memory as it
    // is now: keep the module loaded (and the stack alive) while it runs.
    bool start(const ScriptModule& module, uint32_t entry, void* stackBase, size_t stackSize,
               const ScriptArgs* args);
    // 1 when nothing ran (no code, suspended, still waiting, or the run was
    // stopped by a fault); else the accumulator's low word.
    uint32_t run();
    void stop();

    // At most this many instructions per run (0: no limit); a run that
    // reaches it stops as a fault. Guards hosts against scripts that never
    // yield.
    void setStepLimit(uint64_t steps) { stepLimit_ = steps; }
    // Why the last run stopped early, or null.
    const char* faultReason() const { return fault_; }

    // The context being run on this thread, or null.
    static ScriptContext* current();

    // Registers.
    uint32_t word() const { return uint32_t(acc_); }
    float floatValue() const;
    double doubleValue() const;
    uint64_t accumulatorBits() const { return acc_; }
    uint32_t ip = 0;
    uint32_t sp = 0;
    uint32_t state = kStopped;
    int32_t waitCount = 0;
    uint32_t fp = 0;

    // Memory of the script space, for natives and the host. Reads of an
    // address outside the segments give false; writes to a read-only
    // segment too.
    bool read(uint32_t address, void* out, size_t size) const;
    bool write(uint32_t address, const void* data, size_t size);
    bool readWord(uint32_t address, uint32_t& out) const { return read(address, &out, 4); }
    // The NUL-terminated text at the address, or null when it does not end
    // inside its segment.
    const char* text(uint32_t address) const;
    // Host view of `size` bytes at the address, or null.
    const uint8_t* view(uint32_t address, size_t size) const;
    // Bytes from the address to the end of its segment (0 outside).
    size_t available(uint32_t address) const;

    // Stack and operand access of the running code (a fault stops the run).
    uint32_t popWord();
    float popFloat();
    double popDouble();
    uint8_t fetchU8();
    uint16_t fetchU16();
    uint32_t fetchU32();
    double fetchF64();
    int32_t fetchS8();
    uint32_t peekU32();
    int32_t peekS8();

private:
    struct Segment {
        uint32_t base = 0;
        uint32_t size = 0;
        uint8_t* host = nullptr;
        bool writable = false;
    };
    enum { kImageSeg, kStackSeg, kConstSeg, kHaltSeg, kSegCount };

    const Segment* segmentOf(uint32_t address, size_t size) const;
    uint8_t* access(uint32_t address, size_t size, bool store);
    void fault(const char* reason);
    void setWord(uint32_t w) { acc_ = (acc_ & 0xFFFFFFFF00000000ull) | w; }
    void setFloat(float f);
    void setDouble(double d);
    void push(const void* data, uint32_t size);
    void pushWord(uint32_t w) { push(&w, 4); }
    bool moveSp(int64_t delta);
    template <class T> T load(uint32_t address);
    template <class T> void store(uint32_t address, T value);
    template <class T> T fetch();
    void step(uint8_t op);
    void jumpTo(uint32_t operandAddress, int32_t displacement) { ip = operandAddress + uint32_t(displacement); }
    void call(uint32_t target, uint32_t returnAddress);
    template <class T> void increment(bool pre, int32_t amount);

    uint64_t acc_ = 0;
    Segment segments_[kSegCount];
    uint64_t stepLimit_ = 0;
    const char* fault_ = nullptr;
};

// The switch table at `table` (`size` bytes readable): a signed case count,
// pairs {u32 value, i32 displacement}, then the default displacement. The
// first equal value wins; else (or for a count below 1) the default. False
// when the table runs past the bytes.
bool findSwitchTarget(const uint8_t* table, size_t size, uint32_t value, int32_t& displacement);

// printf-style formatting of `format` into `out` (`outSize` bytes, always
// terminated, truncated when full) with the arguments taken from script
// stack words: d i o u x X c s take one word (s a script address read
// through `memory`; "(null)" when it names no text), e f g E G a double from
// two. A conversion runs from "%" to the first of those letters; one longer
// than 255 bytes, or one the formatter will not take (a "*", "$", "n" or any
// other conversion than "%%"), is written as text unformatted. A format
// ending inside a conversion stops there. Missing arguments read as 0.
// Returns the number of bytes written before the NUL.
size_t formatScriptText(char* out, size_t outSize, const char* format, const uint32_t* args, size_t argCount,
                        const ScriptContext* memory = nullptr);

}  // namespace lib
