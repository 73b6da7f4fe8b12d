#include "platform/pool/object_pool.h"

#include <algorithm>
#include <typeinfo>

namespace arena::pool {

class PoolMember;

// What the pool's bookkeeping outside the class reaches of it.
struct PoolAccess {
    // Takes a spawned object out of its pool's count (once).
    static void Uncount(PoolMember& member);
};

// Marks an object made by a pool: which pool object and which template it belongs to.
class PoolMember final : public Component {
public:
    PoolMember(ObjectPool& owner, const Template* key) : pool(&owner), tmpl(key) {}

    Ref<ObjectPool> pool;
    const Template* tmpl;
    bool idle = false;
    uint64_t serial = 0;  // of its entry in the pool's spawned list while out
    // The count of its pool that it is in while out and not being destroyed, else nullptr.
    int* out = nullptr;
};

namespace {

// The pool objects of the engine that have spawned, in the order of their first spawn, so
// that finding the pool of a template does not walk every object of the loaded scenes.
class PoolDirectory final : public System {
public:
    explicit PoolDirectory(Engine& engine) { engine.WatchDestroying(*this); }

    // A spawned object that starts being destroyed leaves its pool's count.
    void OnObjectDestroying(GameObject& object) override {
        for (const auto& c : object.Components()) {
            Component& component = *c;
            if (typeid(component) == typeid(PoolMember)) {
                PoolAccess::Uncount(static_cast<PoolMember&>(component));
                return;
            }
        }
    }

    // Calls f for each pool object that still exists, is not being destroyed and sits in a
    // loaded scene, until f returns true.
    template <class F>
    void ForEachLive(F f) {
        std::erase_if(pools, [](const Ref<ObjectPool>& ref) { return ref.Get() == nullptr; });
        for (std::size_t i = 0; i < pools.size(); ++i) {
            ObjectPool* pool = pools[i].Get();
            if (pool == nullptr) {
                continue;
            }
            const GameObject& object = pool->GetGameObject();
            if (!object.IsDestroying() && !object.GetScene()->IsUnloading() && f(*pool)) {
                return;
            }
        }
    }

    std::vector<Ref<ObjectPool>> pools;
};

}  // namespace

void PoolAccess::Uncount(PoolMember& member) {
    if (member.out == nullptr) {
        return;
    }
    // The counts go with a pool object's pools when it is destroyed.
    const ObjectPool* owner = member.pool.Get();
    if (owner != nullptr && !owner->disposed_) {
        --*member.out;
    }
    member.out = nullptr;
}

ObjectPool::Pool* ObjectPool::FindPool(const TemplateRef& tmpl) const {
    for (const auto& pool : pools_) {
        if (pool->tmpl == tmpl) {
            return pool.get();
        }
    }
    return nullptr;
}

void ObjectPool::AddSpawned(Pool& pool, GameObject& object) {
    const uint64_t serial = pool.nextSerial++;
    auto* member = object.GetComponent<PoolMember>();
    member->serial = serial;
    member->out = &pool.out;
    ++pool.out;
    pool.spawned.push_back(Out{Ref<GameObject>(object), serial});
}

bool ObjectPool::IsGone(const Ref<GameObject>& ref) {
    GameObject* o = ref.Get();
    return o == nullptr || o->IsDestroying();
}

GameObject& ObjectPool::Spawn(const TemplateRef& tmpl, Vec3 position, const Quat& rotation,
                              Transform* parent) {
    ARENA_ASSERT(tmpl != nullptr, "pool: Spawn with a null template");
    ARENA_ASSERT(!disposed_ && !GetGameObject().IsDestroying(),
                 "pool: spawning from a pool object that is being destroyed");
    Pool* pool = FindPool(tmpl);
    if (pool == nullptr) {
        if (pools_.empty()) {
            GetEngine().RequireSystem<PoolDirectory>().pools.emplace_back(*this);
        }
        pools_.push_back(std::make_unique<Pool>(Pool{.tmpl = tmpl}));
        pool = pools_.back().get();
    }
    if (pool->spawned.size() + pool->idle.size() >= pool->pruneAt) {
        std::erase_if(pool->spawned, [](const Out& out) { return IsGone(out.ref); });
        pool->holes = 0;
        std::erase_if(pool->idle, IsGone);
        pool->pruneAt = std::max<std::size_t>(64, 2 * (pool->spawned.size() + pool->idle.size()));
    }
    while (!pool->idle.empty() && IsGone(pool->idle.back())) {
        pool->idle.pop_back();
    }

    if (!pool->idle.empty()) {
        GameObject& o = *pool->idle.back();
        pool->idle.pop_back();
        o.GetComponent<PoolMember>()->idle = false;
        o.RenewIdentity();  // a Ref taken while it waited does not name the spawned object
        AddSpawned(*pool, o);
        Transform& t = o.GetTransform();
        t.SetParent(parent, false);
        t.SetLocalScale(tmpl->localScale);
        t.SetPositionAndRotation(position, rotation);
        o.SetActive(tmpl->active);
        return o;
    }

    // One batch around the instantiation, so the marker exists when the creation steps run.
    Engine& engine = GetEngine();
    engine.BeginCreationBatch();
    GameObject& o =
        engine.Instantiate(*tmpl, position, rotation, parent != nullptr ? parent : &GetTransform());
    if (parent == nullptr) {
        Transform& t = o.GetTransform();
        t.SetParent(nullptr, false);
        t.SetLocalScale(tmpl->localScale);
        t.SetPositionAndRotation(position, rotation);
    }
    o.AddComponent<PoolMember>(*this, tmpl.get());
    AddSpawned(*pool, o);
    engine.EndCreationBatch();
    return o;
}

void ObjectPool::Return(Pool& pool, GameObject& object) {
    auto* member = object.GetComponent<PoolMember>();
    member->idle = true;  // a despawn from inside the disable steps is now a no-op
    PoolAccess::Uncount(*member);
    const auto it =
        std::lower_bound(pool.spawned.begin(), pool.spawned.end(), member->serial,
                         [](const Out& out, uint64_t serial) { return out.serial < serial; });
    if (it != pool.spawned.end() && it->serial == member->serial && it->ref.Get() != nullptr) {
        it->ref = Ref<GameObject>();
        if (++pool.holes * 2 > pool.spawned.size()) {
            std::erase_if(pool.spawned, [](const Out& out) { return out.ref.Get() == nullptr; });
            pool.holes = 0;
        }
    }
    object.SetActive(false);
    if (object.IsDestroying() || disposed_) {
        return;
    }
    object.GetTransform().SetParent(&GetTransform(), false);
    // After the disable steps and signals, which still see the old identity: from here every
    // Ref taken while it was out reports stale.
    object.RenewIdentity();
    pool.idle.emplace_back(object);  // reusable only once fully back
}

void ObjectPool::DespawnAll(const TemplateRef& tmpl) {
    if (Pool* pool = FindPool(tmpl)) {
        std::vector<Out> out = pool->spawned;
        for (const Out& entry : out) {
            if (GameObject* o = entry.ref.Get()) {
                Despawn(*o);
            }
        }
    }
}

void ObjectPool::DespawnAll() {
    for (size_t i = 0; i < pools_.size(); ++i) {
        DespawnAll(pools_[i]->tmpl);
    }
}

int ObjectPool::SpawnedCount(const TemplateRef& tmpl) const {
    const Pool* pool = FindPool(tmpl);
    return pool != nullptr ? pool->out : 0;
}

int ObjectPool::SpawnedCount() const {
    int n = 0;
    for (const auto& pool : pools_) {
        n += SpawnedCount(pool->tmpl);
    }
    return n;
}

int ObjectPool::IdleCount(const TemplateRef& tmpl) const {
    const Pool* pool = FindPool(tmpl);
    if (pool == nullptr) {
        return 0;
    }
    return static_cast<int>(
        std::count_if(pool->idle.begin(), pool->idle.end(), [](const Ref<GameObject>& ref) {
            GameObject* o = ref.Get();
            return o != nullptr && !o->IsDestroying();
        }));
}

void ObjectPool::OnDestroy() {
    disposed_ = true;
    // Idle objects and objects spawned under the pool object go with it; the others are
    // destroyed at the end of this frame.
    Engine& engine = GetEngine();
    for (const auto& pool : pools_) {
        for (const Out& out : pool->spawned) {
            GameObject* o = out.ref.Get();
            if (o != nullptr && !o->GetTransform().IsChildOf(GetTransform())) {
                engine.Destroy(*o);
            }
        }
    }
    pools_.clear();
}

void Despawn(GameObject& object) {
    if (object.IsDestroying()) {
        return;
    }
    auto* member = object.GetComponent<PoolMember>();
    ObjectPool* owner = member != nullptr ? member->pool.Get() : nullptr;
    if (owner == nullptr || owner->disposed_) {
        object.GetEngine().Destroy(object);
        return;
    }
    if (member->idle) {
        return;
    }
    for (const auto& pool : owner->pools_) {
        if (pool->tmpl.get() == member->tmpl) {
            owner->Return(*pool, object);
            return;
        }
    }
    object.GetEngine().Destroy(object);
}

bool IsPooled(const GameObject& object) {
    auto* member = object.GetComponent<PoolMember>();
    return member != nullptr && member->pool.Get() != nullptr;
}

void DespawnAllPools(Engine& engine) {
    if (PoolDirectory* directory = engine.GetSystem<PoolDirectory>()) {
        directory->ForEachLive([](ObjectPool& pool) {
            pool.DespawnAll();
            return false;
        });
    }
}

ObjectPool* FindPoolFor(Engine& engine, const TemplateRef& tmpl) {
    ObjectPool* found = nullptr;
    if (PoolDirectory* directory = engine.GetSystem<PoolDirectory>()) {
        directory->ForEachLive([&](ObjectPool& pool) {
            found = pool.Serves(tmpl) ? &pool : nullptr;
            return found != nullptr;
        });
    }
    return found;
}

GameObject& Spawn(Engine& engine, const TemplateRef& tmpl, Vec3 position, const Quat& rotation,
                  Transform* parent) {
    ARENA_ASSERT(tmpl != nullptr, "pool: Spawn with a null template");
    ObjectPool* pool = FindPoolFor(engine, tmpl);
    if (pool == nullptr) {
        pool = &engine.CreateObject("Pool " + tmpl->name).AddComponent<ObjectPool>();
    }
    return pool->Spawn(tmpl, position, rotation, parent);
}

}  // namespace arena::pool
