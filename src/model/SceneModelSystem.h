#pragma once
// The scene-wide model system: the list of registered models, the frame's
// update and draw passes over it on the job workers, the entries of
// released objects freed between frames, and the registry of named objects
// that stage code searches by name hash.
#include <atomic>
#include <cstdint>

#include "model/ModelLod.h"
#include "system/thread/CriticalSection.h"
#include "system/thread/LFFreeList.h"

class cObj;
class Entity;
namespace Hw {
class cHeap;
class WorkerGroup;
}  // namespace Hw

// The model system's interface as objects reach it.
class ModelSystem {
public:
    virtual ~ModelSystem() = default;                                   // 0
    virtual uint32_t query(uint32_t, uint32_t, uint32_t) { return 0; }  // 1
    virtual bool registerModel(cObj* model) = 0;                        // 2
    virtual void notify(uint32_t) {}                                    // 3
    virtual void releaseObject(cObj* object) = 0;                       // 4
};

class cModelList {
public:
    // One registered model.
    struct _MODEL_INFO {
        _MODEL_INFO* releaseLink = nullptr;  // the pending-release stack
        cObj* model = nullptr;
        _MODEL_INFO* previous = nullptr;
        _MODEL_INFO* next = nullptr;
        std::atomic<uint32_t> released{0};
    };
};

// A caller's list for the collect operations.
struct SceneEntityList {
    uint32_t capacity = 0;
    uint32_t count = 0;
    Entity** entries = nullptr;
};

class SceneModelSystem : public ModelSystem {
public:
    using Info = cModelList::_MODEL_INFO;

    static constexpr uint32_t kPoolSize = 1024;
    static constexpr uint32_t kRegistryCapacity = 256;
    static constexpr uint32_t kJobCount = 5;
    // Frame flag bits.
    static constexpr uint32_t kFrameForwardLights = 1u << 31;
    static constexpr uint32_t kFrameDeferred = 1u << 30;
    static constexpr uint32_t kFrameNoTests = 1u << 29;
    static constexpr uint32_t kFrameNoFade = 1u << 28;
    // The renderer's state bits that switch the camera fade off.
    static constexpr uint32_t kNoFadeStateBits = 0x4A000400u;

    SceneModelSystem(uint32_t poolSize, Hw::cHeap* heap);
    ~SceneModelSystem() override;
    SceneModelSystem(const SceneModelSystem&) = delete;
    SceneModelSystem& operator=(const SceneModelSystem&) = delete;

    // The program's instance ({1024, the default heap}).
    static SceneModelSystem& instance();

    // The heap the pool and the registry come from (before initialize).
    void setHeap(Hw::cHeap* heap) { heap_ = heap; }
    void initialize();
    void finalize();
    // The per-scene reset: frame flags and view context cleared.
    void resetScene();
    bool isInitialized() const { return initialized_; }

    bool registerModel(cObj* model) override;
    void releaseObject(cObj* object) override;

    void addNamedObject(cObj* object);
    void removeNamedObject(cObj* object);
    Entity* findEntityByName(uint32_t nameHash);
    Entity* findEntityByNameAndObjId(uint32_t nameHash, uint32_t objectId);
    void collectByName(SceneEntityList& out, uint32_t nameHash);
    void collectByNameAndObjId(SceneEntityList& out, uint32_t nameHash, uint32_t objectId);
    uint32_t namedCount() const { return namedCount_; }

    void markReleased(cObj* model, Info* entry);
    void freeReleased();
    // The frame's passes: the update pass, and with drawing the draw pass,
    // each as `jobs` jobs on the workers (the caller takes part).
    void runFrame(uint32_t jobs, bool drawing);
    // The workers the passes run on (the main job group by default; null
    // or a group not set up runs every job on the caller).
    void setWorkers(Hw::WorkerGroup* group) { workers_ = group; }

    // The frame flags word, rebuilt from the renderer's state.
    void rebuildFrameFlags(bool forwardLights, bool deferred, bool switch32, bool switch36, uint32_t rendererState);
    uint32_t frameFlags() const { return frameFlags_; }
    void clearFrameFlags() { frameFlags_ = 0; }
    // The view context the passes read; false (and the camera cleared) when
    // there is no current camera.
    bool rebuildViewContext();
    ModelLodView& view() { return view_; }
    // Clears the view context (the renderer's start-up).
    void clearViewContext() { view_ = ModelLodView{}; hasCamera_ = false; }

    // Display switches by object-id class (same numbering as the render
    // switches); a model whose class switch is on is not drawn.
    static void setDisplaySwitch(uint32_t n, bool on);
    static bool displaySwitch(uint32_t n);
    static bool hiddenByDisplaySwitch(uint32_t objectId);

    // Inspection.
    Info* head() const { return head_; }
    Info* tail() const { return tail_; }
    uint32_t freeEntries() const;
    Info* entryOf(const cObj* model) const;
    // Frames run (with and without drawing) and whether the last drew.
    uint64_t framesRun() const { return framesRun_; }
    bool lastFrameDrew() const { return drawingThisFrame_; }
    // Models the last draw pass handed to the draw submission.
    uint32_t lastDrawCount() const { return drawn_.load(std::memory_order_relaxed); }
    uint32_t pendingReleases() const { return pendingCount_.load(std::memory_order_relaxed); }

private:
    struct PassArgs;
    static void passJob(uint32_t, uintptr_t argument);
    void runPass(uint32_t jobs, bool draw);
    Info* takeNext();
    void updateOne(Info* entry, bool drawing);
    void drawOne(Info* entry);
    template <class Match>
    Entity* findFirst(Match match);
    template <class Match>
    void collect(SceneEntityList& out, Match match);
    void refuse(const char* what, bool& logged);

    Hw::cHwLFFreeListTemp<Info> pool_;
    uint32_t poolSize_;
    Hw::cHeap* heap_;
    Info* head_ = nullptr;
    Info* tail_ = nullptr;
    std::atomic<Info*> cursor_{nullptr};
    std::atomic<Info*> pending_{nullptr};
    std::atomic<uint32_t> pendingCount_{0};
    std::atomic<uint32_t> hasPending_{0};
    bool initialized_ = false;
    Hw::cCriticalSection lock_;
    cObj** registry_ = nullptr;
    uint32_t namedCount_ = 0;
    bool registryOwned_ = false;
    bool poolRefusalLogged_ = false;
    bool registryRefusalLogged_ = false;
    uint32_t frameFlags_ = 0;
    ModelLodView view_{};
    bool hasCamera_ = false;
    bool drawingThisFrame_ = false;
    uint64_t framesRun_ = 0;
    std::atomic<uint32_t> drawn_{0};
    Hw::WorkerGroup* workers_;
};

// The shared scene value that the model parts read (the scene start sets 1.0).
namespace ModelParts {
void setSharedSceneScale(float value);
float sharedSceneScale();
}  // namespace ModelParts
