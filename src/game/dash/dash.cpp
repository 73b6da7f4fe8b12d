/*
 * Runs a car's dash from a gauge that refills between dashes and drains during one. On creation it
 * finds the car's model controller and physics through the parent object and starts the per-frame
 * gauge update. With a full gauge, StartDash boosts the car, raises the shared hasDashed flag and
 * starts two timed streams: one lays traps at the marker, the other ends the dash. Traps come from
 * a pool, and TrapOwner holds the subscription that sends them back.
 */
#include "game/dash/dash.h"

#include "game/dash/dash_visual.h"
#include "game/vehicle/car_identity.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "game/vehicle/vehicle_model_controller.h"
#include "platform/core/engine.h"
#include "platform/core/wiring.h"
#include "platform/pool/object_pool.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"

namespace GameAssets::Scripts::VehicleControls {

using arena::rx::Unit;

namespace {
// The car object below which the dash, the model controller and the physics lie.
arena::GameObject* ParentObject(const arena::Component& c) {
    arena::Transform* parent = c.GetTransform().Parent();
    return parent != nullptr ? &parent->GetGameObject() : nullptr;
}
}  // namespace

arena::rx::Observable<float> Dash::ObservePower() const {
    return power_.AsObservable();
}

arena::rx::Observable<Unit> Dash::ObserveStart() const {
    using namespace arena::rx;
    return hasDashed.AsObservable() | Filter([](bool on) { return on; }) |
           Map([](bool) { return Unit{}; });
}

// hasDashed hands its current value to a new subscriber, so subscribing while no dash runs yields
// a finish at once.
arena::rx::Observable<Unit> Dash::ObserveFinish() const {
    using namespace arena::rx;
    return hasDashed.AsObservable() | Filter([](bool on) { return !on; }) |
           Map([](bool) { return Unit{}; });
}

void Dash::OnCreate() {
    using namespace arena::rx;
    if (arena::GameObject* parent = ParentObject(*this)) {
        vehicleModelController_ =
            arena::Wired(parent->GetComponentInChildren<Car::VehicleModelController>(true), *this,
                         "Dash", "the car's VehicleModelController");
        vehiclePhysics_ =
            arena::Wired(parent->GetComponentInChildren<arena::vehicle::VehiclePhysics>(true),
                         *this, "Dash", "the car's VehiclePhysics");
    }
    // The marker is looked up again after each model change; until one is found, a dash runs
    // without visuals or traps.
    if (Car::VehicleModelController* controller = vehicleModelController_.Get()) {
        (controller->ObserveModelInstantiation() | Subscribe([this] {
             arena::GameObject* parent = ParentObject(*this);
             dashVisual_ =
                 parent != nullptr ? parent->GetComponentInChildren<DashVisual>(true) : nullptr;
         })).AddTo(GetGameObject());
    }
    ManagePower();
}

void Dash::ManagePower() {
    using namespace arena::rx;
    (EveryFrame() | Subscribe([this] {
         const float dt = GetEngine().Time().deltaTime;
         // A full gauge at rest matches neither branch. With a 4 second cooldown and 0.02 second
         // frames each step adds 0.005, so the last one can pass 1 slightly, and CanDash tests for
         // 1 or more. Draining does not end the dash; the timer in StartDash does.
         if (power_.Value() < 1.0f && !hasDashed.Value()) {
             power_ = power_.Value() + dt / gameSettings.GetDashCooldown();
         } else if (hasDashed.Value()) {
             power_ = power_.Value() - dt / gameSettings.GetDashTime();
         }
     })).AddTo(GetGameObject());
}

void Dash::StartDash() {
    using namespace arena::rx;
    if (!CanDash()) {
        return;
    }
    if (arena::vehicle::VehiclePhysics* physics = vehiclePhysics_.Get()) {
        physics->Boost();
    }
    if (DashVisual* visual = dashVisual_.Get()) {
        visual->StartDashVisuals();
    }
    // Set after the boost and the visuals have started, so observers of the flag find both under
    // way.
    hasDashed = true;
    StartCreatingTrap();
    (Timer(gameSettings.GetDashTime()) | Subscribe([this] { StopDash(); })).AddTo(GetGameObject());
}

void Dash::StopDash() {
    hasDashed = false;
    if (arena::vehicle::VehiclePhysics* physics = vehiclePhysics_.Get()) {
        physics->StopBoost();
    }
    if (DashVisual* visual = dashVisual_.Get()) {
        visual->StopDashVisuals();
    }
}

// Ticks start without delay and repeat until the dash time is up: a 1 second dash with 0.3 seconds
// between ticks has them at about 0, 0.3, 0.6 and 0.9.
void Dash::StartCreatingTrap() {
    using namespace arena::rx;
    arena::GameObject* parent = ParentObject(*this);
    auto* levelManager = parent != nullptr
                             ? parent->GetComponentInChildren<Car::VehicleLevelManager>(true)
                             : nullptr;
    arena::GameObject& binding =
        levelManager != nullptr ? levelManager->GetGameObject() : GetGameObject();
    arena::Ref<arena::GameObject> owner = levelManager != nullptr ? &binding : nullptr;
    // Bound to the owner and to this dash, whose fields the ticks read. The end timer is
    // subscribed before the ticks, so a tick due in the same frame step as the end lays no trap.
    // A marker switched off with its car (the player's car at its death) lays no more traps.
    (Timer(0, gameSettings.GetTrapInstantiateFrequency()) |
     TakeUntil(Timer(gameSettings.GetDashTime())) | Filter([this] {
         const DashVisual* visual = dashVisual_.Get();
         return visual != nullptr && visual->GetGameObject().ActiveInHierarchy();
     }) |
     Subscribe([this, owner] {
         InstantiateTrap(owner);
     })).AddTo(binding, GetGameObject());
}

void Dash::InstantiateTrap(const arena::Ref<arena::GameObject>& owner) {
    using namespace arena::rx;
    // The filter on the ticks has just checked that the marker exists; a call from elsewhere would
    // need the same check.
    DashVisual& visual = *dashVisual_;
    const arena::Transform& marker = visual.GetTransform();
    arena::GameObject& trap = arena::pool::Spawn(GetEngine(), gameSettings.GetTrapTemplate(),
                                                 marker.Position(), marker.Rotation());
    ++trapsLaid_;
    TrapOwner* trapOwner = trap.GetComponentInChildren<TrapOwner>(true);
    if (trapOwner != nullptr) {
        if (owner) {
            trapOwner->Owner = owner;
            const Car::CarIdentity* identity = Car::IdentityOf(owner.Get());
            trapOwner->OwnerName.assign(identity != nullptr ? identity->Name()
                                                            : std::string_view());
        }
        // Whichever comes first returns the trap: its lifetime running out or the dash's object
        // being switched off. With a lifetime of 5 seconds, a switch-off after 2 ends the trap at
        // 2.
        trapOwner->Despawn(
            Merge(Timer(visual.GetTrapDestroyTime()) | Map([](std::uint64_t) { return Unit{}; }),
                  GetGameObject().ObserveDisable()) |
            First());
    }
    trapLaid_.OnNext(&trap);
}

void TrapOwner::Despawn(arena::rx::Observable<Unit> despawnTrigger) {
    using namespace arena::rx;
    // A pooled trap can be laid again, so the earlier subscription is dropped first; otherwise its
    // timer could take the trap away early. Ending at the trap's own disable cancels the wait when
    // the trap is switched off some other way.
    despawnTimer_.Dispose();
    despawnTimer_ = despawnTrigger | TakeUntil(GetGameObject().ObserveDisable()) |
                    Subscribe([this] { arena::pool::Despawn(GetGameObject()); });
}

}  // namespace GameAssets::Scripts::VehicleControls
