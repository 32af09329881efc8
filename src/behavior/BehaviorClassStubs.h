#pragma once
// The per-class family every registered actor class carries: its class
// record (parent-linked to its base's), the accessor that answers it and the
// create function the registry points at. A class body opens with
// BEHAVIOR_CLASS_STUBS(); one source file defines the family with
// BEHAVIOR_CLASS_STUBS_DEFINE(Class, Base).
#include "behavior/BehaviorHeaps.h"
#include "model/Obj.h"

#define BEHAVIOR_CLASS_STUBS()                                                   \
public:                                                                          \
    static const ObjClassInfo kClassInfo;                                        \
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }    \
    static Behavior* create(Hw::cHeap* heap);

#define BEHAVIOR_CLASS_STUBS_DEFINE(Class, Base)            \
    const ObjClassInfo Class::kClassInfo{&Base::kClassInfo}; \
    Behavior* Class::create(Hw::cHeap* heap) { return createOnHeap<Class>(heap); }
