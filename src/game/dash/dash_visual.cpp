/*
 * Ties the car's one trap particle effect to the dash marker of whichever visual model is in
 * place. The two classes find each other from opposite ends: a marker climbs from VehiclePhysics
 * to that object's parent and searches down for the effect, while the effect searches down from
 * its own parent for a marker each time a model is instantiated. They share one ParticleSystem,
 * where the marker switches emission on and off and the positioner sets its rate, position and
 * scale.
 */
#include "game/dash/dash_visual.h"

#include "game/vehicle/vehicle_model_controller.h"
#include "platform/core/wiring.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"
#include "platform/vehicle/vehicle_physics.h"

namespace GameAssets::Scripts::VehicleControls {

void DashVisual::OnCreate() {
    auto* physics = GetComponentInParent<arena::vehicle::VehiclePhysics>();
    arena::Transform* root = physics != nullptr ? physics->GetTransform().Parent() : nullptr;
    auto* effect = root != nullptr
                       ? root->GetGameObject().GetComponentInChildren<TrapFXPositioner>(true)
                       : nullptr;
    arena::render::ParticleSystem* system =
        effect != nullptr ? effect->GetComponent<arena::render::ParticleSystem>() : nullptr;
    // Without an effect trapEmission_ stays empty and the trap lifetime stays 0; starting and
    // stopping the visuals then do nothing.
    if (system == nullptr) {
        return;
    }
    trapEmission_ = system;
    // Emission stays off from here until StartDashVisuals, so a newly made model leaves no trail
    // of its own accord.
    system->Emission().enabled = false;
    trapDestroyTime_ = system->Duration();
}

void DashVisual::StartDashVisuals() {
    if (arena::render::ParticleSystem* system = trapEmission_.Get()) {
        system->Emission().enabled = true;
    }
}

void DashVisual::StopDashVisuals() {
    if (arena::render::ParticleSystem* system = trapEmission_.Get()) {
        system->Emission().enabled = false;
    }
}

void TrapFXPositioner::OnCreate() {
    arena::Transform* parent = GetTransform().Parent();
    vehicleModelController_ = arena::Wired(
        parent != nullptr
            ? parent->GetGameObject().GetComponentInChildren<Car::VehicleModelController>(true)
            : nullptr,
        *this, "TrapFXPositioner", "the car's VehicleModelController");
    particleSystem_ = arena::Wired(GetComponent<arena::render::ParticleSystem>(), *this,
                                   "TrapFXPositioner", "the ParticleSystem on its object");
}

void TrapFXPositioner::OnStart() {
    SetFXPosition();
}

void TrapFXPositioner::SetFXPosition() {
    using namespace arena::rx;
    (vehicleModelController_->ObserveModelInstantiation() | Subscribe([this] {
         // Stop following the previous model's marker first. If the new model has no marker, the
         // effect then stays where it is.
         follow_.Dispose();
         arena::Transform* parent = GetTransform().Parent();
         DashVisual* found = arena::Wired(
             parent != nullptr ? parent->GetGameObject().GetComponentInChildren<DashVisual>(true)
                               : nullptr,
             *this, "TrapFXPositioner", "the DashVisual of the new model");
         if (found == nullptr) {
             return;
         }
         const float x = GetTransform().LocalScale().x;
         // Emission per unit travelled is the inverse of the scale: scale 2 gives 0.5 particles
         // per unit, scale 0.5 gives 2. Scale 0 gives no emission instead of a division by zero.
         particleSystem_->Emission().rateOverDistance = x != 0 ? 1.0f / x : 0.0f;
         arena::Ref<DashVisual> marker = found;
         follow_ = EveryFrame() | TakeUntil(found->GetGameObject().ObserveDestroy()) |
                   Subscribe([this, marker] {
                       DashVisual* m = marker.Get();
                       if (m == nullptr) {
                           return;
                       }
                       GetTransform().SetPosition(m->GetTransform().Position());
                       GetTransform().SetLocalScale(m->GetTransform().LossyScale());
                   });
     })).AddTo(GetGameObject());
}

}  // namespace GameAssets::Scripts::VehicleControls
