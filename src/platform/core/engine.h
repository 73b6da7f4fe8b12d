#pragma once

// The engine object: owns the scenes and runs one frame in the order of the timing contract:
// scene loads and unloads, clock, start steps, physics steps, frame steps, late work and
// drawing, end-of-frame destruction.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/rx/scheduler.h"
#include "platform/rx/subject.h"

namespace arena {

// A loaded scene: a named set of root objects.
class Scene {
public:
    Scene(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    Engine& GetEngine() const { return engine_; }
    // Makes a root object of this scene (or a child of `parent`).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
    bool IsUnloading() const { return unloading_; }

private:
    friend class Engine;
    friend class Transform;
    friend class GameObject;
    Engine& engine_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    bool unloading_ = false;
};

enum class LoadMode { Single, Additive };

struct SceneLoaded {
    std::string name;
    LoadMode mode = LoadMode::Single;
};

// Builds the objects of a scene, as an editor would have authored them.
using SceneBuilder = std::function<void(Scene&)>;

// A template builds an object hierarchy under a fresh root. Its root placement can be changed
// before instantiation; each instantiation builds a new copy.
struct Template {
    std::string name;
    std::function<void(GameObject& root)> build;
    Vec3 localPosition{};
    Quat localRotation{};
    Vec3 localScale{1, 1, 1};
    bool active = true;
};
using TemplateRef = std::shared_ptr<Template>;

// The scaled game clock. Times in seconds.
struct Clock {
    double time = 0;  // game time since start, scaled
    double unscaledTime = 0;
    float deltaTime = 0;  // scaled duration of the current frame
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;  // duration of one physics step
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;
    double fixedTime = 0;  // game time of the last physics step
    uint64_t frameCount = 0;
    bool inPhysicsStep = false;
};

// A piece of the engine driven by the loop (physics world, renderer). Hooks run in the order
// the systems were added.
class System {
public:
    virtual ~System() = default;
    // After the physics-step callbacks of one step.
    virtual void OnPhysicsSimulate(float /*fixedDelta*/) {}
    // After every component's late step.
    virtual void OnLateFrame() {}
    // Last thing of the frame before destruction.
    virtual void OnDraw() {}
    // When `object` starts being destroyed (IsDestroying turns true): inside Destroy, and for
    // the objects under it or in an unloaded scene as their removal begins. Only for the
    // systems that asked with Engine::WatchDestroying; it must not change any object.
    virtual void OnObjectDestroying(GameObject& /*object*/) {}
};

struct EngineDef {
    uint64_t seed = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
};

class Engine {
public:
    explicit Engine(const EngineDef& def = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one frame whose real duration was `realDelta` seconds.
    void Step(double realDelta);
    // Runs frames of `delta` until `seconds` of real time have passed.
    void Run(double seconds, double delta = 1.0 / 60.0);

    const Clock& Time() const { return clock_; }
    void SetTimeScale(float scale);
    // Frames per second the app should aim for; -1: the platform's default.
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    Random& GetRandom() { return random_; }
    rx::Scheduler& GetScheduler() { return scheduler_; }

    // ---- scenes ----
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // Requests a load; it completes at the start of the next frame.
    void LoadScene(std::string_view name, LoadMode mode = LoadMode::Single);
    // Requests an unload of the loaded scene of that name; done by the next frame.
    void UnloadScene(std::string_view name);
    // Emits after a scene's objects have been made.
    rx::Observable<SceneLoaded> ObserveSceneLoaded() { return sceneLoaded_.AsObservable(); }
    Scene* FindScene(std::string_view name) const;
    std::vector<Scene*> LoadedScenes() const;
    // The scene objects without a scene of their own go to: the first loaded scene unless set.
    Scene* ActiveScene() const;
    void SetActiveScene(Scene* scene) { activeScene_ = scene; }

    // ---- objects ----
    // A new root object in the active scene, or under `parent`.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Builds a copy of the template at a world position and rotation, optionally under a parent.
    GameObject& Instantiate(const Template& tmpl, Vec3 position, const Quat& rotation,
                            Transform* parent = nullptr);
    // Builds a copy of the template with its own local placement under `parent`.
    GameObject& Instantiate(const Template& tmpl, Transform* parent = nullptr);
    // Marks an object for destruction at the end of the frame; twice is harmless.
    void Destroy(GameObject& object);
    void Destroy(GameObject* object) {
        if (object != nullptr) {
            Destroy(*object);
        }
    }

    // First active object with the tag, in load order, depth first.
    GameObject* FindWithTag(std::string_view tag) const;
    // First component of a type in the loaded scenes, in load order, depth first (the roots of
    // a scene in order, each object before its children, an object's components in order).
    // Inactive objects and what is under them count only with `includeInactive`; roots marked
    // for destruction do not count. Both lookups read indexes kept by type and by tag, so
    // their cost grows with the number of candidates, not with the number of objects.
    template <class T>
    T* FindFirstObjectOfType(bool includeInactive = false) const;

    // Groups object creation: the creation steps of everything made inside run when the
    // outermost batch ends (creation priority first, then order of creation).
    void BeginCreationBatch();
    void EndCreationBatch();

    // ---- systems ----
    template <class T>
    T* GetSystem() const;
    // The system of that type, made on first use.
    template <class T>
    T& RequireSystem();
    template <class T>
    T& AddSystem(std::unique_ptr<T> system);
    // Calls system.OnObjectDestroying for every object from now on (once per system).
    void WatchDestroying(System& system);

    // Number of live scene objects (for tests and diagnostics).
    size_t ObjectCount() const { return objectCount_; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend class Scene;

    struct PendingLoad {
        std::string name;
        LoadMode mode;
    };

    // The components of one dynamic type attached to the scene objects.
    struct TypeBucket {
        std::vector<Component*> items;
    };
    // The buckets whose type a looked-up type matches; buckets are decided on their first
    // component (a bucket made empty before a lookup waits until it fills again).
    struct TypeQuery {
        std::vector<TypeBucket*> matching;
        std::vector<TypeBucket*> undecided;
        size_t seen = 0;  // buckets_ already sorted into the two lists
    };
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using MatchFn = bool (*)(Component*);
    template <class T>
    static bool MatchesType(Component* c) {
        return dynamic_cast<T*>(c) != nullptr;
    }

    GameObject& MakeObject(std::string name, Scene* scene, Transform* parent);
    void RegisterComponent(Component& c);
    void RunCreation(Component& c);
    void UpdateLive(Component& c);
    void ProcessSceneRequests();
    void RunStarts();
    void RunPhysicsSteps();
    void RunFrameSteps();
    void RunLateSteps();
    void DestroyPending();
    void DestroyNow(GameObject& o);
    void MarkRemoved(GameObject& o);
    void NotifyDestroying(GameObject& o);
    void CompactLists();
    void FreeGraveyard();
    // Moves the graveyard's trees (a scene's objects on unload) to be freed over the next
    // frames, their ids released and their transforms unwatched now.
    void DeferGraveyard();
    // Frees up to `objects` objects of the deferred trees, children before their parent.
    void FreeDeferred(size_t objects);
    void ReleaseTree(GameObject& o);
    void DisposeTree(GameObject& o);
    void UnregisterTree(GameObject& o);

    // ---- lookup indexes ----
    void IndexComponent(Component& c);
    void UnindexComponent(Component& c);
    void IndexTag(GameObject& o);
    void UnindexTag(GameObject& o);
    void UnindexTree(GameObject& o);
    void Retag(GameObject& o, std::string tag);
    const TypeQuery& QueryFor(const std::type_info& type, MatchFn match) const;
    // Whether a lookup over the loaded scenes would reach the object: its scene is loaded, with
    // `activeOnly` it and every ancestor are active, with `skipDestroyingRoot` its root is not
    // marked for destruction.
    static bool Reachable(const GameObject& o, bool activeOnly, bool skipDestroyingRoot);
    // Whether `a` comes before `b` in a depth-first walk of the loaded scenes.
    bool Precedes(const GameObject& a, const GameObject& b) const;
    bool ComponentPrecedes(const Component& a, const Component& b) const;
    GameObject* ScanForTag(std::string_view tag) const;

    Clock clock_{};
    int targetFrameRate_ = -1;
    Random random_;
    rx::Scheduler scheduler_;
    double physicsAccumulator_ = 0;

    std::unordered_map<std::string, SceneBuilder> sceneBuilders_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    std::vector<PendingLoad> pendingLoads_;
    std::vector<Scene*> pendingUnloads_;
    rx::Subject<SceneLoaded> sceneLoaded_;

    int batchDepth_ = 0;
    std::vector<Component*> batch_;
    std::vector<Component*> unstarted_;
    std::vector<Component*> frameList_;
    std::vector<Component*> physicsList_;
    std::vector<Component*> lateList_;
    bool listsDirty_ = false;
    std::vector<ObjectId> pendingDestroy_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    // Destroyed trees of unloaded scenes still to be freed, a stack: an object with children
    // stays below them until they are freed.
    std::vector<std::unique_ptr<GameObject>> deferredFrees_;
    size_t objectCount_ = 0;

    std::vector<std::unique_ptr<System>> systems_;
    std::unordered_map<std::type_index, System*> systemsByType_;
    std::vector<System*> destroyWatchers_;

    std::unordered_map<std::type_index, std::unique_ptr<TypeBucket>> bucketsByType_;
    std::vector<TypeBucket*> buckets_;  // in the order the types first appeared
    mutable std::unordered_map<std::type_index, TypeQuery> typeQueries_;
    // Tagged objects (the empty tag is not indexed), each list in no particular order.
    std::unordered_map<std::string, std::vector<GameObject*>, StringHash, std::equal_to<>>
        objectsByTag_;
};

// ---- templates ----

template <class T>
T* Engine::FindFirstObjectOfType(bool includeInactive) const {
    const TypeQuery& query = QueryFor(typeid(T), &MatchesType<T>);
    Component* best = nullptr;
    for (const TypeBucket* bucket : query.matching) {
        for (Component* c : bucket->items) {
            if (Reachable(*c->owner_, !includeInactive, true) &&
                (best == nullptr || ComponentPrecedes(*c, *best))) {
                best = c;
            }
        }
    }
    return best != nullptr ? dynamic_cast<T*>(best) : nullptr;
}

template <class T>
T* Engine::GetSystem() const {
    auto it = systemsByType_.find(std::type_index(typeid(T)));
    return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
}

template <class T>
T& Engine::AddSystem(std::unique_ptr<T> system) {
    ARENA_ASSERT(GetSystem<T>() == nullptr, "a system of this type was already added");
    T& ref = *system;
    systemsByType_[std::type_index(typeid(T))] = &ref;
    systems_.push_back(std::move(system));
    return ref;
}

template <class T>
T& Engine::RequireSystem() {
    if (T* s = GetSystem<T>()) {
        return *s;
    }
    return AddSystem(std::make_unique<T>(*this));
}

}  // namespace arena
