/*
 * Fills the arena with gears taken from one shared object pool, found by tag in OnCreate and used
 * as the parent of each spawned gear. OnStart scatters the first gears and starts the timer for
 * later batches; exploding cars reach PourGear through Instance().
 */
#include "game/gears/gear_instantiator.h"

#include "platform/core/engine.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"

namespace GameAssets::Scripts {

using arena::Quat;
using arena::Vec3;

arena::Transform& Gear::GetTransform() const {
    return arena::Component::GetTransform();
}

arena::rx::Observable<arena::rx::Unit> Gear::ObserveDisable() const {
    return GetGameObject().ObserveDisable();
}

arena::rx::Observable<int> Gear::ObserveLevel() const {
    // A gear's level is fixed, so observers get a single 0.
    return arena::rx::Just(0);
}

void Gear::Jump(Vec3 target, float power, int jumps, float duration) {
    // Ends an earlier jump, so two tweens never move the same gear.
    jump_.Kill();
    jump_ = arena::tween::Jump(GetTransform(), target, power, jumps, duration);
}

void Gear::OnDisable() {
    jump_.Kill();
}

namespace {
GearInstantiator* instance = nullptr;
}  // namespace

GearInstantiator* GearInstantiator::Instance() {
    return instance;
}

GearInstantiator::~GearInstantiator() {
    // A newer spawner may have taken the pointer already; destroying the older one must not clear
    // it.
    if (instance == this) {
        instance = nullptr;
    }
}

void GearInstantiator::OnCreate() {
    instance = this;
    if (arena::GameObject* poolObject = GetEngine().FindWithTag(GearPoolTag)) {
        gearPool_ = poolObject->GetComponent<arena::pool::ObjectPool>();
    }
}

void GearInstantiator::OnStart() {
    InstantiateGear({0, 0, 0}, gameSettings.GearSpawnRadius(), gameSettings.InitialGearAmount());
    StartGearInstantiation();
}

void GearInstantiator::OnDestroy() {
    if (arena::pool::ObjectPool* pool = gearPool_.Get()) {
        pool->DespawnAll();
    }
}

void GearInstantiator::StartGearInstantiation() {
    using namespace arena::rx;
    (Timer(0, gameSettings.GearSpawnRate()) | Subscribe([this] {
         const int n = gameSettings.ContinuousGearSpawnAmount();
         arena::pool::ObjectPool& pool = *gearPool_;
         // A batch is spawned whole or skipped: with capacity 100 and batches of 10, 90 spawned
         // gears allow one, 95 do not.
         if (pool.SpawnedCount(gearTemplate) + n > pool.Capacity()) {
             return;
         }
         InstantiateGear({0, 0, 0}, gameSettings.GearSpawnRadius(), n);
     })).AddTo(GetGameObject());
}

Quat GearInstantiator::SpawnRotation() {
    const Quat random = GetEngine().GetRandom().Rotation();
    // Keeps only a turn about the vertical axis, so gears stay upright. With w at 1 the length is
    // never zero; y = 0.5 gives about 53 degrees.
    return Quat{0, random.y, 0, 1}.Normalized();
}

// Picks from a square, not a circle: radius 10 can reach a corner about 14.1 away.
Vec3 GearInstantiator::RandomOffset(float radius) {
    arena::Random& random = GetEngine().GetRandom();
    const float x = random.Range(-radius, radius);
    const float z = random.Range(-radius, radius);
    return {x, 0, z};
}

void GearInstantiator::InstantiateGear(Vec3 center, float radius, int amount) {
    arena::pool::ObjectPool& pool = *gearPool_;
    arena::Transform& parent = pool.GetTransform();
    for (int i = 0; i < amount; ++i) {
        const Vec3 offset = RandomOffset(radius);
        pool.Spawn(gearTemplate, {center.x + offset.x, 0.5f, center.z + offset.z}, SpawnRotation(),
                   &parent);
    }
}

void GearInstantiator::PourGear(Vec3 center, float radius, int amount,
                                int /*spawnAmountPerFrame*/) {
    using namespace arena::rx;
    arena::pool::ObjectPool& pool = *gearPool_;
    arena::Transform& parent = pool.GetTransform();
    for (int i = 0; i < amount; ++i) {
        const Vec3 offset = RandomOffset(radius);
        const Vec3 target{center.x + offset.x, 0.5f, center.z + offset.z};
        arena::GameObject& gear =
            pool.Spawn(gearTemplate, {center.x, 0, center.z}, SpawnRotation(), &parent);
        // A gear picked up before its jump begins is back in the pool: the Ref reports it
        // stale and the jump is skipped.
        arena::Ref<Gear> poured = gear.GetComponentInChildren<Gear>(true);
        (Just() | DelayFrames(1) | Subscribe([this, poured, target] {
             if (Gear* g = poured.Get()) {
                 g->Jump(target, gameSettings.GearJumpPower(), gameSettings.GearJumpNumber(),
                         gameSettings.GearJumpDuration());
             }
         })).AddTo(GetGameObject());
    }
}

}  // namespace GameAssets::Scripts
