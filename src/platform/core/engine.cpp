/*
 * Drives component lifetimes and the frame loop. A new component is registered, runs its creation
 * step at once or when the outermost batch ends, waits in unstarted_ until it is live, and only
 * then enters the physics, frame and late lists that Step walks. Destruction goes the other way: a
 * tree is marked, disabled, disposed and unindexed, then parked in graveyard_, because the lists
 * hold raw pointers that must be compacted away before the memory goes. Scene loads and unloads
 * are queued and handled at the top of Step. Type and tag indexes are kept beside the object
 * trees, and lookups sort out order and reachability when asked.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cstdint>

namespace arena {

namespace {

// The per-frame lists hold thousands of components spread over the heap, and a visit reads
// little of each: the flags of the ones a few places ahead are fetched while this one runs.
constexpr size_t kPrefetchAhead = 8;
// Objects of unloaded scenes freed at the end of a frame: an arena's thousands of objects,
// their components and subscriptions go back to the allocator over a few frames rather than
// in the frame of the unload.
constexpr size_t kDeferredFreesPerFrame = 64;

// A prefetch is only a hint to the processor, so the loops give the same results where this
// compiles to nothing.
inline void PrefetchFlags(const bool* flags) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(flags);
#else
    (void)flags;
#endif
}

}  // namespace

// ---- Scene ----

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    return engine_.MakeObject(std::move(name), this, parent);
}

// ---- Engine ----

Engine::Engine(const EngineDef& def) : random_(def.seed) {
    clock_.fixedDeltaTime = def.fixedDeltaTime;
    clock_.maximumDeltaTime = def.maximumDeltaTime;
    scheduler_.MakeCurrent();
}

Engine::~Engine() {
    // Objects go first, while the systems they unregister from still exist.
    FreeDeferred(SIZE_MAX);
    // DestroyNow takes each root out of roots_, which is what ends the inner loop. Walking from
    // the back keeps the removals from shifting the remaining entries.
    while (!scenes_.empty()) {
        Scene& scene = *scenes_.back();
        while (!scene.roots_.empty()) {
            DestroyNow(*scene.roots_.back());
        }
        // The objects are freed before their scene is popped, since they keep a pointer to it.
        FreeGraveyard();
        if (activeScene_ == &scene) {
            activeScene_ = nullptr;
        }
        scenes_.pop_back();
    }
    // The watcher list and the type map hold raw pointers into systems_, so they are emptied
    // before the systems are freed.
    destroyWatchers_.clear();
    systemsByType_.clear();
    systems_.clear();
}

// A negative scale becomes 0, which stops game time and physics while the unscaled clock keeps
// running.
void Engine::SetTimeScale(float scale) {
    clock_.timeScale = std::max(0.0f, scale);
}

// Registering a name again replaces its builder. A load already queued picks up the new one,
// because the builder is looked up when the load is carried out.
void Engine::RegisterScene(std::string name, SceneBuilder builder) {
    ARENA_ASSERT(builder != nullptr, "a scene needs a builder");
    sceneBuilders_[std::move(name)] = std::move(builder);
}

bool Engine::HasScene(std::string_view name) const {
    return sceneBuilders_.find(std::string(name)) != sceneBuilders_.end();
}

// Requests are not merged: two additive loads of the same name build two separate scenes.
void Engine::LoadScene(std::string_view name, LoadMode mode) {
    ARENA_ASSERT(HasScene(name), "LoadScene: no scene of that name was registered");
    pendingLoads_.push_back({std::string(name), mode});
}

// The name is resolved now, not next frame, so a load still in the queue is not affected. Setting
// unloading_ at once hides the scene from FindScene, so it cannot be queued twice through here.
void Engine::UnloadScene(std::string_view name) {
    Scene* scene = FindScene(name);
    if (scene == nullptr) {
        return;
    }
    scene->unloading_ = true;
    pendingUnloads_.push_back(scene);
}

Scene* Engine::FindScene(std::string_view name) const {
    for (const auto& s : scenes_) {
        if (s->name_ == name && !s->unloading_) {
            return s.get();
        }
    }
    return nullptr;
}

std::vector<Scene*> Engine::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) {
        if (!s->unloading_) {
            out.push_back(s.get());
        }
    }
    return out;
}

// An explicitly set scene wins until it is destroyed, when the pointer is cleared; after that the
// first scene in load order that is not unloading is used.
Scene* Engine::ActiveScene() const {
    if (activeScene_ != nullptr) {
        return activeScene_;
    }
    for (const auto& s : scenes_) {
        if (!s->unloading_) {
            return s.get();
        }
    }
    return nullptr;
}

GameObject& Engine::MakeObject(std::string name, Scene* scene, Transform* parent) {
    // A parent decides the scene, overriding the one passed in, so a child cannot end up recorded
    // in a different scene from its parent.
    if (parent != nullptr) {
        ARENA_ASSERT(!parent->GetGameObject().removed_,
                     "cannot make an object under one that is being destroyed");
        scene = parent->GetGameObject().scene_;
    }
    if (scene == nullptr) {
        scene = ActiveScene();
    }
    if (scene == nullptr) {
        // Objects made before any scene was loaded live in an untitled scene.
        scenes_.push_back(std::make_unique<Scene>(*this, "Untitled"));
        scene = scenes_.back().get();
    }
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& o = *owned;
    o.scene_ = scene;
    if (parent != nullptr) {
        GameObject& p = parent->GetGameObject();
        o.parent_ = &p;
        // Taking over the parent's state means components added under an inactive parent are
        // created but not enabled.
        o.activeInHierarchy_ = p.activeInHierarchy_;
        p.children_.push_back(std::move(owned));
    } else {
        scene->roots_.push_back(std::move(owned));
    }
    return o;
}

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
    return MakeObject(std::move(name), nullptr, parent);
}

GameObject& Engine::Instantiate(const Template& tmpl, Transform* parent) {
    ARENA_ASSERT(tmpl.build != nullptr,
                 "Instantiate: the template is empty (it has no build step)");
    // The batch holds back creation steps until the build has finished, so a component's OnCreate
    // can already see the whole hierarchy. Inside an outer batch they wait for that one to end.
    BeginCreationBatch();
    GameObject& root = MakeObject(tmpl.name, nullptr, parent);
    root.transform_.SetLocalPosition(tmpl.localPosition);
    root.transform_.SetLocalRotation(tmpl.localRotation);
    root.transform_.SetLocalScale(tmpl.localScale);
    // The flags can be written directly because the root has no components yet that would need
    // disabling. Children made by the build then inherit the inactive state.
    if (!tmpl.active) {
        root.activeSelf_ = false;
        root.activeInHierarchy_ = false;
    }
    tmpl.build(root);
    EndCreationBatch();
    return root;
}

GameObject& Engine::Instantiate(const Template& tmpl, Vec3 position, const Quat& rotation,
                                Transform* parent) {
    ARENA_ASSERT(tmpl.build != nullptr,
                 "Instantiate: the template is empty (it has no build step)");
    BeginCreationBatch();
    GameObject& root = MakeObject(tmpl.name, nullptr, parent);
    root.transform_.SetLocalScale(tmpl.localScale);
    // Placed before the build as well, so that build code reading the root's world placement sees
    // the requested one.
    root.transform_.SetPositionAndRotation(position, rotation);
    if (!tmpl.active) {
        root.activeSelf_ = false;
        root.activeInHierarchy_ = false;
    }
    tmpl.build(root);
    // The build may have moved the root; the caller's placement wins.
    root.transform_.SetPositionAndRotation(position, rotation);
    EndCreationBatch();
    return root;
}

void Engine::Destroy(GameObject& object) {
    if (object.destroying_) {
        return;
    }
    object.destroying_ = true;
    // The id is stored rather than a pointer because the object may be gone before the end of the
    // frame, for example when its parent is destroyed first. DestroyPending skips ids that no
    // longer resolve.
    pendingDestroy_.push_back(object.id_);
    NotifyDestroying(object);
}

void Engine::WatchDestroying(System& system) {
    if (std::find(destroyWatchers_.begin(), destroyWatchers_.end(), &system) ==
        destroyWatchers_.end()) {
        destroyWatchers_.push_back(&system);
    }
}

// Watchers must not register another watcher from this call, as growing the vector would
// invalidate the loop.
void Engine::NotifyDestroying(GameObject& o) {
    for (System* system : destroyWatchers_) {
        system->OnObjectDestroying(o);
    }
}

// The list for a tag is unordered, so every reachable candidate is compared and the earliest in
// walk order kept. Unlike FindFirstObjectOfType, objects under a root marked for destruction still
// count here.
GameObject* Engine::FindWithTag(std::string_view tag) const {
    if (tag.empty()) {
        return ScanForTag(tag);  // untagged objects are not indexed
    }
    auto it = objectsByTag_.find(tag);
    if (it == objectsByTag_.end()) {
        return nullptr;
    }
    GameObject* best = nullptr;
    for (GameObject* o : it->second) {
        if (Reachable(*o, true, false) && (best == nullptr || Precedes(*o, *best))) {
            best = o;
        }
    }
    return best;
}

// Visits each object before its children and skips the whole subtree of an inactive one, so the
// first match is already the earliest in walk order.
GameObject* Engine::ScanForTag(std::string_view tag) const {
    struct Walker {
        static GameObject* Find(GameObject& o, std::string_view t) {
            if (!o.ActiveInHierarchy()) {
                return nullptr;
            }
            if (o.CompareTag(t)) {
                return &o;
            }
            for (size_t i = 0; i < o.GetTransform().ChildCount(); ++i) {
                if (GameObject* g = Find(o.GetTransform().Child(i).GetGameObject(), t)) {
                    return g;
                }
            }
            return nullptr;
        }
    };
    for (const auto& scene : scenes_) {
        if (scene->unloading_) {
            continue;
        }
        for (const auto& root : scene->roots_) {
            if (GameObject* g = Walker::Find(*root, tag)) {
                return g;
            }
        }
    }
    return nullptr;
}

// ---- lookup indexes ----

void Engine::IndexComponent(Component& c) {
    // The key is the dynamic type, so the component must be fully constructed here. Buckets live
    // on the heap, so pointers to them survive a rehash of the map, and buckets_ only grows, which
    // keeps the seen counter of each query valid.
    auto& slot = bucketsByType_[std::type_index(typeid(c))];
    if (slot == nullptr) {
        slot = std::make_unique<TypeBucket>();
        buckets_.push_back(slot.get());
    }
    c.indexBucket_ = slot.get();
    c.indexSlot_ = slot->items.size();
    slot->items.push_back(&c);
}

// Removes in constant time by moving the last item into the gap. With items A, B, C, removing A
// leaves C, B, and C's slot becomes 0. A component that is not indexed is left alone, so a second
// call does nothing.
void Engine::UnindexComponent(Component& c) {
    auto* bucket = static_cast<TypeBucket*>(c.indexBucket_);
    if (bucket == nullptr) {
        return;
    }
    Component* last = bucket->items.back();
    bucket->items[c.indexSlot_] = last;
    last->indexSlot_ = c.indexSlot_;
    bucket->items.pop_back();
    c.indexBucket_ = nullptr;
}

void Engine::IndexTag(GameObject& o) {
    if (o.tag_.empty() || o.tagIndexed_) {
        return;
    }
    auto it = objectsByTag_.find(std::string_view(o.tag_));
    if (it == objectsByTag_.end()) {
        it = objectsByTag_.emplace(o.tag_, std::vector<GameObject*>{}).first;
    }
    o.tagIndexed_ = true;
    o.tagSlot_ = it->second.size();
    it->second.push_back(&o);
}

void Engine::UnindexTag(GameObject& o) {
    if (!o.tagIndexed_) {
        return;
    }
    // The list is found through the current tag, so tag_ must not change while the object is
    // indexed; Retag therefore unindexes before it assigns.
    std::vector<GameObject*>& list = objectsByTag_.find(std::string_view(o.tag_))->second;
    GameObject* last = list.back();
    list[o.tagSlot_] = last;
    last->tagSlot_ = o.tagSlot_;
    list.pop_back();
    o.tagIndexed_ = false;
}

void Engine::Retag(GameObject& o, std::string tag) {
    const bool indexed = o.tagIndexed_;
    UnindexTag(o);
    o.tag_ = std::move(tag);
    // An object that has left the scenes stays out of the index.
    if (indexed || !o.removed_) {
        IndexTag(o);
    }
}

void Engine::UnindexTree(GameObject& o) {
    UnindexTag(o);
    for (const auto& c : o.components_) {
        UnindexComponent(*c);
    }
    for (const auto& child : o.children_) {
        UnindexTree(*child);
    }
}

// All components in a bucket share one dynamic type, so testing the first settles the match for
// the whole bucket. Each bucket is tested once per looked-up type and the answer is kept, even if
// the bucket later empties.
const Engine::TypeQuery& Engine::QueryFor(const std::type_info& type, MatchFn match) const {
    TypeQuery& query = typeQueries_[std::type_index(type)];
    for (; query.seen < buckets_.size(); ++query.seen) {
        query.undecided.push_back(buckets_[query.seen]);
    }
    std::erase_if(query.undecided, [&](TypeBucket* bucket) {
        if (bucket->items.empty()) {
            return false;
        }
        if (match(bucket->items.front())) {
            query.matching.push_back(bucket);
        }
        return true;
    });
    return query;
}

// Walks up to the root, since destruction marks and the scene are judged there. An object marked
// for destruction below an unmarked root still counts as reachable.
bool Engine::Reachable(const GameObject& o, bool activeOnly, bool skipDestroyingRoot) {
    const GameObject* root = &o;
    for (const GameObject* p = &o; p != nullptr; p = p->parent_) {
        if (activeOnly && !p->activeInHierarchy_) {
            return false;
        }
        root = p;
    }
    if (skipDestroyingRoot && root->destroying_) {
        return false;
    }
    return !root->scene_->unloading_;
}

// Finds where the two root-to-object paths part and compares the siblings at that point. For root
// R with children A and B, and A1 under A, the paths R, A, A1 and R, B part at index 1; A comes
// first in R's children, so A1 precedes B.
bool Engine::Precedes(const GameObject& a, const GameObject& b) const {
    // The two chains from the root down.
    std::vector<const GameObject*> pathA;
    std::vector<const GameObject*> pathB;
    for (const GameObject* p = &a; p != nullptr; p = p->parent_) {
        pathA.push_back(p);
    }
    for (const GameObject* p = &b; p != nullptr; p = p->parent_) {
        pathB.push_back(p);
    }
    std::reverse(pathA.begin(), pathA.end());
    std::reverse(pathB.begin(), pathB.end());
    const GameObject* rootA = pathA.front();
    const GameObject* rootB = pathB.front();
    if (rootA != rootB) {
        // Different roots are ordered by scene load order first, then by their position in the
        // scene's root list.
        if (rootA->scene_ != rootB->scene_) {
            for (const auto& scene : scenes_) {
                if (scene.get() == rootA->scene_ || scene.get() == rootB->scene_) {
                    return scene.get() == rootA->scene_;
                }
            }
            return false;
        }
        for (const auto& root : rootA->scene_->roots_) {
            if (root.get() == rootA || root.get() == rootB) {
                return root.get() == rootA;
            }
        }
        return false;
    }
    size_t i = 1;
    while (i < pathA.size() && i < pathB.size() && pathA[i] == pathB[i]) {
        ++i;
    }
    if (i == pathA.size() || i == pathB.size()) {
        return pathA.size() < pathB.size();  // an object comes before what is under it
    }
    for (const auto& child : pathA[i - 1]->children_) {
        if (child.get() == pathA[i] || child.get() == pathB[i]) {
            return child.get() == pathA[i];
        }
    }
    return false;
}

bool Engine::ComponentPrecedes(const Component& a, const Component& b) const {
    if (a.owner_ != b.owner_) {
        return Precedes(*a.owner_, *b.owner_);
    }
    for (const auto& c : a.owner_->components_) {
        if (c.get() == &a || c.get() == &b) {
            return c.get() == &a;
        }
    }
    return false;
}

void Engine::BeginCreationBatch() {
    ++batchDepth_;
}

void Engine::EndCreationBatch() {
    ARENA_ASSERT(batchDepth_ > 0, "EndCreationBatch without BeginCreationBatch");
    if (--batchDepth_ > 0) {
        return;
    }
    // The batch is moved out first because creation steps may make more components. With the depth
    // back at 0, those are created immediately, or in a batch of their own.
    std::vector<Component*> batch = std::move(batch_);
    batch_.clear();
    // The sort must be stable: components of equal priority keep the order in which they were
    // registered.
    std::stable_sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
        return a->creationPriority_ > b->creationPriority_;
    });
    // Two passes, so every OnCreate in the batch runs before this function enables any of them.
    // The destroyed_ test is repeated because an earlier callback may have destroyed a later
    // component.
    for (Component* c : batch) {
        if (!c->destroyed_) {
            c->created_ = true;
            unstarted_.push_back(c);
            c->OnCreate();
        }
    }
    for (Component* c : batch) {
        if (!c->destroyed_) {
            UpdateLive(*c);
        }
    }
}

void Engine::RegisterComponent(Component& c) {
    if (batchDepth_ > 0) {
        batch_.push_back(&c);
    } else {
        RunCreation(c);
    }
}

void Engine::RunCreation(Component& c) {
    c.created_ = true;
    unstarted_.push_back(&c);
    c.OnCreate();
    UpdateLive(c);
}

// The one place that switches live_, so enable and disable steps alternate. The flag is stored
// before the callback, so a nested call that changes nothing returns early instead of repeating
// the step.
void Engine::UpdateLive(Component& c) {
    bool want = c.created_ && !c.destroyed_ && c.enabled_ && c.owner_->activeInHierarchy_;
    if (want == c.live_) {
        return;
    }
    c.live_ = want;
    if (want) {
        c.OnEnable();
    } else {
        c.OnDisable();
    }
}

void Engine::Step(double realDelta) {
    // The frame is counted from its first step, so a value that arrives while a scene loads
    // belongs to this frame; the game time moves on only at the clock step.
    clock_.frameCount += 1;
    scheduler_.BeginFrame(clock_.time, clock_.frameCount);
    ProcessSceneRequests();

    double real = std::max(0.0, realDelta);
    // The cap applies after scaling and to game time only. With the default maximum of one third,
    // a 0.25 s frame at scale 2 would give 0.5 and is cut to about 0.333, while unscaled time
    // advances by the full 0.25.
    double scaled = std::min(real * clock_.timeScale, static_cast<double>(clock_.maximumDeltaTime));
    clock_.unscaledDeltaTime = static_cast<float>(real);
    clock_.unscaledTime += real;
    clock_.deltaTime = static_cast<float>(scaled);
    clock_.time += scaled;
    scheduler_.BeginFrame(clock_.time, clock_.frameCount);

    RunStarts();
    physicsAccumulator_ += scaled;
    RunPhysicsSteps();
    // What the last physics step made or switched on starts before its first frame step.
    RunStarts();
    RunFrameSteps();
    RunLateSteps();
    // Loops over systems use an index, since a hook may add a system and reallocate the vector.
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->OnDraw();
    }
    DestroyPending();
    FreeGraveyard();
    FreeDeferred(kDeferredFreesPerFrame);
    if (listsDirty_) {
        CompactLists();
    }
}

void Engine::Run(double seconds, double delta) {
    ARENA_ASSERT(delta > 0.0, "Run needs a positive frame delta");
    // The half-delta margin rounds to the nearest number of frames and absorbs rounding drift in
    // t. With a delta of 0.04, 0.09 seconds runs 2 frames and 0.11 seconds runs 3.
    for (double t = 0.0; t + delta * 0.5 < seconds; t += delta) {
        Step(delta);
    }
}

void Engine::ProcessSceneRequests() {
    // Both queues are moved out first, so loads requested by a builder or an observer wait for the
    // next frame instead of growing the list being walked.
    std::vector<PendingLoad> loads = std::move(pendingLoads_);
    pendingLoads_.clear();
    std::vector<Scene*> unloads = std::move(pendingUnloads_);
    pendingUnloads_.clear();

    auto destroyScene = [&](Scene* scene) {
        // Gone for lookups and unload requests from here on: a request made by its own
        // objects on their way out must not outlive the scene.
        scene->unloading_ = true;
        std::erase(pendingUnloads_, scene);
        while (!scene->roots_.empty()) {
            DestroyNow(*scene->roots_.back());
        }
        if (activeScene_ == scene) {
            activeScene_ = nullptr;
        }
        // A single load may destroy a scene that was also queued for unloading. Removing it here
        // keeps the loop below from touching a freed scene, and is also what makes that loop end.
        std::erase(unloads, scene);
        auto it = std::find_if(scenes_.begin(), scenes_.end(),
                               [&](const auto& s) { return s.get() == scene; });
        if (it != scenes_.end()) {
            scenes_.erase(it);
        }
    };

    for (const PendingLoad& load : loads) {
        if (load.mode == LoadMode::Single) {
            // This also removes scenes loaded additively earlier in the same pass, so the order of
            // requests matters.
            while (!scenes_.empty()) {
                destroyScene(scenes_.back().get());
            }
            // The old scenes are freed before the new one is built.
            FreeGraveyard();
            FreeDeferred(SIZE_MAX);
        }
        scenes_.push_back(std::make_unique<Scene>(*this, load.name));
        Scene* scene = scenes_.back().get();
        BeginCreationBatch();
        sceneBuilders_.at(load.name)(*scene);
        EndCreationBatch();
        sceneLoaded_.OnNext(SceneLoaded{load.name, load.mode});
    }
    FreeGraveyard();
    // What is in the graveyard now is the unloaded scenes' (nothing, without an unload).
    while (!unloads.empty()) {
        destroyScene(unloads.front());
    }
    DeferGraveyard();
}

// Starts each live component once; the others stay in unstarted_ and are tried again on later
// calls. Components appended by an OnStart are reached in the same pass, as the size is read again
// each time round.
void Engine::RunStarts() {
    bool any = false;
    for (size_t i = 0; i < unstarted_.size(); ++i) {
        Component* c = unstarted_[i];
        if (c == nullptr || c->destroyed_ || c->started_ || !c->live_) {
            continue;
        }
        c->started_ = true;
        // The slot is nulled rather than erased so that indexes stay steady during the walk; the
        // nulls are removed at the end.
        unstarted_[i] = nullptr;
        any = true;
        // Joining the step lists only here guarantees that no step runs before OnStart. The
        // component joins all three, and CompactLists later drops it from those it does not want.
        frameList_.push_back(c);
        physicsList_.push_back(c);
        lateList_.push_back(c);
        c->OnStart();
    }
    if (any) {
        std::erase_if(unstarted_, [](Component* c) { return c == nullptr; });
    }
}

void Engine::RunPhysicsSteps() {
    const double fixed = clock_.fixedDeltaTime;
    const float frameDelta = clock_.deltaTime;
    // Whole steps are taken and the rest carried over. With a step of 0.02 and frames of 0.05, the
    // first frame runs 2 steps and keeps 0.01, and the next runs 3. The small tolerance stops
    // rounding from delaying a step that is due. The fixed delta must be positive or the loop
    // would never drain.
    while (physicsAccumulator_ + 1e-9 >= fixed) {
        physicsAccumulator_ -= fixed;
        // Components made during one physics step are started before the next one.
        RunStarts();
        clock_.inPhysicsStep = true;
        // Code reading deltaTime inside a physics step sees the step's length; the frame's value
        // is put back after each step.
        clock_.deltaTime = clock_.fixedDeltaTime;
        clock_.fixedTime += fixed;
        for (size_t i = 0; i < physicsList_.size(); ++i) {
            Component* c = physicsList_[i];
            if (i + kPrefetchAhead < physicsList_.size()) {
                PrefetchFlags(&physicsList_[i + kPrefetchAhead]->wantsPhysicsStep_);
            }
            // Destroyed components may still be in the list, but they are no longer live and their
            // memory is kept until the lists are compacted, so reading their flags here is valid.
            if (c->wantsPhysicsStep_ && c->live_) {
                c->OnPhysicsStep();
                listsDirty_ |= !c->wantsPhysicsStep_;
            }
        }
        for (size_t i = 0; i < systems_.size(); ++i) {
            systems_[i]->OnPhysicsSimulate(clock_.fixedDeltaTime);
        }
        clock_.inPhysicsStep = false;
        clock_.deltaTime = frameDelta;
    }
    // The tolerance above can leave the accumulator a hair below zero.
    if (physicsAccumulator_ < 0) {
        physicsAccumulator_ = 0;
    }
}

void Engine::RunFrameSteps() {
    for (size_t i = 0; i < frameList_.size(); ++i) {
        Component* c = frameList_[i];
        if (i + kPrefetchAhead < frameList_.size()) {
            PrefetchFlags(&frameList_[i + kPrefetchAhead]->wantsFrame_);
        }
        if (c->wantsFrame_ && c->live_) {
            c->OnFrame();
            listsDirty_ |= !c->wantsFrame_;
        }
    }
    // Scheduled frame work runs after all components' OnFrame, so it sees their results for this
    // frame.
    scheduler_.RunFrameStep();
}

void Engine::RunLateSteps() {
    for (size_t i = 0; i < lateList_.size(); ++i) {
        Component* c = lateList_[i];
        if (i + kPrefetchAhead < lateList_.size()) {
            PrefetchFlags(&lateList_[i + kPrefetchAhead]->wantsLateFrame_);
        }
        if (c->wantsLateFrame_ && c->live_) {
            c->OnLateFrame();
            listsDirty_ |= !c->wantsLateFrame_;
        }
    }
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->OnLateFrame();
    }
}

void Engine::DestroyPending() {
    // Destroy steps may request further destruction, so this repeats until nothing is pending and
    // those objects go in the same frame.
    while (!pendingDestroy_.empty()) {
        std::vector<ObjectId> pending = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (ObjectId id : pending) {
            if (GameObject* o = ResolveObject(id)) {
                DestroyNow(*o);
            }
        }
    }
}

// Runs parent before children. For each object the components' destroy steps come first, then its
// signals, then its disposables, so subscribers still hear the destroy signal before their
// subscriptions are dropped.
void Engine::DisposeTree(GameObject& o) {
    o.removed_ = true;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (!c.destroyed_) {
            c.destroyed_ = true;
            // A component destroyed before its creation step, such as inside an open batch, gets
            // no OnDestroy.
            if (c.created_) {
                c.OnDestroy();
            }
        }
    }
    o.destroySignal_.OnNext(rx::Unit{});
    o.destroySignal_.OnCompleted();
    o.disableSignal_.OnCompleted();
    o.disposables_.DisposeAll();
    for (size_t i = 0; i < o.children_.size(); ++i) {
        DisposeTree(*o.children_[i]);
    }
}

void Engine::MarkRemoved(GameObject& o) {
    o.removed_ = true;
    // An object that went through Destroy was announced there, so watchers hear of each object
    // once.
    if (!o.destroying_) {
        o.destroying_ = true;
        NotifyDestroying(o);
    }
    for (const auto& child : o.children_) {
        MarkRemoved(*child);
    }
}

void Engine::DestroyNow(GameObject& o) {
    // Happens when a parent and its child were both marked: the child went with the parent, yet
    // its id can still resolve while the tree sits in the graveyard.
    if (o.removed_) {
        return;
    }
    // From here the whole tree is on its way out: it cannot come back on, be moved, or take
    // new children or components, and its children report that they are being destroyed.
    MarkRemoved(o);
    // Disable first: the object and its active children run their disable steps.
    o.RefreshActivation(false);
    DisposeTree(o);
    // Out of the lookups once it leaves its scene (its destroy steps could still find it).
    UnindexTree(o);
    listsDirty_ = true;

    // Freed after the component lists dropped their pointers into it.
    graveyard_.push_back(o.DetachFromOwner());
}

void Engine::FreeGraveyard() {
    if (graveyard_.empty()) {
        return;
    }
    // Compaction reads destroyed_ from the components, so it has to come before the memory is
    // released.
    CompactLists();
    graveyard_.clear();
}

void Engine::ReleaseTree(GameObject& o) {
    // In the order freeing the tree would release them: children first, then the object.
    for (const auto& child : o.children_) {
        ReleaseTree(*child);
    }
    o.ReleaseIdentity();
}

void Engine::DeferGraveyard() {
    if (graveyard_.empty()) {
        return;
    }
    CompactLists();
    // From here the objects are gone as if freed: their handles report stale, the count
    // leaves them out, and no list of the engine or its systems points into them.
    for (auto& tree : graveyard_) {
        ReleaseTree(*tree);
    }
    // Stacked so that the graveyard's first tree is freed first.
    deferredFrees_.insert(deferredFrees_.end(), std::make_move_iterator(graveyard_.rbegin()),
                          std::make_move_iterator(graveyard_.rend()));
    graveyard_.clear();
}

// Frees without deep recursion, spending budget only on objects actually freed. For P with
// children A and B the stack grows from P to P, B, A; a budget of 2 frees A and B and leaves P for
// the next call. SIZE_MAX empties the stack.
void Engine::FreeDeferred(size_t objects) {
    while (objects > 0 && !deferredFrees_.empty()) {
        GameObject& top = *deferredFrees_.back();
        if (top.children_.empty()) {
            deferredFrees_.pop_back();
            --objects;
            continue;
        }
        // Its children go on the stack above it, the first child on top.
        std::vector<std::unique_ptr<GameObject>> children = std::move(top.children_);
        top.children_.clear();
        deferredFrees_.insert(deferredFrees_.end(), std::make_move_iterator(children.rbegin()),
                              std::make_move_iterator(children.rend()));
    }
}

void Engine::CompactLists() {
    auto gone = [](Component* c) { return c == nullptr || c->destroyed_; };
    // std::erase_if, fetching the flags of the components further ahead than the steps do:
    // a visit here is a flag test and nothing else.
    constexpr size_t kAhead = 4 * kPrefetchAhead;
    auto compact = [](std::vector<Component*>& list, auto drop) {
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            // Only the look-ahead needs its own null test; nulls come from RunStarts, which blanks
            // the slots of started components.
            if (i + kAhead < list.size() && list[i + kAhead] != nullptr) {
                PrefetchFlags(&list[i + kAhead]->destroyed_);
            }
            Component* c = list[i];
            if (!drop(c)) {
                // Kept entries slide down in place, so the order in which components are stepped
                // does not change.
                list[kept++] = c;
            }
        }
        list.resize(kept);
    };
    compact(unstarted_, gone);
    // A batch may still be open, and its destroyed components must not be left as dangling
    // pointers for EndCreationBatch.
    compact(batch_, gone);
    compact(frameList_, [&](Component* c) { return gone(c) || !c->wantsFrame_; });
    compact(physicsList_, [&](Component* c) { return gone(c) || !c->wantsPhysicsStep_; });
    compact(lateList_, [&](Component* c) { return gone(c) || !c->wantsLateFrame_; });
    listsDirty_ = false;
}

}  // namespace arena
