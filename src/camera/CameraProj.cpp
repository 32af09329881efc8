#include "camera/CameraProj.h"

#include "hw/device/Device.h"
#include "system/math/Matrix.h"
#include "system/math/Projection.h"

namespace Hw {

CameraProj::CameraProj()
{
    MatrixPerspectiveFov(&projection, fovY, 16.0f / 9.0f, nearZ, farZ, 0.0f, 0.0f);
    MatrixIdentity(&view);
}

void CameraProj::screenToWorld(cVec3* out, const cVec3& screen, const cMatrix& viewMatrix) const
{
    Viewport viewport{0, 0, getRenderTargetWidth(), getRenderTargetHeight()};
    ScreenToWorld(out, screen, viewport, projection, viewMatrix);
}

}  // namespace Hw
