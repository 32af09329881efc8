#include "hw/device/ShaderSetting.h"

#include "hw/device/Shader.h"
#include "system/math/Matrix.h"

#include <initializer_list>
#include "system/math/Projection.h"
#include "system/math/Vector.h"

#include <cmath>

namespace Hw {

ViewSlot::ViewSlot() : eye{}, target{}, up{}, vector{}
{
    for (cMatrix* m : {&projection, &view, &viewProjection, &projection2, &view2, &viewProjection2, &extra})
        MatrixIdentity(m);
}

namespace {

struct Views {
    ViewSlot slots[kViewSlots];
    CurrentView current;
    ShadowView shadow;
    ScreenPassCamera screen;
    uint64_t updates = 0;
};
Views& views()
{
    static Views v;
    return v;
}

void copyFrom(ViewSlot& slot, const CameraProjFields& c)
{
    slot.projection = c.projection;
    slot.view = c.view;
    slot.viewProjection = c.viewProjection;
    slot.projection2 = c.projection2;
    slot.view2 = c.view2;
    slot.viewProjection2 = c.viewProjection2;
    slot.extra = c.extra;
    slot.eye = c.eye;
    slot.target = c.target;
    slot.up = c.up;
    slot.vector = c.vector;
}

// The mirror camera (camera 4) from camera 0.
void updateMirror()
{
    CameraProjFields* camera0 = Scene::cameraProj(0);
    CameraProjFields* camera4 = Scene::cameraProj(4);
    if (!camera0 || !camera4 || camera0 == camera4) return;
    const MirrorResult m = mirrorCamera(*camera0, Scene::mirror());
    camera4->up = m.up;
    camera4->clip[0] = m.clip;
    const cVec3 up{0.0f, 1.0f, 0.0f};
    MatrixLookAtRH(&camera4->view, m.eye, m.target, up);
    camera4->eye = m.eye;
    camera4->target = m.target;
    camera4->word = camera0->word;
    camera4->projection = camera0->projection;
    MatrixMultiply(&camera4->viewProjection, camera4->view, camera4->projection);
    MatrixMultiply(&camera4->viewProjection2, camera4->view2, camera4->projection2);
    Scene::refreshCamera(4);
}

}  // namespace

cVec4 viewDirection(const cVec4& eye, const cVec4& target)
{
    cVec4 d;
    d.x = target.x - eye.x;
    d.y = target.y - eye.y;
    d.z = target.z - eye.z;
    d.w = target.w - eye.w;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return d;
    const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
    if (lengthSq > 0.0f && !std::isnan(d.x) && !std::isnan(d.y) && !std::isnan(d.z)) {
        const float inv = 1.0f / std::sqrt(lengthSq);
        d.x *= inv;
        d.y *= inv;
        d.z *= inv;
    } else {
        d.x = 0.0f;
        d.y = 1.0f;
        d.z = 0.0f;
    }
    return d;
}

MirrorResult mirrorCamera(const CameraProjFields& c0, const SceneMirror& mirror)
{
    MirrorResult r{c0.eye, c0.target, c0.up, c0.clip[0]};
    const cVec4& p = mirror.plane;
    if (p.w == 0.0f) {
        r.eye.y = c0.eye.y - (c0.eye.y - p.y) * 2.0f;
        r.target.y = c0.target.y - (c0.target.y - p.y) * 2.0f;
        r.up.x = -c0.up.x;
        r.up.z = -c0.up.z;
        return r;
    }
    cMatrix rotation;
    const cVec3 angles{mirror.orientation.x, mirror.orientation.y, mirror.orientation.z};
    MatrixFromEuler(&rotation, angles, 5);
    cVec3 n;
    Vec3TransformVector(&n, cVec3{0.0f, 0.0f, -1.0f}, rotation);
    const float lengthSq = Vec3LengthSq(n);
    if (lengthSq > 0.0f) Vec3Scale(&n, n, 1.0f / std::sqrt(lengthSq));
    else n = cVec3{0.0f, 1.0f, 0.0f};
    auto reflect = [&](const cVec4& v) {
        // q: v's projection on the plane; v - (v - q) * 2 (all four).
        const float d = (v.x - p.x) * n.x + (v.y - p.y) * n.y + (v.z - p.z) * n.z;
        cVec4 q;
        q.x = v.x - d * n.x;
        q.y = v.y - d * n.y;
        q.z = v.z - d * n.z;
        q.w = v.w;
        cVec4 out;
        out.x = v.x - (v.x - q.x) * 2.0f;
        out.y = v.y - (v.y - q.y) * 2.0f;
        out.z = v.z - (v.z - q.z) * 2.0f;
        out.w = v.w - (v.w - q.w) * 2.0f;
        return out;
    };
    r.eye = reflect(c0.eye);
    r.target = reflect(c0.target);
    r.clip = c0.clip[0] + mirror.bias;
    return r;
}

bool setView(int slot)
{
    if (slot < 0 || slot >= kViewSlots) return false;
    Views& v = views();
    const ViewSlot& s = v.slots[slot];
    CurrentView& c = v.current;
    c.slot = slot;
    c.projection = &s.projection;
    c.view = &s.view;
    c.viewProjection = &s.viewProjection;
    c.projection2 = &s.projection2;
    c.view2 = &s.view2;
    c.viewProjection2 = &s.viewProjection2;
    c.extra = &s.extra;
    c.eye = s.eye;
    c.target = s.target;
    c.up = s.up;
    c.vector = s.vector;
    MatrixTranspose(&c.viewT, s.view);
    MatrixTranspose(&c.projectionT, s.projection);
    MatrixTranspose(&c.viewProjectionT, s.viewProjection);
    c.direction = viewDirection(s.eye, s.target);
    return true;
}

bool setView() { return setView(0); }
void reapplyView() { setView(views().current.slot); }

bool uploadView()
{
    const CurrentView& c = views().current;
    if (!c.view) setView(0);
    bool ok = true;
    for (bool vertex : {true, false}) {
        auto put = [&](uint32_t reg, const cMatrix& m) {
            ok = (vertex ? setVertexShaderMatrix(reg, m) : setPixelShaderMatrix(reg, m)) && ok;
        };
        put(kViewRegister, *c.view);
        put(kProjectionRegister, *c.projection);
        put(kViewProjectionRegister, *c.viewProjection);
        put(kSecondProjectionRegister, *c.projection2);
    }
    return setVertexShaderMatrix(kExtraMatrixRegister, *c.extra) && ok;
}

uint32_t updateViews()
{
    Views& v = views();
    ++v.updates;
    const uint32_t flags = Scene::renderFlags();
    if (flags & SceneRenderFlag::kReflection) updateMirror();
    static constexpr int kSource[6] = {0, 0, 1, 2, 3, 4};
    for (int slot = 0; slot < 6; ++slot)
        if (const CameraProjFields* c = Scene::cameraProj(kSource[slot])) copyFrom(v.slots[slot], *c);
    if (const CameraProjFields* c0 = Scene::cameraProj(0)) {
        v.screen.clip[0] = c0->clip[0];
        v.screen.clip[1] = c0->clip[1];
        v.screen.scalars[0] = c0->scalars[0];
        v.screen.scalars[1] = c0->scalars[1];
    }
    if (flags & SceneRenderFlag::kShadowRefresh) {
        v.shadow.words[0] = v.shadow.words[1] = 0;
        SceneMainLight light;
        if (Scene::mainLight(&light)) {
            v.shadow.direction = light.direction;
            v.shadow.second = cVec4{};
            v.shadow.second.w = 1.0f;
        }
        Scene::shadowScalars(v.shadow.scalars);
        reapplyView();
    }
    return 1;
}

const cMatrix* getView()
{
    if (!views().current.view) setView(0);
    return views().current.view;
}
const cMatrix* getViewProjection()
{
    if (!views().current.viewProjection) setView(0);
    return views().current.viewProjection;
}
const cVec4& getEyePosition() { return views().current.eye; }
const cVec4& getViewDirection() { return views().current.direction; }
const CurrentView& currentView() { return views().current; }
ViewSlot& viewSlot(int slot) { return views().slots[slot < 0 || slot >= kViewSlots ? 0 : slot]; }
const ShadowView& shadowView() { return views().shadow; }
const ScreenPassCamera& screenPassCamera() { return views().screen; }
uint64_t viewUpdateCount() { return views().updates; }

void resetViews()
{
    Views& v = views();
    for (ViewSlot& s : v.slots) s = ViewSlot();
    v.shadow = ShadowView{};
    v.screen = ScreenPassCamera{};
    setView(0);
}

}  // namespace Hw
