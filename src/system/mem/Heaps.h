#pragma once
// The whole heap family.
#include "system/mem/Heap.h"
#include "system/mem/HeapFixed.h"
#include "system/mem/HeapHook.h"
#include "system/mem/HeapOneTime.h"
#include "system/mem/HeapPhysical.h"
#include "system/mem/HeapVariable.h"
