#pragma once
// The model chain under every actor: cParts (one transform record) ->
// cModelBase (a model: root transform, part records, palette, model data) ->
// cModel (cut work, light values, animated parameters) -> cObj (a game
// object: id, file package, collision system group, effect, entity link).
// The model's own cParts base is the root of its part hierarchy.
#include <cstdint>

#include "lib/xml/XmlBinary.h"
#include "model/ModelLod.h"
#include "system/file/FilePackage.h"
#include "system/math/Types.h"

namespace Hw {
class cLockableTexture;
class cTexture;
}
class cModelData;
class cModelBase;
class cObj;
class cEspControler;
class Entity;
class cMesh;
struct ObjCreateRecord;
struct SetInfo;
struct ModelBuildOptions;
struct ModelImages;
class cModelMaterial;
struct ModelDrawState;
struct MaterialTextureList;
struct ShaderDrawContext;
class RigidBodyList;

// One transform record; a model is the root record of its own hierarchy.
class cParts {
public:
    // Part flag bits.
    static constexpr uint16_t kFlagEuler = 0x1;          // rotation from the Euler angles
    static constexpr uint16_t kFlagNoQuaternion = 0x2;  // no quaternion from the Euler angles
    static constexpr uint16_t kFlagPhysicsDriven = 0x4;  // the matrix is set from outside
    static constexpr uint16_t kFlagNoPose = 0x8;         // the pose evaluation leaves the part alone
    static constexpr uint16_t kFlagChanged = 0x10;       // needs update
    static constexpr uint16_t kFlagUpdated = 0x20;       // updated in this pass
    static constexpr uint16_t kFlagExtraFirst = 0x40;    // extra matrix before the part's own
    static constexpr uint16_t kFlagNoRigOperator = 0x80;  // rig operators leave the part alone
    static constexpr uint16_t kFlagNoCrossFade = 0x1000;
    static constexpr uint16_t kFlagUnscaledPosition = 0x2000;
    static constexpr uint16_t kFlagNoQuaternion2 = 0x4000;
    static constexpr uint16_t kFlagExternal2 = 0x8000;

    cParts() = default;
    virtual ~cParts() = default;

    // The world matrix and accumulated scale from position, rotation (or
    // Euler angles), scale, the parent and the attached matrix.
    void updateMatrix();
    // Copies matrix, position, rotation, scale, angles and part number; the
    // flags become 0, or the source's 0x4 when keepFlag4 is set.
    void copyFrom(const cParts& source, bool keepFlag4);
    // The quaternion of the Euler angles, unless flag 0x2 or 0x4000.
    void updateQuaternion();

    Hw::cMatrix worldMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Hw::cVec4 position{{0.0f, 0.0f, 0.0f}, 1.0f};
    Hw::cVec4 rotation{{0.0f, 0.0f, 0.0f}, 1.0f};  // quaternion
    Hw::cVec4 scale{{1.0f, 1.0f, 1.0f}, 0.0f};
    Hw::cVec4 accumulatedScale{{1.0f, 1.0f, 1.0f}, 0.0f};
    Hw::cVec4 angles{{0.0f, 0.0f, 0.0f}, 1.0f};  // Euler x, y, z in radians
    int16_t partNumber = -1;
    uint16_t partFlags = 0;
    const Hw::cMatrix* attachedMatrix = nullptr;
    cParts* parent = nullptr;
};

// A model's part records: one per bone, a slot table indexed by each bone's
// lookup slot, the count and a word of the model data.
class cPartsBlock {
public:
    cPartsBlock() = default;
    ~cPartsBlock() { release(); }
    cPartsBlock(const cPartsBlock&) = delete;
    cPartsBlock& operator=(const cPartsBlock&) = delete;

    // Releases first; count 0 builds nothing (true). False without a model
    // data word or when an allocation fails.
    bool create(uint32_t count, uintptr_t modelDataWord);
    void release();

    cParts* records = nullptr;
    cParts** slots = nullptr;
    uint16_t count = 0;
    uintptr_t modelDataWord = 0;
};

// One bone map of the palette: its bones' matrices for the two slots and
// their bone textures.
struct cBoneMapEntry {
    float (*matrices[2])[12] = {nullptr, nullptr};
    const uint8_t* bones = nullptr;
    uint8_t count = 0;
    Hw::cLockableTexture* textures[2] = {nullptr, nullptr};
};

// The skinning palette of a model: two transposed world-matrix slots, 3x4
// bone matrices, the bone maps, and which slot is current.
class cModelPalette {
public:
    // A bone map is at most as long as the vertex shader's register palette,
    // and a bone texture has one column per bone.
    static constexpr uint32_t kMaxBoneMapLength = 24;
    static constexpr uint32_t kBoneTextureWidth = 64, kBoneTextureHeight = 4;
    static constexpr uint32_t kBoneTextureMode = 4;  // four floats a texel
    static constexpr uint32_t kSwitchBoneTextures = 33;
    static constexpr uint32_t kSwitchRefreshPrevious = 65;

    struct DrawBoneMap {
        const float (*current)[12];
        const float (*previous)[12];
        const uint8_t* bones;
        uint32_t boneCount;
        uint32_t count;
    };

    cModelPalette() = default;
    ~cModelPalette() { clear(); }
    cModelPalette(const cModelPalette&) = delete;
    cModelPalette& operator=(const cModelPalette&) = delete;

    bool create(uint32_t boneCount, uint32_t boneMapCount, int32_t drawMatrixPart);
    // False for an index past the entries, a list longer than the register
    // palette, or a failed allocation.
    bool setupBoneMap(uint32_t index, const uint8_t* bones, uint32_t count);
    void clear();
    // The per-frame build from the model's part matrices.
    void build(cModelBase& model);
    bool getBoneMapForDrawing(uint32_t index, DrawBoneMap* out) const;
    // The previous slot's texture; null when textures were made this frame.
    Hw::cLockableTexture* getBoneTexture(uint32_t index) const;
    // Writes the previous slot's matrices into its textures again.
    void refreshPreviousTextures();

    Hw::cMatrix worldSlots[2]{};
    float (*boneMatrices)[12] = nullptr;
    cBoneMapEntry* boneMaps = nullptr;
    uint16_t boneMapCount = 0;
    uint16_t boneCount = 0;
    int16_t drawMatrixPart = -1;
    uint8_t currentSlot = 1;
    uint8_t filledSlots = 0;
    bool texturesCreated = false;

private:
    void writeTexture(cBoneMapEntry& entry, uint32_t slot);
};

class cModelBase : public cParts {
public:
    // Model flag bits.
    static constexpr uint32_t kModelSetUp = 0x2;
    static constexpr uint32_t kModelCullAabb = 0x4;
    static constexpr uint32_t kModelFlag10 = 0x10;
    static constexpr uint32_t kModelNoFarBit = 0x400;
    static constexpr uint32_t kModelMatricesChanged = 0x10000;
    static constexpr uint32_t kModelCulled = 0x40000;
    static constexpr uint32_t kModelFadeAllowed = 0x100000;
    static constexpr uint32_t kModelStencilWrite = 0x400000;
    static constexpr uint32_t kModelDrawn = 0x1000000;
    static constexpr uint32_t kModelInstallationFixed = 0x2000000;
    // Draw flag bits.
    static constexpr uint32_t kDrawFlag2 = 0x2;
    static constexpr uint32_t kDrawClassFlag = 0x20;
    static constexpr uint32_t kDrawOption25 = 0x800000;
    static constexpr uint32_t kDrawRadarLayer = 0x8000000;
    // Area slot flag bits.
    static constexpr uint32_t kAreaLookUp = 0x1, kAreaLookUpOnce = 0x2, kAreaChanged = 0x4;
    // The first part number of meshes drawn on their own part.
    static constexpr int32_t kMeshPartBase = 0x4A0;

    cModelBase();
    ~cModelBase() override;

    // Builds the part records from the model data's bone table; no bones
    // build nothing. False for a bone whose lookup slot lies outside the
    // table or whose parent is not an earlier bone.
    bool createParts(const cModelData* data);
    // The palette from the model data: its bone count, bone maps (in order,
    // stopping at the first that fails) and draw-matrix part.
    bool createPalette(const cModelData* data);
    cParts* getParts(int32_t number) const;
    uintptr_t getPartsAddress(int32_t number) const { return reinterpret_cast<uintptr_t>(getParts(number)); }
    bool selectParts(int32_t number);
    bool sharePartsOf(cModelBase* other);
    void setPartsFlags(uint16_t bits);
    void clearPartsFlags(uint16_t bits);
    void clearPartsFlags30();
    void translate(const Hw::cVec4& v);

    // The part base position of a part number: the model data's position of
    // that part's bone relative to its parent (x, y, z, 1.0); zeros (w 1.0)
    // without model data or without such a part.
    Hw::cVec4 getPartsBasePosition(int32_t number) const { return getPartsBasePosition(modelData, number); }
    static Hw::cVec4 getPartsBasePosition(const cModelData* data, int32_t number);
    // The rest position of a part number in model space: the model data's
    // model-space position of that part's bone (x, y, z, 1.0); zeros (w 1.0)
    // without model data or without such a part.
    Hw::cVec4 getPartsRestModelPosition(int32_t number) const;

    // The model whose part records this model uses.
    cModelBase* partsOwner() { return sharedParent ? sharedParent : this; }
    const cModelBase* partsOwner() const { return sharedParent ? sharedParent : this; }
    cParts* parts() const { return partsOwner()->partsBlock.records; }
    uint16_t partsCount() const { return partsOwner()->partsBlock.count; }

    // Update passes over the model root and its part records.
    void updateChangedParts();
    void updateAllParts(const Hw::cMatrix& base);
    void moveParts(int32_t number, const Hw::cVec4& offset);
    bool copyPartsMatricesFrom(const cModelBase& other);

    // ---- meshes and materials ----
    // One material per material record; false (nothing kept) when any fails.
    bool createMaterials(const cModelData* data);
    // One mesh per mesh record; false (nothing kept) when any fails.
    bool createMeshes(const cModelData* data);
    // Meshes first, then materials (every acquired texture given back).
    void releaseMeshesAndMaterials();
    // The model's own textures: the set of a ".wtb" image (`table` null) or
    // of a ".wta" table and its ".wtp" pixels, registered under their ids so
    // the materials built afterwards bind them. Models sharing a package
    // share its set; the last of them to go releases it, unless the set was
    // there before any model took it. False, with the reason logged, for a
    // malformed package (the model then draws with placeholders).
    bool createTextureSet(const void* image, uint32_t imageSize, const void* table, uint32_t tableSize);
    // Gives the set back (after the materials, which point into it).
    void releaseTextureSet();
    // The drawing steps of the model set-up's end (cull modes by mirror
    // parity, carrying parts, option 25, categories, class flag, animated
    // parameters).
    bool finishDrawingSetup(uint32_t objectId);
    void setMeshesHidden(bool hide);
    // Every mesh's scale becomes (s, s, s, 1.0).
    void setMeshScale(float s);
    void hideMesh(uint32_t mesh, bool hide);
    uint32_t meshListSize(uint32_t mesh) const;
    uint32_t listSizeOfMeshes(const uint8_t* selection, uint32_t count) const;
    float getBoundingRadius() const;
    // Model-wide material operations.
    void setMirrored(bool mirrored);
    void setBlendMode(uint32_t mode);
    void setMaterialFlag(uint32_t flag, bool on);  // 0x2000, 0x4000 or 0x100000
    void setSpecialPass(uint32_t n);
    void setSortOffset(int32_t offset);
    void setSortBias(float bias);
    void setParameterFloat1(float f);
    void setParameterFloat2(float f);
    void setShadowCast(bool on);
    void markSlicingMaterials(uint32_t which, bool on);
    bool anyMaterialHasOption(uint32_t n) const;
    void drawOnRadarLayer();
    void setSpecialDrawMode(uint8_t mode);
    bool getMeshWorldBox(uint32_t mesh, float min[4], float max[4]) const;
    // Per-mesh material operations (nothing for a mesh past the count).
    void setMeshFlag2000(uint32_t mesh, bool on);
    void setMeshSortOffset(uint32_t mesh, int32_t offset);
    void setMeshShadowCast(uint32_t mesh, bool on);
    void setMeshParameterFloats(uint32_t mesh, float f1, float f2);
    void setMeshUvAnimationPair(uint32_t mesh, float a, float b);
    void setMeshStateColour(uint32_t mesh, float r, float g, float b, float a, float x, float y, float z);
    void setMeshStatePair(uint32_t mesh, uint32_t w0, uint32_t w1);
    bool setMeshOverride(uint32_t mesh, uint32_t kind, const MaterialTextureList* list, uint32_t index);
    void setMeshEnvironmentEntry(uint32_t mesh, int32_t entry);
    // The area's light set: its texture list goes to override slot 12 of
    // every material with an area map, at the map's index.
    void setAreaTextures(const MaterialTextureList* list);
    // Per-frame: the materials' refresh, and the meshes' colours from the
    // draw rate and the view's tint table.
    void prepareMaterials(float timeStep, const ShaderDrawContext* context = nullptr);
    void updateMeshColours(float drawRate, const float* tintTable, uint32_t tintCount);

    Hw::cMatrix modelMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Hw::cMatrix inverseModelMatrix{};
    // Bounds: words from the model data, then centre and extent relative to
    // the selected part and their world form.
    uint32_t boundsWords[8]{};
    Hw::cVec4 boundsCentre{};
    Hw::cVec4 boundsOffset{};  // the negated model-space position of the selected bone
    Hw::cVec4 worldBoundsCentre{};
    Hw::cVec4 worldBoundsExtent{};
    // Draw parameters: colour override (-1 = none) and draw values.
    float colourOverride[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    cModelLod lod;
    cModelVisibility visibility;
    cModelPalette palette;
    uint32_t smallDraw0 = 0, smallDraw1 = 0;
    uint16_t smallDraw2 = 0;
    uint32_t smallDraw3 = 0;
    uint16_t smallDraw4 = 1;
    uint32_t smallDraw5 = 0;
    cMesh* meshes = nullptr;
    uint16_t meshCount = 0;
    cModelMaterial* materials = nullptr;
    uint16_t materialCount = 0;
    const cModelData* modelData = nullptr;
    cParts* selectedPart = this;
    uint32_t tintIndex = 0;
    int32_t drawValue = -1;
    uint32_t drawFlags = kDrawFlag2;
    const void* textureTable = nullptr;
    const void* textureImage = nullptr;
    Hw::cTexture* textureSet = nullptr;
    cPartsBlock partsBlock;
    cModelBase* sharedParent = nullptr;
    uint32_t modelFlags = kModelSetUp;
    int32_t selectedPartNumber = -1;
    // The area slot: flags, area key, the area's light-set textures.
    uint32_t areaFlags = kAreaLookUp;
    int32_t areaKey = -1;
    const MaterialTextureList* areaTextures = nullptr;
};

class cModel : public cModelBase {
public:
    cModel() = default;
    ~cModel() override;

    // Brings the part matrices up to date and marks them for the next model
    // update.
    void requestPartsUpdate();
    void requestPartsUpdateNoResult() { requestPartsUpdate(); }
    // The light form: only the parts marked changed are rebuilt.
    void requestPartsRefresh()
    {
        updateChangedParts();
        modelFlags |= kModelMatricesChanged;
    }
    // Copies matrices, material, mesh and fade state from a model of the
    // same model data and part count; false when they differ.
    bool copyDrawState(const cModel& other);
    void setFadeValue(float value);

    void* cutWork = nullptr;
    uint8_t lightValue = 0xFF;
    uint8_t lightCategory = 2;
    uint8_t specialDrawMode = 0xFF;
    float* animatedParameters = nullptr;
    int32_t animatedParameterCount = 0;
    float drawRate = 1.0f;
    float fadeTargetRate = 0.3f;
    // Set by "_param.bxm" and the special draw mode.
    uint8_t fadeTestMode = 0;  // ModelLod::kFadeCamera*
    int32_t hemisphereNo = -1;
    uint32_t eventLight = 0;
    uint32_t anisotropy = 4;
    float lightColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t lightLevels = 0;
    bool partsMarkedForRadar = false;
    uint32_t modelOption = 1;
    int32_t drawWord3 = -1;
    uint32_t drawWord4 = 0;
    uint8_t colour[4] = {0, 0, 0, 0xFF};
    uint32_t drawWord5 = 0, drawWord6 = 0, drawWord7 = 0;
    int32_t drawWord8 = -1;
    uint32_t drawWord9 = 0, drawWord10 = 0;
    int32_t drawWord11 = -1;
    // The draw records and the draw context (made at the first draw).
    ModelDrawState* drawState = nullptr;
    // The model's entry in the scene model system (-1 = none).
    int32_t modelPoolEntry = -1;
};

// A class record for checked casts: the parent class's record (null for
// cObj).
struct ObjClassInfo {
    const ObjClassInfo* parent;
};

class cObj : public cModel {
public:
    static const ObjClassInfo kClassInfo;

    // Object flag bits.
    static constexpr uint32_t kObjActive = 0x1;
    static constexpr uint32_t kObjNoModel = 0x2;
    static constexpr uint32_t kObjHidden = 0x8;
    // Release flag bits.
    static constexpr uint8_t kReleaseDone = 0x1;
    static constexpr uint8_t kReleaseRequested = 0x2;

    cObj() = default;
    ~cObj() override;  // slot 0

    virtual const ObjClassInfo* getClassInfo() const;  // 1
    virtual bool setupModel();                         // 2
    virtual void release();                            // 3
    virtual void slot4() {}                            // 4
    virtual void slot5() {}                            // 5
    virtual void updateParts();                        // 6
    virtual void enable();                             // 7
    virtual void disable();                            // 8
    virtual float getRate();                           // 9
    virtual void setParam(int32_t word);               // 10
    virtual void onBreak() {}                          // 11
    virtual void markReady() {}                        // 12
    virtual void markEntityStarted() {}                // 13
    virtual cObj* getIfAlive();                        // 14
    virtual void onSystemGroupChange(uint32_t) {}      // 15

    uint32_t getSystemGroup() const;
    uint32_t* getSystemGroupPtr();
    void overrideSystemGroup(uint32_t group);
    void restoreSystemGroup();

    void requestRelease();
    bool isDrawable() const;
    void dropDeadAttachTarget();
    bool isHidden() const { return (objectFlags & kObjHidden) != 0; }

    void fadeOutEffect(float time);
    bool hasLiveEffect() const;
    void forwardEffect();

    void setSceneName(uint32_t hash);
    bool hasSceneName(const char* text) const;

    void updateModel();
    void drawModel();
    void setFilePackage(const Hw::cFilePackage& package) { filePackage = package; }
    // Binds the mesh-pattern reader to "meshPattern.bxm" of the package
    // (archive 0); it stays empty when the package has none.
    void loadMeshPattern(const Hw::cFilePackage& package);
    bool sharePartsOf(cObj* other);

    int32_t getParam() const { return paramWord; }
    // The model state word (0 while the model is in its first state).
    bool isModelStateZero() const { return modelState == 0; }
    void setUserWord(uint32_t i, uint32_t v) { userWords[i & 1] = v; }
    uint32_t getUserWord(uint32_t i) const { return userWords[i & 1]; }

    // Whether the object's class is cls or derives from it.
    bool isKindOf(const ObjClassInfo* cls) const;

    // The part number of the first enabled collision entry met by following
    // the parent indices from the entry's parent; -1 when the chain ends
    // first, or runs longer than the entry list (a cycle).
    int32_t findCollisionAncestor(uint32_t entry) const;
    // Whether any collision entry of the model data is enabled.
    bool hasModelCollision() const;
    // Empties the list, then makes the rigid bodies of every enabled
    // collision entry (one per shape its body kind allows) on their parts
    // and adds them with their body information. False without model data.
    bool buildModelCollision(RigidBodyList& list);
    // The yaw from the object's root position to a world point, both taken
    // into model space: atan2(dx, dz) (0 along +z, positive toward +x).
    float getYawTo(const Hw::cVec3& point) const;

    // ---- set-up from the creator's record and the object data ----
    void setFromCreateRecord(const ObjCreateRecord& record);
    // The placement record: set words, position, rotation (its fourth float
    // kept), scale, world matrix and property block, the inverse matrix
    // recomputed; creation flags and model image stay.
    void applySetInfo(const SetInfo& info);
    // Applies the placement record's tags; false when the record is refused.
    bool applyPlacementParams();
    void bindObject(uint32_t id, uint32_t flagsWord, uint32_t dataId, int32_t dataSub,
                    const Hw::cFilePackage& package);
    void unbindObject();
    ModelBuildOptions makeBuildOptions(const cModelData* data, bool noModelOnEntry) const;
    // The tint index and light category of the object's kind.
    void setKindCategories();
    // Model flag 0x400000 of an object without cut work.
    void decideStencilWrite();

    // The model build (textures, materials, meshes, parameters, categories)
    // from model data and its texture and parameter images.
    bool buildModel(const cModelData* data, const ModelImages& images);
    bool setupObject(const cModelData* data, const ModelImages& images, cObj* copySource);
    bool setupModelFromImage(const void* image, uint32_t imageSize, const ModelImages& images, const void* cutInfo,
                             uint32_t cutInfoSize);
    void copyModelStateFrom(const cObj& source);
    // The slicing work of a model that can be sliced; true when there is
    // nothing to do or the work was made.
    bool createCutWork();
    // The effect controller of an actor with effects (placement tags 160
    // and 196 choose the variant and forbid it).
    bool setupEffects();
    // Takes the object's collision system group and tells slot 15.
    void takeSystemGroup();

    const void* placementParams = nullptr;
    uint32_t placementParamsSize = 0;  // 0: as long as its header says
    uint32_t modelImageOverrideSize = 0;
    Hw::cFilePackage filePackage;
    const void* modelImageOverride = nullptr;
    uint32_t creationFlags = 0;
    uint32_t creationWords[3] = {};
    uint32_t objectId = 0xFFFFFFFFu;
    uint32_t dataId = 0xFFFFFFFFu;
    int32_t dataSubId = 0;
    uint32_t dataIdCopy = 0;
    uint32_t objectFlags = kObjActive;
    uint8_t releaseFlags = 0;
    uint8_t userByte = 0;
    uint32_t* systemGroupRecord = nullptr;
    uint32_t groupOverridden = 0;
    uint32_t savedGroup = 0;
    uint32_t overrideGroup = 0;
    cEspControler* effect = nullptr;
    int32_t paramWord = -1;
    uint32_t userWords[2] = {0, 0};
    uint32_t sceneNameHash = 0;
    Entity* entity = nullptr;
    cXmlBinary meshPattern;
    uint32_t dataBound = 0;
    cObj* attachTarget = nullptr;
    int32_t frameWord = -1;
    uint32_t modelState = 0;
    uint32_t dataReferenced = 0;
    float timer = 0.0f;
    // Bit 0: the object's enable state is locked.
    uint32_t lockWord = 0;
};

// The object as class T when its class is T or derives from it, else null.
template <class T>
T* objCast(cObj* obj)
{
    return obj != nullptr && obj->isKindOf(&T::kClassInfo) ? static_cast<T*>(obj) : nullptr;
}
template <class T>
const T* objCast(const cObj* obj)
{
    return obj != nullptr && obj->isKindOf(&T::kClassInfo) ? static_cast<const T*>(obj) : nullptr;
}
