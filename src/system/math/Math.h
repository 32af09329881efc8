#pragma once
// The whole math library: free functions that take their output as the first
// pointer argument, allocate nothing and keep no state (the random generators
// aside). Single precision throughout.
#include "system/math/Angle.h"
#include "system/math/Distance.h"
#include "system/math/EulerBlend.h"
#include "system/math/Matrix.h"
#include "system/math/Projection.h"
#include "system/math/Quaternion.h"
#include "system/math/Random.h"
#include "system/math/Types.h"
#include "system/math/Vector.h"
