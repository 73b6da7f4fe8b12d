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
     })).AddTo(GetGameObject());
}

void AITargetManager::AddTargetToCollection(ITargetable& targetable) {
    (targetable.Level() < 1 ? gearTargets_ : vehicleTargets_).emplace_back(&targetable);
}

void AITargetManager::RemoveOnDisable(ITargetable& targetable) {
    using namespace arena::rx;
    // The Ref of this registration: a pooled gear spawned again is a new identity, so the
    // watches of its earlier registrations find nothing more to remove.
    arena::Ref<ITargetable> entry(&targetable);
    auto removeFirst = [](std::vector<arena::Ref<ITargetable>>& list,
                          const arena::Ref<ITargetable>& e) {
        auto it = std::find(list.begin(), list.end(), e);
        if (it == list.end()) {
            return false;
        }
        list.erase(it);
        return true;
    };
    // Ends at the first disable, when this registration's entry leaves: a pooled gear is never
    // destroyed, so a watch waiting for the end of its stream would stay for the whole match.
    // Bound to the registry as well: the callback writes into the registry.
    (targetable.ObserveDisable() | First() | Subscribe([this, entry, removeFirst](Unit) {
         const ITargetable* t = entry.Get();
         if (t != nullptr && t->Level() >= 1 && removeFirst(vehicleTargets_, entry)) {
             return;
         }
         removeFirst(gearTargets_, entry);
     })).AddTo(GetGameObject());
}

void AITargetManager::DropStaleEntries() {
    auto stale = [](const arena::Ref<ITargetable>& r) { return r.Get() == nullptr; };
    std::erase_if(gearTargets_, stale);
    std::erase_if(vehicleTargets_, stale);
}

ITargetable* AITargetManager::GetTarget(int level) {
    DropStaleEntries();
    arena::Random& random = GetEngine().GetRandom();
    if (level > 1) {
        std::vector<ITargetable*> lower;
        for (const auto& r : vehicleTargets_) {
            if (r->Level() < level) {
                lower.push_back(r.Get());
            }
        }
        if (!lower.empty()) {
            const int chance = gameSettings.ChanceOfTargetingVehicle();
            if (random.Range(0, 100) < chance) {
                return lower[static_cast<size_t>(random.Range(0, static_cast<int>(lower.size())))];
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
