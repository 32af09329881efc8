#include "lib/script/ScriptContext.h"

#include <climits>
#include <cstring>
#include <type_traits>

#include "system/file/ErrorLog.h"

namespace lib {

namespace {

const uint8_t kHaltByte = 0;  // opcode 0: the return address of a started function
thread_local ScriptContext* tCurrent = nullptr;

// Truncation toward zero keeping the low 32 bits; not-a-number and values
// outside the 64-bit range give the integer-indefinite value's low word, 0.
uint32_t truncateToWord(double x)
{
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
    return uint32_t(uint64_t(int64_t(x)));
}

}  // namespace

// --- arguments -------------------------------------------------------------

bool ScriptArgs::pushWord(uint32_t word)
{
    if (words == nullptr || count >= capacity) return false;
    words[count++] = word;
    return true;
}

bool ScriptArgs::pushDouble(double value)
{
    return pushBlock(&value, sizeof value);
}

bool ScriptArgs::pushBlock(const void* source, size_t size)
{
    size_t need = (size + 3) / 4;
    if (words == nullptr || count > capacity || capacity - count < need) return false;
    if (need == 0) return true;
    words[count + need - 1] = 0;
    std::memcpy(words + count, source, size);
    count += uint32_t(need);
    return true;
}

// --- memory ----------------------------------------------------------------

float ScriptContext::floatValue() const
{
    float f;
    uint32_t w = word();
    std::memcpy(&f, &w, 4);
    return f;
}

double ScriptContext::doubleValue() const
{
    double d;
    std::memcpy(&d, &acc_, 8);
    return d;
}

void ScriptContext::setFloat(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    setWord(w);
}

void ScriptContext::setDouble(double d) { std::memcpy(&acc_, &d, 8); }

const ScriptContext::Segment* ScriptContext::segmentOf(uint32_t address, size_t size) const
{
    for (const Segment& s : segments_) {
        uint32_t offset = address - s.base;
        if (s.host != nullptr && offset < s.size && s.size - offset >= size) return &s;
    }
    return nullptr;
}

uint8_t* ScriptContext::access(uint32_t address, size_t size, bool store)
{
    if (fault_ != nullptr) return nullptr;
    const Segment* s = segmentOf(address, size);
    if (s == nullptr) {
        fault("address outside the script's memory");
        return nullptr;
    }
    if (store && !s->writable) {
        fault("store into read-only script memory");
        return nullptr;
    }
    return s->host + (address - s->base);
}

bool ScriptContext::read(uint32_t address, void* out, size_t size) const
{
    const Segment* s = segmentOf(address, size);
    if (s == nullptr) return false;
    std::memcpy(out, s->host + (address - s->base), size);
    return true;
}

bool ScriptContext::write(uint32_t address, const void* data, size_t size)
{
    const Segment* s = segmentOf(address, size);
    if (s == nullptr || !s->writable) return false;
    std::memcpy(s->host + (address - s->base), data, size);
    return true;
}

const uint8_t* ScriptContext::view(uint32_t address, size_t size) const
{
    const Segment* s = segmentOf(address, size);
    return s ? s->host + (address - s->base) : nullptr;
}

size_t ScriptContext::available(uint32_t address) const
{
    const Segment* s = segmentOf(address, 1);
    return s ? s->size - (address - s->base) : 0;
}

const char* ScriptContext::text(uint32_t address) const
{
    size_t n = available(address);
    if (n == 0) return nullptr;
    const uint8_t* p = view(address, 1);
    return std::memchr(p, 0, n) != nullptr ? reinterpret_cast<const char*>(p) : nullptr;
}

void ScriptContext::fault(const char* reason)
{
    if (fault_ == nullptr) fault_ = reason;
}

template <class T>
T ScriptContext::load(uint32_t address)
{
    T v{};
    if (const uint8_t* p = access(address, sizeof(T), false)) std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T>
void ScriptContext::store(uint32_t address, T value)
{
    if (uint8_t* p = access(address, sizeof(T), true)) std::memcpy(p, &value, sizeof(T));
}

// --- stack and operands ----------------------------------------------------

void ScriptContext::push(const void* data, uint32_t size)
{
    const Segment& s = segments_[kStackSeg];
    if (fault_ != nullptr) return;
    if (sp < s.base || sp - s.base > s.size || sp - s.base < size) {
        fault("stack overrun");
        return;
    }
    sp -= size;
    std::memcpy(s.host + (sp - s.base), data, size);
}

bool ScriptContext::moveSp(int64_t delta)
{
    const Segment& s = segments_[kStackSeg];
    int64_t next = int64_t(sp) + delta;
    if (fault_ != nullptr) return false;
    if (next < int64_t(s.base) || next > int64_t(s.base) + s.size) {
        fault("stack pointer outside the stack area");
        return false;
    }
    sp = uint32_t(next);
    return true;
}

uint32_t ScriptContext::popWord()
{
    uint32_t v = 0;
    uint32_t at = sp;
    if (moveSp(4)) std::memcpy(&v, segments_[kStackSeg].host + (at - segments_[kStackSeg].base), 4);
    return v;
}

float ScriptContext::popFloat()
{
    uint32_t w = popWord();
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

double ScriptContext::popDouble()
{
    double d = 0.0;
    uint32_t at = sp;
    if (moveSp(8)) std::memcpy(&d, segments_[kStackSeg].host + (at - segments_[kStackSeg].base), 8);
    return d;
}

template <class T>
T ScriptContext::fetch()
{
    T v = load<T>(ip);
    ip += sizeof(T);
    return v;
}

uint8_t ScriptContext::fetchU8() { return fetch<uint8_t>(); }
uint16_t ScriptContext::fetchU16() { return fetch<uint16_t>(); }
uint32_t ScriptContext::fetchU32() { return fetch<uint32_t>(); }
double ScriptContext::fetchF64() { return fetch<double>(); }
int32_t ScriptContext::fetchS8() { return fetch<int8_t>(); }
uint32_t ScriptContext::peekU32() { return load<uint32_t>(ip); }
int32_t ScriptContext::peekS8() { return load<int8_t>(ip); }

// --- start and run ---------------------------------------------------------

bool ScriptContext::start(const ScriptModule& module, uint32_t entry, void* stackBase, size_t stackSize,
                          const ScriptArgs* args)
{
    if (state != kStopped || !module.isLoaded()) return false;
    uint32_t argCount = args != nullptr ? args->count : 0;
    if (args != nullptr && (argCount > args->capacity || (argCount != 0 && args->words == nullptr))) return false;
    uint64_t need = uint64_t(argCount) * 4 + (entry != 0 ? 8 : 0);
    if (stackSize > ScriptSpace::kMaxStackSize || need > stackSize || (stackBase == nullptr && stackSize != 0))
        return false;

    segments_[kImageSeg] = {module.imageBase(), module.imageSize(), module.imageData(), true};
    segments_[kConstSeg] = {module.constBase(), module.constSize(), const_cast<uint8_t*>(module.constData()), false};
    segments_[kStackSeg] = {ScriptSpace::kStackTop - uint32_t(stackSize), uint32_t(stackSize),
                            static_cast<uint8_t*>(stackBase), true};
    segments_[kHaltSeg] = {ScriptSpace::kHaltAddress, 1, const_cast<uint8_t*>(&kHaltByte), false};
    fault_ = nullptr;
    acc_ = 0;  // 0.0
    fp = 0;
    sp = ScriptSpace::kStackTop;
    if (argCount != 0) push(args->words, argCount * 4);
    if (entry == 0) {
        ip = module.codeStart();
        fp = sp;
    } else {
        pushWord(ScriptSpace::kHaltAddress);
        pushWord(fp);
        ip = entry;
        fp = sp;
    }
    return true;
}

void ScriptContext::stop()
{
    state = kStopped;
    waitCount = 0;
    ip = 0;
}

ScriptContext* ScriptContext::current() { return tCurrent; }

uint32_t ScriptContext::run()
{
    if (ip == 0 || state == kSuspended) return 1;
    if (state == kWaiting && --waitCount > 0) return 1;
    state = kRunning;
    fault_ = nullptr;
    ScriptContext* saved = tCurrent;
    tCurrent = this;
    uint64_t steps = 0;
    uint32_t at = ip;
    while (state == kRunning) {
        at = ip;
        if (stepLimit_ != 0 && steps++ >= stepLimit_) {
            fault("step limit reached");
            break;
        }
        uint8_t op = fetchU8();
        if (fault_ != nullptr) break;
        step(op);
        if (fault_ != nullptr) break;
    }
    uint32_t result;
    if (fault_ != nullptr) {
        Hw::cErrorLog::instance().warning("script stopped at %08x: %s", at, fault_);
        stop();
        result = 1;
    } else {
        if (state == kStopped) {
            waitCount = 0;
            ip = 0;
        }
        result = word();
    }
    tCurrent = saved;
    return result;
}

void ScriptContext::call(uint32_t target, uint32_t returnAddress)
{
    pushWord(returnAddress);
    pushWord(fp);
    fp = sp;
    ip = target;
}

template <class T>
void ScriptContext::increment(bool pre, int32_t amount)
{
    uint32_t address = word();
    T old = load<T>(address);
    if (fault_ != nullptr) return;
    T now;
    if constexpr (std::is_floating_point_v<T>) {
        now = T(old + T(amount));
    } else {
        now = T(uint32_t(old) + uint32_t(amount));
    }
    store<T>(address, now);
    T v = pre ? now : old;
    if constexpr (std::is_same_v<T, float>) {
        setFloat(v);
    } else if constexpr (std::is_same_v<T, double>) {
        setDouble(v);
    } else if constexpr (std::is_signed_v<T>) {
        setWord(uint32_t(int32_t(v)));
    } else {
        setWord(uint32_t(v));
    }
}

void ScriptContext::step(uint8_t op)
{
    // Loads of the six types in their opcode order.
    auto loadKind = [this](int kind, uint32_t a) {
        switch (kind) {
        case 0: setWord(load<uint8_t>(a)); break;
        case 1: setWord(load<uint16_t>(a)); break;
        case 2: setWord(load<uint32_t>(a)); break;
        case 3: acc_ = load<uint64_t>(a); break;
        case 4: setWord(uint32_t(int32_t(load<int8_t>(a)))); break;
        default: setWord(uint32_t(int32_t(load<int16_t>(a)))); break;
        }
    };
    auto copy = [this](uint32_t to, uint32_t from, uint32_t n) {
        if (n == 0) return;
        const uint8_t* src = access(from, n, false);
        uint8_t* dst = access(to, n, true);
        if (src && dst) std::memmove(dst, src, n);
    };
    auto zero = [this](uint32_t to, uint32_t n) {
        if (n == 0) return;
        if (uint8_t* dst = access(to, n, true)) std::memset(dst, 0, n);
    };
    auto reserve = [this](uint32_t n) {
        if (moveSp(-int64_t(n)) && n != 0) {
            const Segment& s = segments_[kStackSeg];
            std::memset(s.host + (sp - s.base), 0, n);
        }
        setWord(n);
    };
    auto pushBlock = [this](uint32_t n) {
        uint32_t from = word();
        uint64_t rounded = (uint64_t(n) + 3) & ~uint64_t(3);
        const uint8_t* src = n ? access(from, n, false) : nullptr;
        if (fault_ != nullptr || !moveSp(-int64_t(rounded))) return;
        const Segment& s = segments_[kStackSeg];
        uint8_t* dst = s.host + (sp - s.base);
        if (n) std::memmove(dst, src, n);
        std::memset(dst + n, 0, size_t(rounded - n));
    };
    auto jump = [this](bool taken, bool wide) {
        uint32_t operand = ip;
        int32_t d = wide ? int32_t(fetchU32()) : fetchS8();
        if (taken && fault_ == nullptr) jumpTo(operand, d);
    };
    auto intDivide = [this](bool isSigned, bool remainder) {
        uint32_t r = word();
        uint32_t l = popWord();
        if (r == 0) {
            fault(remainder ? "integer remainder by zero" : "integer division by zero");
        } else if (isSigned) {
            int32_t sl = int32_t(l), sr = int32_t(r);
            if (sl == INT32_MIN && sr == -1) {
                fault("integer overflow in a division (INT_MIN / -1)");
            } else {
                setWord(uint32_t(remainder ? sl % sr : sl / sr));
            }
        } else {
            setWord(remainder ? l % r : l / r);
        }
    };

    switch (op) {
    case 0: state = kStopped; break;
    case 1: setWord(fetchU8()); break;
    case 2: setWord(fetchU16()); break;
    case 3:
    case 7: setWord(fetchU32()); break;
    case 4: setDouble(fetchF64()); break;
    case 5: setWord(0u - fetchU8()); break;
    case 6: setWord(0u - fetchU16()); break;
    case 8: setWord(fp + fetchU32()); break;
    case 9: setWord(fp + uint32_t(fetchS8())); break;
    case 10: case 11: case 12: case 13: case 14: case 15: {
        uint32_t a = fetchU32();
        loadKind(op - 10, a);
        break;
    }
    case 16: case 17: case 18: case 19: case 20: case 21: {
        uint32_t a = fp + fetchU32();
        loadKind(op - 16, a);
        break;
    }
    case 22: case 23: case 24: case 25: case 26: case 27: {
        uint32_t a = fp + uint32_t(fetchS8());
        loadKind(op - 22, a);
        break;
    }
    case 28: case 29: case 30: case 31: case 32: case 33: loadKind(op - 28, word()); break;
    case 34: store<uint8_t>(popWord(), uint8_t(word())); break;
    case 35: store<uint16_t>(popWord(), uint16_t(word())); break;
    case 36: store<uint32_t>(popWord(), word()); break;
    case 37: store<uint64_t>(popWord(), acc_); break;
    case 38: {
        uint32_t n = fetchU32();
        copy(popWord(), word(), n);
        break;
    }
    case 39: {
        uint32_t n = fetchU8();
        copy(popWord(), word(), n);
        break;
    }
    case 40: store<uint8_t>(word(), 0); break;
    case 41: store<uint16_t>(word(), 0); break;
    case 42: store<uint32_t>(word(), 0); break;
    case 43: store<uint64_t>(word(), 0); break;
    case 44: zero(word(), fetchU32()); break;
    case 45: zero(word(), fetchU8()); break;
    case 46: setFloat(float(int32_t(word()))); break;
    case 47: setDouble(double(int32_t(word()))); break;
    case 48: setFloat(float(double(word()))); break;
    case 49: setDouble(double(word())); break;
    case 50: setWord(truncateToWord(floatValue())); break;
    case 51: setDouble(double(floatValue())); break;
    case 52: setWord(truncateToWord(doubleValue())); break;
    case 53: setFloat(float(doubleValue())); break;
    case 54: setWord(word() != 0 ? 1 : 0); break;
    case 55: setWord(doubleValue() != 0.0 ? 1 : 0); break;
    case 56: setWord(popWord() + word()); break;
    case 57: setFloat(popFloat() + floatValue()); break;
    case 58: setDouble(popDouble() + doubleValue()); break;
    case 59: setWord(popWord() - word()); break;
    case 60: setFloat(popFloat() - floatValue()); break;
    case 61: setDouble(popDouble() - doubleValue()); break;
    case 62:
    case 63: setWord(popWord() * word()); break;
    case 64: setFloat(popFloat() * floatValue()); break;
    case 65: setDouble(popDouble() * doubleValue()); break;
    case 66: intDivide(false, false); break;
    case 67: intDivide(true, false); break;
    case 68: setFloat(popFloat() / floatValue()); break;
    case 69: setDouble(popDouble() / doubleValue()); break;
    case 70: intDivide(false, true); break;
    case 71: intDivide(true, true); break;
    case 72: setWord(popWord() >> (word() & 31)); break;
    case 73: setWord(uint32_t(int32_t(popWord()) >> (word() & 31))); break;
    case 74: setWord(popWord() << (word() & 31)); break;
    case 75: setWord(popWord() & word()); break;
    case 76: setWord(popWord() ^ word()); break;
    case 77: setWord(popWord() | word()); break;
    case 78: setWord(0u - word()); break;
    case 79: setFloat(-floatValue()); break;
    case 80: setDouble(-doubleValue()); break;
    case 81: setWord(~word()); break;
    case 82: {
        uint8_t mask = fetchU8();
        uint32_t a = word();
        uint8_t b = load<uint8_t>(a);
        if (fault_ != nullptr) break;
        setWord(b & mask);
        store<uint8_t>(a, uint8_t(b | mask));
        break;
    }
    case 83: increment<uint8_t>(true, fetchS8()); break;
    case 84: increment<uint16_t>(true, fetchS8()); break;
    case 85: increment<uint32_t>(true, fetchS8()); break;
    case 86: increment<float>(true, fetchS8()); break;
    case 87: increment<double>(true, fetchS8()); break;
    case 88: increment<int8_t>(true, fetchS8()); break;
    case 89: increment<int16_t>(true, fetchS8()); break;
    case 90: increment<uint32_t>(true, int32_t(fetchU32())); break;
    case 91: increment<uint8_t>(false, fetchS8()); break;
    case 92: increment<uint16_t>(false, fetchS8()); break;
    case 93: increment<uint32_t>(false, fetchS8()); break;
    case 94: increment<float>(false, fetchS8()); break;
    case 95: increment<double>(false, fetchS8()); break;
    case 96: increment<int8_t>(false, fetchS8()); break;
    case 97: increment<int16_t>(false, fetchS8()); break;
    case 98: increment<uint32_t>(false, int32_t(fetchU32())); break;
    case 99: setWord(popWord() == word()); break;
    case 100: setWord(popFloat() == floatValue()); break;
    case 101: setWord(popDouble() == doubleValue()); break;
    case 102: setWord(popWord() != word()); break;
    case 103: setWord(popFloat() != floatValue()); break;
    case 104: setWord(popDouble() != doubleValue()); break;
    case 105: setWord(int32_t(popWord()) < int32_t(word())); break;
    case 106: setWord(popFloat() < floatValue()); break;
    case 107: setWord(popDouble() < doubleValue()); break;
    case 108: setWord(int32_t(popWord()) <= int32_t(word())); break;
    case 109: setWord(popFloat() <= floatValue()); break;
    case 110: setWord(popDouble() <= doubleValue()); break;
    case 111: setWord(popWord() < word()); break;
    case 112: setWord(popWord() <= word()); break;
    case 113: setWord(int32_t(popWord()) > int32_t(word())); break;
    case 114: setWord(popFloat() > floatValue()); break;
    case 115: setWord(popDouble() > doubleValue()); break;
    case 116: setWord(int32_t(popWord()) >= int32_t(word())); break;
    case 117: setWord(popFloat() >= floatValue()); break;
    case 118: setWord(popDouble() >= doubleValue()); break;
    case 119: setWord(popWord() > word()); break;
    case 120: setWord(popWord() >= word()); break;
    case 121: setWord(word() == 0); break;
    case 122: jump(true, true); break;
    case 123: jump(word() == 0, true); break;
    case 124: jump(word() != 0, true); break;
    case 125: jump(true, false); break;
    case 126: jump(word() == 0, false); break;
    case 127: jump(word() != 0, false); break;
    case 128: {
        uint32_t target = fetchU32();
        call(target, ip);
        break;
    }
    case 129: {
        uint32_t index = fetchU32();
        uint32_t target = load<uint32_t>(sp + 4 * index);
        setWord(target);
        call(target, ip);
        break;
    }
    case 130: {
        const Segment& s = segments_[kStackSeg];
        if (fp < s.base || fp - s.base > s.size) {
            fault("frame pointer outside the stack area");
            break;
        }
        sp = fp;
        fp = popWord();
        ip = popWord();
        break;
    }
    case 131: {
        uint32_t token = fetchU32();
        if (fault_ != nullptr) break;
        ScriptNative native = nativeFromToken(token);
        if (native == nullptr) {
            fault("call of an address that is no native");
            break;
        }
        setWord(native(*this, sp));
        break;
    }
    case 132:
        waitCount = int32_t(word());
        if (waitCount != 0) state = kWaiting;
        break;
    case 133: reserve(fetchU32()); break;
    case 134: reserve(fetchU8()); break;
    case 135: pushWord(word()); break;
    case 136: push(&acc_, 8); break;
    case 137: pushBlock(fetchU32()); break;
    case 138: pushBlock(fetchU8()); break;
    case 139: moveSp(4); break;
    case 140: moveSp(8); break;
    case 141: moveSp(int32_t(fetchU32())); break;
    case 142: moveSp(fetchU8()); break;
    case 143: {
        uint32_t operand = ip;
        uint32_t table = fetchU32();
        if (fault_ != nullptr) break;
        const uint8_t* host = view(table, 4);
        int32_t d = 0;
        if (host == nullptr || !findSwitchTarget(host, available(table), word(), d)) {
            fault("switch table outside the script's memory");
            break;
        }
        jumpTo(operand, d);
        break;
    }
    default: break;  // not an opcode: skipped
    }
}

bool findSwitchTarget(const uint8_t* table, size_t size, uint32_t value, int32_t& displacement)
{
    auto word = [table](size_t at) {
        uint32_t v;
        std::memcpy(&v, table + at, 4);
        return v;
    };
    if (size < 8) return false;
    int32_t count = int32_t(word(0));
    if (count < 1) {
        displacement = int32_t(word(4));
        return true;
    }
    uint64_t end = 4 + uint64_t(count) * 8;
    if (end + 4 > size) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (word(4 + 8 * size_t(i)) == value) {
            displacement = int32_t(word(8 + 8 * size_t(i)));
            return true;
        }
    }
    displacement = int32_t(word(size_t(end)));
    return true;
}

}  // namespace lib
