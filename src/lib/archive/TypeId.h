#pragma once
// Type ids: a 32-bit number naming a value type during one run. The twelve
// scalar types have fixed ids (bool 1 ... double 12); id 0 marks a node that
// carries no single typed value. Every other type takes the next value of one
// program-wide counter (first value 13) on its first request and keeps it.
// Ids depend on the order of first use and are never written to a file.
//
// The counter is atomic and each type's slot is set once under the
// language's guard for function-local statics, so first requests may come
// from several threads at once and still never share an id.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace lib {

inline constexpr uint32_t kTypeIdNone = 0;
inline constexpr uint32_t kFirstCounterTypeId = 13;

// A source of type ids: 13, 14, 15 ... The program-wide one is
// typeIdCounter(); tests make their own.
class TypeIdCounter {
public:
    uint32_t next() { return next_.fetch_add(1, std::memory_order_relaxed); }
    uint32_t peek() const { return next_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> next_{kFirstCounterTypeId};
};

TypeIdCounter& typeIdCounter();

template <class T>
struct TypeIdOf {
    static uint32_t get()
    {
        static const uint32_t id = typeIdCounter().next();
        return id;
    }
};

#define QTX_FIXED_TYPE_ID(T, ID)                         \
    template <>                                          \
    struct TypeIdOf<T> {                                 \
        static constexpr uint32_t get() { return (ID); } \
    }
QTX_FIXED_TYPE_ID(bool, 1);
QTX_FIXED_TYPE_ID(char, 2);
QTX_FIXED_TYPE_ID(signed char, 3);
QTX_FIXED_TYPE_ID(unsigned char, 4);
QTX_FIXED_TYPE_ID(short, 5);
QTX_FIXED_TYPE_ID(unsigned short, 6);
QTX_FIXED_TYPE_ID(int, 7);
QTX_FIXED_TYPE_ID(unsigned int, 8);
QTX_FIXED_TYPE_ID(long long, 9);
QTX_FIXED_TYPE_ID(unsigned long long, 10);
QTX_FIXED_TYPE_ID(float, 11);
QTX_FIXED_TYPE_ID(double, 12);
#undef QTX_FIXED_TYPE_ID

// The id of T (const and volatile ignored).
template <class T>
inline uint32_t getTypeId()
{
    return TypeIdOf<std::remove_cv_t<T>>::get();
}

}  // namespace lib
