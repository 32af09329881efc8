#pragma once
// Everything of serializable values: the holder, the scalar and non-scalar
// kinds, parameter sets and the type registry.
#include "lib/serialize/MetaParam.h"
#include "lib/serialize/ScalarValues.h"
#include "lib/serialize/SerializableAny.h"
#include "lib/serialize/TypeRegistry.h"
#include "lib/serialize/ValueKinds.h"
