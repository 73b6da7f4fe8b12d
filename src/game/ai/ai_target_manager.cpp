#include "game/ai/ai_target_manager.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/rx/operators.h"

namespace GameAssets::Scripts {

AITargetManager* AITargetManager::instance_ = nullptr;

AITargetManager::~AITargetManager() {
    if (instance_ == this) {
        instance_ = nullptr;
    }
}

AITargetManager* AITargetManager::Instance() {
    return instance_;
}

void AITargetManager::OnCreate() {
    instance_ = this;
    sphereCollider_ = GetComponent<arena::physics::SphereCollider>();
    AddToTargets();
}

void AITargetManager::AddToTargets() {
    using namespace arena::rx;
    if (!sphereCollider_) {
        return;
    }
    (sphereCollider_->ObserveTriggerEnter() | Map([](arena::physics::Collider* c) {
         return c->GetGameObject().GetComponentInParent<ITargetable>();
     }) |
     Filter([](ITargetable* t) { return t != nullptr; }) | Subscribe([this](ITargetable* t) {
         AddTargetToCollection(*t);
         RemoveOnDisable(*t);
         if (t->Level() < 1 && !t->GetTransform().GetGameObject().ActiveInHierarchy()) {
             // Switched off earlier in the same step's trigger events (a gear picked up as it
             // arrived): its disable has passed, so its entry leaves once it goes stale.
             staleCandidates_.emplace_back(t);
         }
     })).AddTo(GetGameObject());
}

void AITargetManager::AddTargetToCollection(ITargetable& targetable) {
    (targetable.Level() < 1 ? gearTargets_ : vehicleTargets_).Append(&targetable);
}

void AITargetManager::RemoveOnDisable(ITargetable& targetable) {
    using namespace arena::rx;
    // The Ref of this registration: a pooled gear spawned again is a new identity, so the
    // watches of its earlier registrations find nothing more to remove.
    arena::Ref<ITargetable> entry(&targetable);
    // Ends at the first disable, when this registration's entry leaves: a pooled gear is never
    // destroyed, so a watch waiting for the end of its stream would stay for the whole match.
    // Bound to the registry as well: the callback writes into the registry.
    (targetable.ObserveDisable() | First() | Subscribe([this, entry](Unit) {
         const ITargetable* t = entry.Get();
         if (t != nullptr && t->Level() >= 1 && vehicleTargets_.RemoveFirst(entry)) {
             return;
         }
         gearTargets_.RemoveFirst(entry);
     })).AddTo(GetGameObject());
}

void AITargetManager::DropStaleEntries() {
    // A gear registered while active leaves at its next disable, which comes before its object
    // is freed or spawned again as a new identity, so only the gears registered while switched
    // off can go stale: those are checked instead of the whole list. The cars are few.
    std::erase_if(staleCandidates_, [this](const arena::Ref<ITargetable>& r) {
        if (r.Get() == nullptr) {
            gearTargets_.RemoveFirst(r);
            return true;
        }
        return !gearTargets_.Contains(r);
    });
    vehicleTargets_.EraseIf([](const arena::Ref<ITargetable>& r) { return r.Get() == nullptr; });
}

ITargetable* AITargetManager::GetTarget(int level) {
    DropStaleEntries();
    arena::Random& random = GetEngine().GetRandom();
    if (level > 1) {
        lower_.clear();
        vehicleTargets_.ForEach([this, level](const arena::Ref<ITargetable>& r) {
            if (r->Level() < level) {
                lower_.push_back(r.Get());
            }
        });
        if (!lower_.empty()) {
            const int chance = gameSettings.ChanceOfTargetingVehicle();
            if (random.Range(0, 100) < chance) {
                return lower_[static_cast<size_t>(
                    random.Range(0, static_cast<int>(lower_.size())))];
            }
        }
    }
    return GetRandomGear();
}

ITargetable* AITargetManager::GetRandomGear() {
    if (gearTargets_.empty()) {
        return nullptr;
    }
    const int index = GetEngine().GetRandom().Range(0, static_cast<int>(gearTargets_.size()));
    return gearTargets_[static_cast<size_t>(index)].Get();
}

}  // namespace GameAssets::Scripts
