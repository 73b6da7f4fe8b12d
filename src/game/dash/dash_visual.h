#pragma once

// The trap side of a dash that the car shows: the dash marker inside every visual model (drop
// point of traps, switch of the trap effect, trap lifetime) and the trap effect that rides on
// the current model's marker.

#include "platform/core/object.h"
#include "platform/render/particle_system.h"
#include "platform/rx/observable.h"

namespace GameAssets::Scripts::Car {
class VehicleModelController;
}

namespace GameAssets::Scripts::VehicleControls {

// The dash marker of one visual model.
class DashVisual : public arena::Component {
public:
    // Lifetime of each trap dropped at this marker: the trap effect's duration, read at
    // creation.
    float GetTrapDestroyTime() const { return trapDestroyTime_; }
    void StartDashVisuals();
    void StopDashVisuals();

protected:
    void OnCreate() override;

private:
    arena::Ref<arena::render::ParticleSystem> trapEmission_;
    float trapDestroyTime_ = 0;
};

// The car's trap effect: follows the current model's marker and its scale every frame and
// emits by distance travelled while a dash runs.
class TrapFXPositioner : public arena::Component {
public:
    arena::render::ParticleSystem* Particles() const { return particleSystem_.Get(); }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void SetFXPosition();

    arena::Ref<Car::VehicleModelController> vehicleModelController_;
    arena::Ref<arena::render::ParticleSystem> particleSystem_;
    arena::rx::Subscription follow_;
};

}  // namespace GameAssets::Scripts::VehicleControls
