#pragma once

// Object pools: spawned objects that go back to their pool instead of being destroyed.
//
// An ObjectPool component sits on a pool object and holds one pool per template. Spawning
// reuses a despawned object of that template if there is one, else instantiates a new one.
// Despawning disables the object at once (disable steps and disable signal run inside the
// call) and parents it under the pool object, where it waits to be spawned again. Spawning it
// again places it, switches it on and runs its enable steps; creation and start steps run
// once per object, not per spawn.
//
// Capacity: each pool of a pool object reports the object's capacity setting. The pool never
// refuses a spawn: past the capacity it instantiates more objects (a spawn must always give an
// object), so the capacity is the limit that callers check against SpawnedCount() before
// spawning (`SpawnedCount(t) + n > Capacity()`: skip).
//
// Identity: a despawned object is not destroyed (its subscriptions and bags live on, its
// OnDestroy does not run), but every Ref and ObjectId to it or its children taken while it was
// out report stale once it is back in the pool, and a spawn gives it a new identity again.
// A component of a pooled object that keeps Refs into its own hierarchy takes them again in
// OnEnable.
//
// Lifetimes: an object that a pool made belongs to that pool for good. Destroying a pooled
// object yourself is allowed (it leaves the pool). When the pool object is destroyed, every
// object of its pools goes with it, the spawned ones included, at the end of that frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace arena::pool {

struct PoolDef {
    int capacity = 100;  // spawned objects a pool is meant for; see the header comment
};

class ObjectPool : public Component {
public:
    explicit ObjectPool(const PoolDef& def = {}) : capacity_(def.capacity) {}

    int Capacity() const { return capacity_; }
    void SetCapacity(int capacity) { capacity_ = capacity; }

    // An object of `tmpl` at a world position and rotation, under `parent` (nullptr: a root
    // object of the pool object's scene), with the template's local scale, switched on (unless
    // the template itself is made inactive). Reuses a despawned object of that template if
    // any, else instantiates a new one (its creation steps run inside the call).
    GameObject& Spawn(const TemplateRef& tmpl, Vec3 position, const Quat& rotation,
                      Transform* parent = nullptr);
    // Despawns every spawned object of the pool of `tmpl`, in spawn order.
    void DespawnAll(const TemplateRef& tmpl);
    // Despawns every spawned object of every pool of this pool object.
    void DespawnAll();

    // Objects of `tmpl` out of the pool now (spawned, not despawned, not destroyed or being
    // destroyed, whoever destroyed them). Constant time: the count is kept as objects go out,
    // come back and start being destroyed.
    int SpawnedCount(const TemplateRef& tmpl) const;
    // Objects out of every pool of this pool object.
    int SpawnedCount() const;
    // Despawned objects of `tmpl` waiting for reuse.
    int IdleCount(const TemplateRef& tmpl) const;
    // True when this pool object holds a pool for `tmpl` (it has spawned it before).
    bool Serves(const TemplateRef& tmpl) const { return FindPool(tmpl) != nullptr; }

protected:
    void OnDestroy() override;

private:
    friend void Despawn(GameObject& object);
    friend struct PoolAccess;

    // An object out of the pool; `serial` grows with each spawn, so the list is sorted by it
    // and a despawn finds its entry by binary search. A despawned entry is left empty until
    // the list is compacted.
    struct Out {
        Ref<GameObject> ref;
        uint64_t serial = 0;
    };
    struct Pool {
        TemplateRef tmpl;
        std::vector<Out> spawned;           // in spawn order
        std::vector<Ref<GameObject>> idle;  // last despawned at the back
        uint64_t nextSerial = 1;
        std::size_t holes = 0;  // emptied entries of `spawned`
        int out = 0;            // spawned objects not despawned and not being destroyed
        // Objects destroyed while in a list are dropped from both lists once they reach this
        // size, so that a spawn costs no walk over every object of the pool.
        std::size_t pruneAt = 64;
    };

    Pool* FindPool(const TemplateRef& tmpl) const;
    static void AddSpawned(Pool& pool, GameObject& object);
    void Return(Pool& pool, GameObject& object);
    // True for an object destroyed, or being destroyed, while it sits in a pool's list.
    static bool IsGone(const Ref<GameObject>& ref);

    int capacity_;
    std::vector<std::unique_ptr<Pool>> pools_;
    bool disposed_ = false;
};

// Returns a pooled object to its pool at once (see ObjectPool). An object that no pool made
// is destroyed instead (at the end of the frame). Despawning an object that is already in its
// pool, or already being destroyed, does nothing.
void Despawn(GameObject& object);

// True when `object` was made by a pool that still exists.
bool IsPooled(const GameObject& object);

// Despawns every spawned object of every pool object in the loaded scenes.
void DespawnAllPools(Engine& engine);

// The pool object in the loaded scenes that serves `tmpl` (the first to have spawned it, if
// several do), or nullptr.
ObjectPool* FindPoolFor(Engine& engine, const TemplateRef& tmpl);

// Spawns `tmpl` from the pool object that serves it; when none does yet, from a pool object
// made for it (a root object of the active scene named "Pool <template name>", default
// settings). For code that spawns from "the" pool without holding a pool object.
GameObject& Spawn(Engine& engine, const TemplateRef& tmpl, Vec3 position, const Quat& rotation,
                  Transform* parent = nullptr);

}  // namespace arena::pool
