#pragma once
// Model draw submission: each visible model turns its current detail
// level's draw list into draw records (consecutive batches of one material,
// bone map, parameter, part and colours merged into runs), chooses their
// sub-layers and sort keys, registers them in the scene's ordering table
// through the model hooks, and supplies the draw callbacks that set the
// shader constants and render states and issue the batches.
#include <cstdint>

#include "hw/device/OtManager.h"
#include "hw/shader/ShaderSettingRegistry.h"

class cModel;
class cModelBase;
class cModelMaterial;
class cMesh;
class cParts;
class cModelGeometry;

// One draw list entry (16 bytes in the file).
struct ModelDrawListEntry {
    uint32_t batch;
    uint32_t mesh;
    uint16_t material;
    uint16_t boneMap;
    uint8_t parameter;
    uint8_t enabled;
};

struct ModelDrawState;

// What a draw callback receives.
struct ModelDrawItem {
    ModelDrawState* context = nullptr;
    const cMesh* mesh = nullptr;
    cModelMaterial* material = nullptr;
    const cParts* part = nullptr;
    int32_t blendMode = -1;
    int32_t parameterIndex = -1;
    uint32_t boneMap = 0;
    uint32_t firstBatch = 0;
    uint32_t batchCount = 0;
    const float* parameters = nullptr;
    int32_t parameterCount = 0;
    int32_t query = -1;
    bool special = false;
};

struct ModelDrawRecord {
    static constexpr uint8_t kNotDrawn = 0, kOpaque = 1, kTranslucent = 2;
    uint32_t materialIndex = 0;
    uint8_t kind = kNotDrawn;
    bool shadow = false;
    ModelDrawItem item;
};

// The model's draw context and its records.
struct ModelDrawState {
    cModel* model = nullptr;
    const cModelGeometry* geometry = nullptr;
    ShaderDrawContext shader;
    uint32_t tintIndex = 0;
    uint32_t anisotropy = 0;
    int32_t stencilReference = -1;
    uint32_t word = 0;
    uint32_t option400000 = 0;
    float farDistance = 1000.0f;
    int32_t lightIndex = -1;
    ModelDrawRecord* records = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
    // Occlusion results of the last frame.
    bool anyPixels = true;
    bool manyPixels = true;
};

// The renderer's answers the submission and the callbacks read.
struct ModelDrawView {
    // The camera's first frustum plane: the depth of p is plane . (p, 1).
    float depthPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float cameraPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The two view matrices of the frame (constants 20 and 24).
    float viewMatrices[2][16] = {};
    // The global light scale (deferred constant 184) and the default
    // carrying-part vector (pixel constant 181).
    float lightScale[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float defaultPartVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The lights the light constants come from: position, colour.
    const float (*lights)[2][4] = nullptr;
    uint32_t lightCount = 0;
    float frameTime = 1.0f / 60.0f;
};

namespace ModelDraw {

// Renderer mode bits (ModelHooks::rendererModes).
inline constexpr uint32_t kModeFirst = 0x1;
inline constexpr uint32_t kModeSecond = 0x2;
inline constexpr uint32_t kModeLateEarly = 0x4;
inline constexpr uint32_t kModeEveryModelEarly = 0x8;
inline constexpr uint32_t kModeDeferred = 0x10;
inline constexpr uint32_t kModeAlphaPass = 0x20;
inline constexpr uint32_t kModeNoAlpha = 0x40;
inline constexpr uint32_t kModeGBufferPass = 0x80;

// Draw flag bits this code reads beyond those of cModelBase.
inline constexpr uint32_t kDrawShadowList = 0x1;
inline constexpr uint32_t kDrawHidden = 0x8;
inline constexpr uint32_t kDrawQueries = 0x80;
inline constexpr uint32_t kDrawQueriesIssued = 0x100;
inline constexpr uint32_t kDrawMaterialPending = 0x200;
inline constexpr uint32_t kDrawNoFarBit = 0x400;
inline constexpr uint32_t kDrawSpecialFirst = 0x800;
inline constexpr uint32_t kDrawSpecialMaterial = 0x80000;

// Sub-layers the submission names.
inline constexpr uint32_t kSubLayerOpaque = 64, kSubLayerTranslucent = 81, kSubLayerTranslucentMaterial = 66;
inline constexpr uint32_t kSubLayerCategory = 27, kSubLayerCategoryDepth = 28, kSubLayerRadar = 102;
inline constexpr uint32_t kSubLayerVelocity = 73;
inline constexpr uint32_t kSubLayerDepthPlayer = 26, kSubLayerDepth = 28, kSubLayerDepthEarly = 21;
inline constexpr uint32_t kQueryNotReadyPixels = 50, kQueryManyPixels = 20;

void setView(const ModelDrawView& view);
const ModelDrawView& view();

// The model's draw state, made on first use with room for the longest of
// the three detail lists plus the shadow list; null when the model has no
// model data or the allocation fails.
ModelDrawState* drawState(cModel& model);
// Frees the records' queries and the state.
void releaseState(cModel& model);

uint32_t depthKey(float distance, bool noFarBit);
uint32_t shadowKey(float distance, float nearDistance, float farDistance);
// The blend function of a record's blend mode: source, destination, op.
void blendFunctionOfMode(int32_t mode, uint32_t out[3]);

void prepare(cModel& model, uint32_t frameFlags);
// Builds the records of the current level (queries from draw flag 0x80).
void buildRecords(cModel& model);
void submit(cModel& model, uint32_t frameFlags, const uint8_t* cascadeOrder = nullptr);
void submitPrepared(cModel& model, uint32_t frameFlags);
bool collectDrawItems(cModel& model, ModelDrawItem* out, uint32_t capacity, const uint8_t* selection,
                      uint32_t meshCount, uint32_t* written = nullptr);
void freeQueries(ModelDrawState& state);

// The draw callbacks.
void mainCallback(Hw::_OT_INFO* info, void* item);
void depthCallback(Hw::_OT_INFO* info, void* item);
void shadowCallback(Hw::_OT_INFO* info, void* item);
void velocityCallback(Hw::_OT_INFO* info, void* item);
void stencilCallback(Hw::_OT_INFO* info, void* item);
// Draws an item's run of batches (current and, with `previous`, the
// previous bone matrices).
void drawRun(const ModelDrawItem& item, bool previous);

}  // namespace ModelDraw
