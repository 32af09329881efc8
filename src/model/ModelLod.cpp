// Level of detail with hysteresis, the lost distance, view and shadow-
// cascade visibility, the close-camera fade and the "_param.bxm" keys.
#include "model/ModelLod.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "lib/xml/XmlBinary.h"
#include "model/ModelData.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"
#include "system/math/Matrix.h"

namespace {

float length3(const float v[4]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

float distance3(const Hw::cVec4& a, const Hw::cVec4& b)
{
    const float d[4] = {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
    return length3(d);
}

const float* asFloats(const Hw::cVec4& v) { return &v.x; }

void worldBox(const cModelBase& model, float max[4], float min[4])
{
    const float* c = asFloats(model.worldBoundsCentre);
    const float* e = asFloats(model.worldBoundsExtent);
    for (int k = 0; k < 3; ++k) {
        max[k] = c[k] + e[k];
        min[k] = c[k] - e[k];
    }
    max[3] = min[3] = 1.0f;
}

// A value text that parses as a number in full (surrounding blanks allowed).
bool parseFloat(const char* text, float* out)
{
    if (text == nullptr) return false;
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    *out = v;
    return true;
}

}  // namespace

// ---- state -------------------------------------------------------------------------------

void cModelLod::initialize(const cModelData* data, const float* setupFloats)
{
    *this = cModelLod{};
    if (setupFloats != nullptr) {
        std::copy(setupFloats, setupFloats + 3, thresholds);
        lostDistance = setupFloats[3];
    }
    highestLevel = data != nullptr ? data->highestLod : 0;
}

float cModelLod::screenSizeOf(float extentLength, float distance)
{
    if (distance == 0.0f) return std::numeric_limits<float>::infinity();
    return extentLength / (std::tan(kHalfViewTangentAngle) * distance) * 100.0f;
}

int32_t cModelLod::chooseLevel(float d, float size) const
{
    // The view angle always exceeds pi/6 here, so the lost distance holds.
    if (kViewAngle > 3.14159265f / 6.0f && lostDistance > 0.0f) {
        const float limit = level != -1 ? lostDistance : lostDistance * appearFactor;
        if (d > limit) return -1;
    }
    int32_t candidate = 2;
    for (int32_t i = 0; i < 3; ++i)
        if (size > thresholds[i]) {
            candidate = i;
            break;
        }
    int32_t chosen = candidate;
    if (level >= 0 && level <= 2) {
        if (candidate == level - 1 && !(size > kFinerFactor * thresholds[candidate])) chosen = level;
        if (candidate == level + 1 && !(size <= kCoarserFactor * thresholds[level])) chosen = level;
    }
    return std::min(chosen, highestLevel);
}

bool ModelLodView::takeCurrentCamera()
{
    const ModelHooks& hooks = modelHooks();
    if (hooks.getCurrentCamera == nullptr || !hooks.getCurrentCamera(&camera)) return false;
    cameraPosition = camera.position;
    return true;
}

namespace ModelLod {

// ---- parameters ------------------------------------------------------------------------

bool readModelParameters(cModel& model, const void* image, uint32_t size)
{
    if (model.meshCount == 0) return true;
    cXmlBinary xml;
    if (!xml.attach(image, size)) return false;
    const int32_t root = xml.getRoot();
    const int32_t n = xml.getChildCount(root);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t node = xml.getChild(root, i);
        const char* raw = xml.getNodeNameText(node);
        if (raw == nullptr) continue;
        char name[33];
        std::strncpy(name, raw, 32);
        name[32] = '\0';
        auto is = [&](const char* key) { return std::strcmp(name, key) == 0; };
        float f = 0.0f;
        int32_t v = 0;
        if (is("DistRate0") || is("DistRate1") || is("DistRate2")) {
            xml.getNodeValueF32(node, &f);
            if (f != 0.0f) model.lod.thresholds[name[8] - '0'] = f;
        } else if (is("LostDistRate")) {
            xml.getNodeValueF32(node, &f);
            model.lod.lostDistance = f;
        } else if (is("ShadowLOD")) {
            v = 255;
            xml.getNodeValueI32(node, &v);
            model.visibility.shadowLod = uint8_t(v);
        } else if (is("HemisphereNo")) {
            xml.getNodeValueI32(node, &v);
            model.hemisphereNo = v;
        } else if (is("ShadowCast")) {
            xml.getNodeValueI32(node, &v);
            model.setShadowCast(v != 0);
        } else if (is("CamAlpha")) {
            model.modelFlags |= cModelBase::kModelFadeAllowed;
        } else if (is("CamAlphaRate")) {
            float rate = kDefaultFadeRate;
            if (!parseFloat(xml.getNodeValueText(node), &rate)) rate = kDefaultFadeRate;
            model.fadeTargetRate = rate;
        } else if (is("InstallationFixed")) {
            xml.getNodeValueI32(node, &v);
            model.modelFlags = v ? model.modelFlags | cModelBase::kModelInstallationFixed
                                 : model.modelFlags & ~cModelBase::kModelInstallationFixed;
        } else if (is("UseCullAABB")) {
            xml.getNodeValueI32(node, &v);
            model.modelFlags = v ? model.modelFlags | cModelBase::kModelCullAabb
                                 : model.modelFlags & ~cModelBase::kModelCullAabb;
        } else if (is("EventLight")) {
            uint32_t u = 0;
            xml.getNodeValueU32(node, &u);
            model.eventLight = u;
        } else if (is("AnisotropicType")) {
            v = -1;
            xml.getNodeValueI32(node, &v);
            if (v == 0) model.anisotropy = 1;
            else if (v == 1) model.anisotropy = 2;
            else if (v == 2) model.anisotropy = 4;
        }
    }
    return true;
}

// ---- per-frame decisions -------------------------------------------------------------------

void updateBoundingBox(cModelBase& model, const Hw::cMatrix& m, bool axisAligned)
{
    float c[3] = {0.0f, 0.0f, 0.0f}, e[3] = {0.0f, 0.0f, 0.0f};
    if (model.modelData != nullptr)
        for (int k = 0; k < 3; ++k) {
            c[k] = model.modelData->centre[k];
            e[k] = model.modelData->extent[k];
        }
    float centre[3], extent[3];
    for (int k = 0; k < 3; ++k) {
        centre[k] = c[0] * m.m[0][k] + c[1] * m.m[1][k] + c[2] * m.m[2][k] + m.m[3][k];
        if (axisAligned)
            extent[k] = e[0] * std::fabs(m.m[0][k]) + e[1] * std::fabs(m.m[1][k]) + e[2] * std::fabs(m.m[2][k]);
        else
            extent[k] = std::fabs(e[0] * m.m[0][k] + e[1] * m.m[1][k] + e[2] * m.m[2][k]);
    }
    model.worldBoundsCentre = {{centre[0], centre[1], centre[2]}, 1.0f};
    model.worldBoundsExtent = {{extent[0], extent[1], extent[2]}, 0.0f};
}

void updateLod(cModelBase& model, const Hw::cVec4& cameraPosition, const cModelBase* source)
{
    cModelLod& lod = model.lod;
    if (source != nullptr) {
        lod.level = std::min(lod.highestLevel, source->lod.level);
        return;
    }
    const float d = distance3(model.worldBoundsCentre, cameraPosition);
    const float size = cModelLod::screenSizeOf(length3(asFloats(model.worldBoundsExtent)), d);
    lod.screenSize = size;
    if (lod.enabled) lod.level = lod.chooseLevel(d, size);
}

void testVisibility(cModel& model, const ModelLodView& view)
{
    cModelVisibility& vis = model.visibility;
    if (!(model.modelFlags & cModelBase::kModelSetUp) || (view.frameFlags & ModelLodView::kFrameNoTests)) {
        vis.outside = vis.far = 0;
        return;
    }
    const ModelHooks& hooks = modelHooks();
    bool inside = false;
    if (model.modelFlags & cModelBase::kModelCullAabb) {
        float max[4], min[4];
        worldBox(model, max, min);
        inside = hooks.testFrustumBox && hooks.testFrustumBox(view.camera.frustum, max, min);
    } else {
        inside = hooks.testFrustumSphere && hooks.testFrustumSphere(view.camera.frustum,
                                                                      asFloats(model.worldBoundsCentre),
                                                                      length3(asFloats(model.worldBoundsExtent)));
    }
    vis.outside = inside ? 0 : 1;
    if (inside)
        vis.far = distance3(view.cameraPosition, model.worldBoundsCentre) >= cModelVisibility::kFarDistance ? 1 : 0;
}

void testShadowCascades(cModel& model, const ModelLodView& view)
{
    cModelVisibility& vis = model.visibility;
    if (!(model.modelFlags & cModelBase::kModelSetUp) || (view.frameFlags & ModelLodView::kFrameNoTests)) {
        vis.cascadeMask = 0;
        return;
    }
    vis.cascadeMask = 0xFF;
    if (vis.shadowLod < 255 && model.lod.level > int32_t(vis.shadowLod)) return;
    const float r = length3(asFloats(model.worldBoundsExtent));
    const float d = distance3(view.cameraPosition, model.worldBoundsCentre);
    if (r <= cModelVisibility::kSmallRadius && d > cModelVisibility::kSmallDistance) return;
    if (r <= cModelVisibility::kMediumRadius && d > cModelVisibility::kMediumDistance) return;
    const ModelHooks& hooks = modelHooks();
    const bool box = (model.modelFlags & cModelBase::kModelCullAabb) != 0;
    float max[4], min[4];
    if (box) worldBox(model, max, min);
    for (uint32_t k = 0; view.cascades != nullptr && k < view.cascadeCount && k < 7; ++k) {
        const bool in = box ? hooks.testCascadeBox && hooks.testCascadeBox(view.cascades[k], max, min)
                            : hooks.testCascadeSphere &&
                                  hooks.testCascadeSphere(view.cascades[k], asFloats(model.worldBoundsCentre), r);
        if (in) vis.cascadeMask &= uint8_t(~((1u << k) | cModelVisibility::kNoCascade));
    }
}

bool closeCameraHit(const cModel& model, const ModelLodView& view)
{
    const ModelHooks& hooks = modelHooks();
    if (hooks.testSphereBox == nullptr) return false;
    const bool target = (model.fadeTestMode & kFadeCameraTarget) != 0;
    const float r = (view.hasPlayerBox && !target) ? 2.0f : view.camera.nearRadius;
    const float* cam = asFloats(view.camera.position);
    if (target || (model.fadeTestMode & kFadeCameraNear)) {
        // A box around the model (camera-target) or the camera (camera-near).
        float max[4], min[4];
        const Hw::cVec4 at = target ? model.position
                                    : Hw::cVec4{{view.camera.matrix.m[3][0], view.camera.matrix.m[3][1],
                                                 view.camera.matrix.m[3][2]},
                                                1.0f};
        const float xz = target ? 0.35f : 0.42f, top = target ? 0.9f : 0.45f;
        max[0] = at.x + xz, min[0] = at.x - xz;
        max[1] = at.y + top, min[1] = at.y - 0.85f;
        max[2] = at.z + xz, min[2] = at.z - xz;
        max[3] = min[3] = 1.0f;
        return hooks.testSphereBox(cam, r, max, min);
    }
    // No mode: a mesh between the camera and the player, or a mesh the
    // camera's sphere touches.
    Hw::cVec4 point = view.camera.position;
    if (!view.hasPlayerBox) {
        Hw::cMatrix inverse;
        MatrixInverse(&inverse, view.camera.matrix);
        const Hw::cVec4& p = view.camera.position;
        float q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = p.x * inverse.m[0][k] + p.y * inverse.m[1][k] + p.z * inverse.m[2][k] + inverse.m[3][k];
        point = {{q[0], q[1], q[2]}, 1.0f};
    }
    float playerCentre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (view.hasPlayerBox)
        for (int k = 0; k < 3; ++k) playerCentre[k] = (view.playerMax[k] + view.playerMin[k]) * 0.5f;
    for (uint32_t m = 0; model.meshes != nullptr && m < model.meshCount; ++m) {
        const cMesh& mesh = model.meshes[m];
        if (mesh.record == nullptr || mesh.materialCount == 0) continue;
        float max[4], min[4];
        const float* pos = asFloats(model.position);
        for (int k = 0; k < 3; ++k) {
            max[k] = mesh.record->max[k] + pos[k];
            min[k] = mesh.record->min[k] + pos[k];
        }
        max[3] = min[3] = 1.0f;
        const bool hit = view.hasPlayerBox
                             ? hooks.testSegmentBox && hooks.testSegmentBox(cam, playerCentre, max, min)
                             : hooks.testSphereBox(asFloats(point), r, max, min);
        if (hit) return true;
    }
    return false;
}

void updateFade(cModel& model, const ModelLodView& view, const cModel* source)
{
    if (source != nullptr) {
        model.drawRate = source->drawRate;
        return;
    }
    if (!(model.modelFlags & cModelBase::kModelFadeAllowed) && model.drawRate >= 1.0f) {
        model.drawRate = 1.0f;
        return;
    }
    if (view.frameFlags & ModelLodView::kFrameNoFade) {
        model.drawRate = 1.0f;
        return;
    }
    const float target = closeCameraHit(model, view) ? model.fadeTargetRate : 1.0f;
    float rate = model.drawRate;
    if (rate < target) rate = std::min(rate + kFadeStep, target);
    else if (rate > target) rate = std::max(rate - kFadeStep, target);
    model.drawRate = std::clamp(rate, 0.0f, 1.0f);
}

void resetFrame(cModel& model)
{
    model.visibility.outside = 1;
    model.visibility.far = 1;
    model.visibility.cascadeMask = 0xFF;
    model.modelFlags |= cModelBase::kModelCulled;
    model.lod.enabled = model.meshCount != 0;
}

bool updateFrame(cModel& model, const ModelLodView& view, const cModel* source, bool isPlayerModel)
{
    const ModelHooks& hooks = modelHooks();
    if (isPlayerModel && (model.modelFlags & cModelBase::kModelFadeAllowed)) {
        const bool near = hooks.isPhaseGroupD && hooks.isPhaseGroupD();
        model.fadeTestMode |= near ? kFadeCameraNear : kFadeCameraTarget;
    }
    const bool changed = (model.modelFlags & cModelBase::kModelMatricesChanged) != 0;
    if (changed) updateBoundingBox(model, model.worldMatrix, (model.modelFlags & cModelBase::kModelCullAabb) != 0);
    bool culled = true;
    if (model.lod.enabled) {
        updateLod(model, view.cameraPosition, source);
        if (model.lod.level != -1) {
            testVisibility(model, view);
            const bool special = (model.drawFlags & cModelBase::kDrawRadarLayer) || model.specialDrawMode != 0xFF ||
                                 !(model.modelFlags & cModelBase::kModelDrawn);
            if (!special) testShadowCascades(model, view);
            culled = model.visibility.outside && model.visibility.far &&
                     (model.visibility.cascadeMask & cModelVisibility::kNoCascade);
        }
    }
    if (culled) {
        model.modelFlags |= cModelBase::kModelCulled;
        return false;
    }
    model.modelFlags &= ~cModelBase::kModelCulled;
    updateFade(model, view, source);
    if (changed) model.palette.build(model);
    model.updateMeshColours(model.drawRate, view.tintTable, view.tintCount);
    return true;
}

}  // namespace ModelLod
