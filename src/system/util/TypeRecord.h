#pragma once
// Type records of class families: each class has one static record that
// points at its parent class's record (null for the family's root). The
// records are constants, linked when the program is loaded, so they are in
// place before any code runs.
//
// Casts built on them: exact (the object's record is the wanted one) and
// kind-of (the wanted record lies on the chain from the object's record up).
struct TypeRecord {
    const TypeRecord* parent;
    const char* name;

    constexpr bool isKindOf(const TypeRecord* wanted) const
    {
        for (const TypeRecord* r = this; r; r = r->parent)
            if (r == wanted) return true;
        return false;
    }
};

// For families whose root declares `virtual const TypeRecord* getTypeInfo()`
// and whose classes declare `static const TypeRecord kType`.
template <class T, class Object>
T* exactCast(Object* object)
{
    return object && object->getTypeInfo() == &T::kType ? static_cast<T*>(object) : nullptr;
}

template <class T, class Object>
T* kindCast(Object* object)
{
    return object && object->getTypeInfo()->isKindOf(&T::kType) ? static_cast<T*>(object) : nullptr;
}
