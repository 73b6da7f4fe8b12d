/*
 * Keeps a car supplied with a target and drives it there. While AIWaypoint holds no target it asks
 * the registry every frame, stores the answer in a reactive property and watches the chosen
 * object; the watch empties the property again, which restarts the asking. AIMovement copies each
 * change of that property and, on physics steps with a live target, accelerates and steers. Both
 * look up their components in OnCreate, since the subscriptions made from OnStart use them.
 */
#include "game/ai/ai_navigation.h"

#include <algorithm>

#include "game/ai/ai_target_manager.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/core/wiring.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"

namespace GameAssets::Scripts::AI {

using arena::rx::Unit;

namespace {
// ITargetable is cast across to Component to reach its object; an implementer that is not a
// Component makes the reference cast throw std::bad_cast.
arena::GameObject& ObjectOf(ITargetable& t) {
    return dynamic_cast<arena::Component&>(t).GetGameObject();
}
}  // namespace

void AIWaypoint::OnCreate() {
    vehicleLevelManager_ = arena::Wired(GetComponent<Car::VehicleLevelManager>(), *this,
                                        "AIWaypoint", "the VehicleLevelManager on its object");
}

void AIWaypoint::OnStart() {
    aiTargetManager_ = AITargetManager::Instance();
    FindAndObserveTarget();
}

void AIWaypoint::FindAndObserveTarget() {
    using namespace arena::rx;
    (EveryFrame() | Filter([this](std::uint64_t) { return target_.Value().Get() == nullptr; }) |
     Subscribe([this](std::uint64_t) {
         // The registry may be gone with its scene, or hold no gear yet: no target, ask again
         // next frame.
         AITargetManager* registry = AITargetManager::Instance();
         ITargetable* next =
             registry != nullptr ? registry->GetTarget(vehicleLevelManager_->Level()) : nullptr;
         // Stored before the watch is set up, so that a clear arriving while ObserveTarget
         // subscribes is not overwritten by this assignment.
         target_ = arena::Ref<ITargetable>(next);
         if (next != nullptr) {
             ObserveTarget(*next);
         }
     })).AddTo(GetGameObject());
}

void AIWaypoint::ObserveTarget(ITargetable& currentTarget) {
    using namespace arena::rx;
    arena::GameObject& object = ObjectOf(currentTarget);
    if (std::find(watchedObjects_.begin(), watchedObjects_.end(), &object) !=
        watchedObjects_.end()) {
        return;
    }
    if (!object.IsDestroying()) {
        // Forgotten when the object goes, before its address can be reused.
        watchedObjects_.push_back(&object);
        (object.ObserveDestroy() | Subscribe([this, gone = &object](Unit) {
             std::erase(watchedObjects_, gone);
         })).AddTo(GetGameObject());
    }
    arena::Ref<ITargetable> watched(&currentTarget);
    auto levelCaughtUp = currentTarget.ObserveLevel() | Filter([this, watched](int) {
                             const ITargetable* t = watched.Get();
                             // The car's own level is read at each level event of the target. With
                             // the car at level 3, a target reporting 2 is kept and one reporting
                             // 3 is dropped.
                             return t != nullptr && t->Level() >= vehicleLevelManager_->Level();
                         }) |
                         Map([](int) { return Unit{}; });
    // Bound to the watched object and to this car: a watch whose car is gone does nothing.
    (Merge(levelCaughtUp, currentTarget.ObserveDisable()) | Subscribe([this](Unit) {
         // An empty reference lets the filter in FindAndObserveTarget pass again, so a later frame
         // picks the replacement.
         target_ = arena::Ref<ITargetable>();
     })).AddTo(object, GetGameObject());
}

int AIMovement::SteerDirection(arena::Vec3 position, arena::Vec3 forward, arena::Vec3 target) {
    // The sign of this cross product on the ground plane gives the side. From the origin heading
    // (0, 0, 1), a target at (5, 0, 3) gives 5 and so +1, one at (-5, 0, 3) gives -5 and so -1.
    // Only the sign counts, so neither vector needs unit length.
    const float s = (target.x - position.x) * forward.z - (target.z - position.z) * forward.x;
    return s >= 0 ? 1 : -1;
}

void AIMovement::OnCreate() {
    aiWaypoint_ = arena::Wired(GetComponent<AIWaypoint>(), *this, "AIMovement",
                               "the AIWaypoint on its object");
    vehiclePhysics_ = arena::Wired(GetComponent<arena::vehicle::VehiclePhysics>(), *this,
                                   "AIMovement", "the VehiclePhysics on its object");
}

void AIMovement::OnStart() {
    GetTarget();
    MoveToTarget();
}

void AIMovement::GetTarget() {
    using namespace arena::rx;
    (aiWaypoint_->ObserveTargetChange() | Subscribe([this](const arena::Ref<ITargetable>& t) {
         target_ = t;
     })).AddTo(GetGameObject());
}

void AIMovement::MoveToTarget() {
    using namespace arena::rx;
    (GetGameObject().ObservePhysicsStep() |
     Filter([this](Unit) { return target_.Get() != nullptr; }) | Subscribe([this](Unit) {
         vehiclePhysics_->Accelerate();
         SteerToWaypoint();
     })).AddTo(GetGameObject());
}

void AIMovement::SteerToWaypoint() {
    ITargetable* target = target_.Get();
    if (target == nullptr) {
        return;
    }
    const arena::Transform& self = GetTransform();
    const int direction =
        SteerDirection(self.Position(), self.Forward(), target->GetTransform().Position());
    newDirection_ = direction;
    SteerVehicle(direction);
}

void AIMovement::SteerVehicle(int direction) {
    vehiclePhysics_->Turn(static_cast<float>(direction));
}

}  // namespace GameAssets::Scripts::AI
